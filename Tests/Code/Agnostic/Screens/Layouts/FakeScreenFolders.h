// A stand-in for the screen module under the layouts: each folder of the catalogue holds a text
// (FString) for every id and a widget for every key (a FakeButton where the catalogue puts a
// button). Loads and unloads are counted per folder as the module counts them; the table keeps
// an object until the folder's last unload. Every call is logged in order.
#pragma once

#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Screens/Layouts/ScreenFolderService.h"
#include "Graph/FSceneObject2D.h"
#include "Utilities/FString.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace layouttest {

class FakeWidget : public FSceneObject2D {
public:
    void draw(F2DRenderer&) override {}
};

class FakeButton : public FakeWidget {
public:
    ~FakeButton() override { freeDelegate(m_click); }
    // What the engine button does when a press ends over it.
    void click() {
        if (m_click) m_click->invoke(reinterpret_cast<FButtonWidget*>(this));
    }
    layouts::ClickDelegate* m_click = nullptr;
};

class FakeScreenFolders : public layouts::ScreenFolderService {
public:
    FakeScreenFolders() { m_previous = layouts::installScreenFolders(this); }
    ~FakeScreenFolders() override { layouts::installScreenFolders(m_previous); }

    void loadScreenFolder(FScreen*, std::int32_t folder, std::int32_t, std::int32_t language, bool reload) override {
        log.push_back((reload ? "reload " : "load ") + std::to_string(folder));
        if (!reload) ++loads[folder];
        if (missingId && layouts::catalogueFolder(folder).holdsId(missingId)) skipId = missingId;
        const layouts::FolderCatalogue& entry = layouts::catalogueFolder(folder);
        for (std::int32_t id : layouts::idTable(entry)) {
            if (id == skipId) continue;
            if (reload) {
                // A reload enters the texts of the new language under the folder's own ids.
                m_ids[id] = text(id, language);
            } else if (!m_ids.count(id)) {
                m_ids[id] = text(id, language);
            }
        }
        for (std::int32_t j = 0; j < entry.keyedCount; ++j) {
            const std::uint32_t key = layouts::objectKey(folder, j);
            if (m_keys.count(key) || reload) continue;
            const bool button = entry.widgetHash(j) == layouts::k_hashButton && !(notButtonFolder == folder && j == 0);
            m_keys[key] = button
                              ? FSharedPtr<FSceneObject2D>::adopt(newOfKind<FakeButton>(FHeapRegistry::k_defaultKind))
                              : FSharedPtr<FSceneObject2D>::adopt(newOfKind<FakeWidget>(FHeapRegistry::k_defaultKind));
        }
    }
    void unloadScreenFolder(std::int32_t folder) override {
        // How many references the table's objects have at this moment, besides the table's own.
        std::int32_t held = 0;
        const layouts::FolderCatalogue& entry = layouts::catalogueFolder(folder);
        for (std::int32_t id : layouts::idTable(entry))
            if (m_ids.count(id) && m_ids[id].holder()->count() > 1) ++held;
        log.push_back("unload " + std::to_string(folder) + " held " + std::to_string(held));
        if (--loads[folder] >= 1) return;
        for (std::int32_t id : layouts::idTable(entry)) m_ids.erase(id);
        for (std::int32_t j = 0; j < entry.keyedCount; ++j) m_keys.erase(layouts::objectKey(folder, j));
    }
    layouts::ObjectHandle findById(std::int32_t id) override {
        const auto found = m_ids.find(id);
        return found == m_ids.end() ? layouts::ObjectHandle() : found->second;
    }
    layouts::WidgetHandle findByKey(std::uint32_t key) override {
        const auto found = m_keys.find(key);
        return found == m_keys.end() ? layouts::WidgetHandle() : found->second;
    }
    bool bindClick(FSceneObject2D& widget, const layouts::ClickDelegate& click) override {
        auto* button = dynamic_cast<FakeButton*>(&widget);
        if (!button) return false;
        assignDelegateClone(button->m_click, &click);
        return true;
    }
    void refreshText(FScreen&) override { log.push_back("refresh"); }

    FakeButton& button(std::int32_t folder, std::int32_t index) {
        return dynamic_cast<FakeButton&>(*m_keys.at(layouts::objectKey(folder, index)));
    }
    static std::string textOf(const layouts::ObjectHandle& handle) {
        return static_cast<const FString*>(handle.get())->toUtf8();
    }

    std::vector<std::string> log;
    std::map<std::int32_t, int> loads;
    std::int32_t missingId = 0;  // an id the folder that holds it leaves out
    std::int32_t notButtonFolder = 0;  // a folder whose keyed object 0 is no button

private:
    static layouts::ObjectHandle text(std::int32_t id, std::int32_t language) {
        FSharedPtr<FString> s =
            makeSharedPtr<FString>(FString::fromUtf8("text " + std::to_string(id) + " in " + std::to_string(language)));
        return layouts::ObjectHandle::fromHolder(s.detachHolder());
    }

    layouts::ScreenFolderService* m_previous = nullptr;
    std::int32_t skipId = 0;
    std::map<std::int32_t, layouts::ObjectHandle> m_ids;
    std::map<std::uint32_t, layouts::WidgetHandle> m_keys;
};

}  // namespace layouttest
