// The steps every generated class shares: resolving the ids and keys of the catalogue into
// handle members, binding buttons to the class's virtual operations, filling name maps, and
// the language reload.
#pragma once

#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "ScreenFileRef.h"
#include "ScreenFolderService.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace layouts {

// Name maps of the asset sets: ordered by the bytes of the names (a prefix sorts first).
using NameHandleMap = std::map<std::string, ObjectHandle>;
using NameIdMap = std::map<std::string, std::int16_t>;

// The handles a layout holds, in member order, with its folder record last: destroying it
// unloads the folder first, then releases the keyed handles and the id handles, each last first.
template <std::size_t IdCount, std::size_t KeyedCount>
struct LayoutHandles {
    std::array<ObjectHandle, IdCount> ids;
    std::array<WidgetHandle, KeyedCount> keyed;
    ScreenFileRef file;

    ~LayoutHandles() { file.release(); }
};

// Resolves every id of `entry` into `ids` (in id-table order) and every key into `keyed`;
// raises the engine error naming the folder and the id or key the table lacks.
void resolveIds(const FolderCatalogue& entry, std::span<ObjectHandle> ids);
void resolveKeys(const FolderCatalogue& entry, std::span<WidgetHandle> keyed);

// Checks that each of the first K keyed objects is a button and binds button i to the member
// delegate of `layout` and table entry i; raises the engine error naming the folder and the
// keyed object that is not a button.
template <class Layout>
using ButtonOperation = void (Layout::*)(FButtonWidget*);

void bindButton(const FolderCatalogue& entry, std::size_t index, FSceneObject2D& widget, const ClickDelegate& click);

template <class Layout, std::size_t K>
void bindButtons(Layout* layout, const FolderCatalogue& entry, std::span<WidgetHandle> keyed,
                 const std::array<ButtonOperation<Layout>, K>& table) {
    for (std::size_t i = 0; i < K; ++i) {
        // A pointer to a virtual member: the call goes through the layout's table, so the
        // most-derived override runs.
        ClickDelegate* click = makeMemberDelegate(layout, table[i]);
        try {
            bindButton(entry, i, *keyed[i], *click);
        } catch (...) {
            freeDelegate(click);
            throw;
        }
        freeDelegate(click);
    }
}

// The load sequence of a layout or a set: fill the record and load the folder, then resolve.
template <std::size_t N, std::size_t M>
void loadLayoutFolder(LayoutHandles<N, M>& handles, FScreen* owner, const FolderCatalogue& entry,
                      std::int32_t language) {
    handles.file.load(owner, entry.folder, entry.objectCount, language);
    resolveIds(entry, handles.ids);
    resolveKeys(entry, handles.keyed);
}

// Reloads the folder for `language` and exchanges the objects of the language list's holders
// with the table's new objects, so every sharer of a handle sees the new text.
void reloadLanguageObjects(ScreenFileRef& file, const FolderCatalogue& entry, std::span<ObjectHandle> ids,
                           std::int32_t language);

// Fills name maps from a name table: {null, -1} switches to numeric rows, {null, other} moves
// to the next map. A name already present keeps its first entry.
// The set's maps in member order: a named row needs a NameHandleMap, a numeric row a NameIdMap.
using NameMapSlot = std::variant<NameHandleMap*, NameIdMap*>;
void fillNameMaps(const FolderCatalogue& entry, std::span<const NameTableRow> rows, std::span<const NameMapSlot> maps);

}  // namespace layouts
