/*
 * Looks up what was read from the screen files by id and hands out shared handles, so a result
 * stays valid after the table is cleared. Signed ids go through keyOf first, which turns -2 into
 * 0xFFFFFFFE. An unknown id gives an empty handle.
 */
#include "Graph/FScreenObjectTable.h"

ScreenObjectTable::~ScreenObjectTable() {
    clear();
    untrack();
}

void ScreenObjectTable::clear() {
    m_texts.clear();
    m_assets.clear();
    m_objects.clear();
}

FScreenObject findScreenObjectById(const ScreenObjectTable& table, std::int32_t id) {
    const std::uint32_t key = ScreenObjectTable::keyOf(id);
    FScreenObject found;
    // An asset entry hides a text stored under the same id.
    if (const auto asset = table.m_assets.find(key); asset != table.m_assets.end()) {
        found.asset = asset->second;
    } else if (const auto text = table.m_texts.find(key); text != table.m_texts.end()) {
        found.text = text->second;
    }
    return found;
}

FSharedPtr<FSoundAsset> findScreenSoundById(const ScreenObjectTable& table, std::int32_t id) {
    const auto found = table.m_assets.find(ScreenObjectTable::keyOf(id));
    if (found == table.m_assets.end() || !found->second) return FSharedPtr<FSoundAsset>();
    // The handle shares the table's holder, so the sound must start at the asset's address.
    FAsset* asset = found->second.get();
    // A null from asSound fails this test too, since the asset is not null here.
    if (static_cast<void*>(asset->asSound()) != static_cast<void*>(asset)) return FSharedPtr<FSoundAsset>();
    FSharedPtrHolder* holder = found->second.holder();
    // The new handle needs a reference of its own beside the one the table keeps.
    holder->addRef();
    return FSharedPtr<FSoundAsset>::fromHolder(holder);
}

FSharedPtr<FString> findTextEntryById(const ScreenObjectTable& table, std::int32_t id) {
    const auto text = table.m_texts.find(ScreenObjectTable::keyOf(id));
    return text == table.m_texts.end() ? FSharedPtr<FString>() : text->second;
}

FSceneObject2DRef findScreenWidgetById(const ScreenObjectTable& table, std::uint32_t id) {
    const auto object = table.m_objects.find(id);
    return object == table.m_objects.end() ? FSceneObject2DRef() : object->second;
}
