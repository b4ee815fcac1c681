// AssetSet: a set of assets of one screen-file folder, loaded without an owner screen and held
// by id and, where the set has a name table, by name. Screens that need a set derive from it
// beside their screen base; the set's two operations (destructor and language reload) then
// reach the screen's own. The sets themselves are generated from their catalogue rows
// (GeneratedAssetSet), one header each beside this one.
//
// Threads: built, reloaded and destroyed on the application thread; the handles and maps do not
// change after construction (except the objects behind the language list's handles).
#pragma once

#include "LayoutLoading.h"

#include <optional>
#include <string>
#include <tuple>

namespace layouts {

class AssetSet {
public:
    virtual ~AssetSet() = default;
    virtual void reloadScreenFiles(std::int32_t language) = 0;

protected:
    AssetSet() : m_table(&screenFolders()) {}

    // The screen module's lookups, for the set's users that turn ids into objects at run time.
    ScreenFolderService* m_table;
};

// The members of a generated set, in order: the id handles, the name maps, then the folder
// record, whose release (the folder's unload) runs before anything else is dropped.
template <std::size_t IdCount, class... Maps>
struct SetHandles {
    std::array<ObjectHandle, IdCount> ids;
    std::tuple<Maps...> maps;
    ScreenFileRef file;

    ~SetHandles() { file.release(); }
};

// A set generated from its catalogue row: `Folder`, `IdCount` id handles and the name maps.
template <std::int32_t Folder, std::size_t IdCount, class... Maps>
class GeneratedAssetSet : public AssetSet {
public:
    static constexpr std::int32_t k_folder = Folder;

    GeneratedAssetSet() {
        const FolderCatalogue& entry = catalogueFolder(Folder);
        m_set.file.load(nullptr, Folder, entry.objectCount, screenFolders().screenLanguage());
        resolveIds(entry, m_set.ids);
        if constexpr (sizeof...(Maps) > 0) {
            std::apply(
                [&](Maps&... maps) {
                    const NameMapSlot slots[] = {NameMapSlot(&maps)...};
                    fillNameMaps(entry, entry.nameTable(), slots);
                },
                m_set.maps);
        }
    }

    void reloadScreenFiles(std::int32_t language) override {
        const FolderCatalogue& entry = catalogueFolder(Folder);
        if (entry.languageIds.empty()) m_set.file.reload(language);
        else reloadLanguageObjects(m_set.file, entry, m_set.ids, language);
    }

    // Id handle i of the set (in id-table order).
    const ObjectHandle& idHandle(std::size_t i) const { return m_set.ids.at(i); }
    static constexpr std::size_t idCount() { return IdCount; }
    const ScreenFileRef& fileRef() const { return m_set.file; }

protected:
    SetHandles<IdCount, Maps...> m_set;
};

// The id a set's name map holds for `name`, or none.
std::optional<std::int16_t> findNamedId(const NameIdMap& map, const std::string& name);
// The handle a set's name map holds for `name`, or a null handle.
ObjectHandle findNamedHandle(const NameHandleMap& map, const std::string& name);

}  // namespace layouts
