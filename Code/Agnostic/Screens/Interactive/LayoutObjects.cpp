/*
 * Turns the untyped handles of a layout into typed ones that share the same holder, and finds a
 * handle by object id.
 */
#include "LayoutObjects.h"

#include "Images/FAsset.h"

namespace interactive {
namespace {

template <class T>
FSharedPtr<T> assetOf(const layouts::ObjectHandle& handle) {
    // The table's asset handles hold their object as an FAsset.
    void* stored = handle.get();
    if (!stored) return {};
    auto* typed = dynamic_cast<T*>(static_cast<FAsset*>(stored));
    // The holder is reused for the typed handle, so the object's address as T must equal the
    // stored one; otherwise the result is empty.
    if (!typed || static_cast<void*>(typed) != stored) return {};
    // This reference is the one the returned handle owns.
    handle.holder()->addRef();
    return FSharedPtr<T>::fromHolder(handle.holder());
}

// Lives as long as the program, so objectById can return a reference to it.
const layouts::ObjectHandle k_none;

}  // namespace

FSharedPtr<FString> textOf(const layouts::ObjectHandle& handle) {
    if (handle.isNull()) return {};
    handle.holder()->addRef();
    return FSharedPtr<FString>::fromHolder(handle.holder());
}

FImageRef imageOf(const layouts::ObjectHandle& handle) { return assetOf<FImage>(handle); }

FButtonSkinRef skinOf(const layouts::ObjectHandle& handle) { return assetOf<FButtonSkin>(handle); }

FSharedPtr<FString> copyOf(const FSharedPtr<FString>& text) {
    return text ? makeSharedPtr<FString>(*text) : makeSharedPtr<FString>();
}

const layouts::ObjectHandle& objectById(const layouts::FolderCatalogue& entry,
                                        std::span<const layouts::ObjectHandle> ids, std::int32_t id) {
    // Counts the handles of earlier ranges: with ids 10 to 12 and 20 to 21, id 21 gives 3 + 1 = 4.
    std::size_t index = 0;
    for (const layouts::IdRange& range : entry.ids) {
        if (range.contains(id)) {
            index += static_cast<std::size_t>(id - range.first);
            return index < ids.size() ? ids[index] : k_none;
        }
        index += static_cast<std::size_t>(range.count());
    }
    return k_none;
}

}  // namespace interactive
