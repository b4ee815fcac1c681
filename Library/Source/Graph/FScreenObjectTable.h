// ScreenObjectTable: the screen module's table of the objects read from screen files, by id: the
// widgets that the owner screens create (object map), the assets (asset map, keyed by their file
// id) and the texts of the text records (text map). Keys are 32-bit ids compared unsigned; a
// 16-bit id of a file is sign-extended.
//
// While a folder is read, the table also carries what the readers need: the widget factory and
// the number of the folder being read (for error messages).
//
// Threads: filled and read by one thread at a time (the thread that loads screen files, the
// application thread).
#pragma once

#include "Graph/FSceneObject2D.h"
#include "Images/FAsset.h"
#include "Utilities/FBase.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <map>

class FWidgetFactory;

class ScreenObjectTable : public FBase {
public:
    ScreenObjectTable() = default;
    // Clears the maps; calls still queued for the table are dropped.
    ~ScreenObjectTable();
    ScreenObjectTable(const ScreenObjectTable&) = delete;
    ScreenObjectTable& operator=(const ScreenObjectTable&) = delete;

    // Empties the text map, the asset map, then the object map.
    void clear();

    // The key of a file's 16-bit id.
    static std::uint32_t keyOf(std::int32_t id) { return static_cast<std::uint32_t>(id); }

    std::map<std::uint32_t, FSceneObject2DRef> m_objects;
    std::map<std::uint32_t, FAssetRef> m_assets;
    std::map<std::uint32_t, FSharedPtr<FString>> m_texts;

    // Set by the screen module while it reads a folder.
    FWidgetFactory* m_widgetFactory = nullptr;
    std::int32_t m_folder = -1;
    // Groups being read, one inside the other; a file nesting them deeper than the limit is
    // corrupted (it would only exhaust the stack).
    std::int32_t m_groupDepth = 0;
    static constexpr std::int32_t k_maximumGroupDepth = 256;
};

// What findScreenObjectById finds: an asset or a text, or neither.
struct FScreenObject {
    FAssetRef asset;
    FSharedPtr<FString> text;
    explicit operator bool() const { return asset || text; }
};

// The asset under the id, else the text under it, else nothing.
FScreenObject findScreenObjectById(const ScreenObjectTable& table, std::int32_t id);
// The text under the id in the text map, or an empty handle.
FSharedPtr<FString> findTextEntryById(const ScreenObjectTable& table, std::int32_t id);
// The asset under the id, or an empty handle; of another kind than T: an empty handle. The
// handle shares the table's holder, so T must start at the asset's address (single inheritance).
template <class T>
FSharedPtr<T> findScreenAssetById(const ScreenObjectTable& table, std::int32_t id) {
    const auto found = table.m_assets.find(ScreenObjectTable::keyOf(id));
    if (found == table.m_assets.end()) return FSharedPtr<T>();
    FAsset* asset = found->second.get();
    T* typed = dynamic_cast<T*>(asset);
    if (!typed || static_cast<void*>(typed) != static_cast<void*>(asset)) return FSharedPtr<T>();
    FSharedPtrHolder* holder = found->second.holder();
    holder->addRef();
    return FSharedPtr<T>::fromHolder(holder);
}
// The sound asset under the id, or an empty handle (also for an asset of another kind).
FSharedPtr<FSoundAsset> findScreenSoundById(const ScreenObjectTable& table, std::int32_t id);
// The widget under the object id, or an empty handle.
FSceneObject2DRef findScreenWidgetById(const ScreenObjectTable& table, std::uint32_t id);
