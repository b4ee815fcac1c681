/*
 * Turns a catalogue entry into live handles, button bindings and name maps, and exchanges objects
 * on a language reload. Objects are looked up through screenFolders(), so the folder has to be
 * loaded first; loadLayoutFolder keeps that order. Handles are stored at the position of their id
 * in the id table, and the reload relies on that to find the member for an id. Mismatched counts
 * and objects that cannot be found raise the engine error.
 */
#include "LayoutLoading.h"

#include "Utilities/FDebug.h"

#include <cstdio>

namespace layouts {
namespace {

[[noreturn]] void raiseMissing(const FolderCatalogue& entry, const char* what, long long value) {
    raiseError(beginError(F_SOURCE_TAG) << messageText(9) << u"\n\n"
                                        << "Screen folder " << static_cast<long long>(entry.folder) << " ("
                                        << entry.className << ") has no object with " << what << " " << value);
}

// A class whose member count differs from its catalogue row was built against another catalogue.
void checkCount(const FolderCatalogue& entry, const char* what, std::size_t members, std::size_t listed) {
    if (members != listed)
        raiseError(beginError(F_SOURCE_TAG) << messageText(3) << u"\n\n"
                                            << entry.className << " holds " << static_cast<long long>(members) << " "
                                            << what << " but its folder lists " << static_cast<long long>(listed));
}

}  // namespace

void resolveIds(const FolderCatalogue& entry, std::span<ObjectHandle> ids) {
    const std::vector<std::int32_t> table = idTable(entry);
    // The loop below indexes the table by the size of `ids`, so equal sizes are what keep table[i]
    // in range.
    checkCount(entry, "ids", ids.size(), table.size());
    ScreenFolderService& service = screenFolders();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = service.findById(table[i]);
        if (ids[i].isNull() || !ids[i]) raiseMissing(entry, "id", table[i]);
    }
}

void resolveKeys(const FolderCatalogue& entry, std::span<WidgetHandle> keyed) {
    checkCount(entry, "keyed objects", keyed.size(), static_cast<std::size_t>(entry.keyedCount));
    ScreenFolderService& service = screenFolders();
    for (std::size_t j = 0; j < keyed.size(); ++j) {
        // The key is computed from the folder and the position, so the order of the keyed members
        // is part of the catalogue's contract.
        const std::uint32_t key = objectKey(entry.folder, static_cast<std::int32_t>(j));
        keyed[j] = service.findByKey(key);
        if (keyed[j].isNull() || !keyed[j]) raiseMissing(entry, "key", key);
    }
}

// The delegate stays the caller's: bindButtons frees it after this returns or raises, so the
// service must not keep the pointer itself.
void bindButton(const FolderCatalogue& entry, std::size_t index, FSceneObject2D& widget, const ClickDelegate& click) {
    if (!screenFolders().bindClick(widget, click))
        raiseError(beginError(F_SOURCE_TAG)
                   << messageText(9) << u"\n\n"
                   << "Screen folder " << static_cast<long long>(entry.folder) << " (" << entry.className
                   << "): keyed object " << static_cast<long long>(index) << " (key "
                   << static_cast<long long>(objectKey(entry.folder, static_cast<std::int32_t>(index)))
                   << ") is not a button");
}

void reloadLanguageObjects(ScreenFileRef& file, const FolderCatalogue& entry, std::span<ObjectHandle> ids,
                           std::int32_t language) {
    // The reload comes before the lookups, so that findById answers with the new objects.
    file.reload(language);
    const std::vector<std::int32_t> table = idTable(entry);
    ScreenFolderService& service = screenFolders();
    for (std::int32_t id : languageTable(entry)) {
        // The position in the id table is the position of the member: with the table 40, 41, 42,
        // id 41 gives member 1. An id outside the table ends at the table's size and is skipped.
        std::size_t member = 0;
        while (member < table.size() && table[member] != id) ++member;
        if (member >= ids.size()) continue;
        const ObjectHandle fresh = service.findById(id);
        if (fresh.isNull()) raiseMissing(entry, "id", id);
        // The member's holder now shows the reloaded object and the table's holder the former one:
        // every sharer of the member's handle sees the new language.
        FSharedPtrHolder::swapObjects(ids[member].holder(), fresh.holder());
    }
}

// For the rows {null, -1}, {"b", 7}, {null, 0}, {"c", 9}, the number 7 goes under "b" into the
// first map, and the object with id 9 goes under "c" into the second. Numeric mode ends with the
// move to the next map. A row whose kind does not fit its map's type is passed over.
void fillNameMaps(const FolderCatalogue& entry, std::span<const NameTableRow> rows, std::span<const NameMapSlot> maps) {
    std::size_t current = 0;
    bool numeric = false;
    for (const NameTableRow& row : rows) {
        if (!row.name) {
            if (row.value == -1) {
                numeric = true;
            } else {
                ++current;
                numeric = false;
            }
            continue;
        }
        if (current >= maps.size()) break;
        if (numeric) {
            if (NameIdMap* const* map = std::get_if<NameIdMap*>(&maps[current]))
                (*map)->emplace(row.name, static_cast<std::int16_t>(row.value));
        } else if (NameHandleMap* const* map = std::get_if<NameHandleMap*>(&maps[current])) {
            if ((*map)->count(row.name)) continue;  // the first row of a name wins
            // The lookup comes after the duplicate test, so a repeated name costs no lookup and
            // cannot raise.
            ObjectHandle handle = screenFolders().findById(row.value);
            if (handle.isNull() || !handle) raiseMissing(entry, "id", row.value);
            (*map)->emplace(row.name, std::move(handle));
        }
    }
}

}  // namespace layouts
