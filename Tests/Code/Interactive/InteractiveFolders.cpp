/*
 * Serves the layouts with objects built from the folder catalogue. An instance is the installed
 * folder service for as long as it lives, and it puts back the one it found, so nested instances
 * must end in reverse order. Loading a folder fills one map by id and one by folder and index; the
 * find calls read those maps, and the folder's last unload removes its entries. Loads are counted,
 * so each needs its own unload.
 */
#include "InteractiveFolders.h"

#include "Agnostic/Widgets/WidgetHandles.h"
#include "Graph/FButtonSkin.h"

namespace interactivetest {

InteractiveFolders::InteractiveFolders() {
    m_previous = layouts::installScreenFolders(this);
    registerEngineWidgets(m_factory);
    registerInteractiveWidgets(m_factory);
    createBuiltInImages(m_images);
}

InteractiveFolders::~InteractiveFolders() {
    // The id map shares pictures with the built-in images, so its handles are let go before those
    // are destroyed.
    m_keys.clear();
    m_ids.clear();
    destroyBuiltInImages(m_images);
    layouts::installScreenFolders(m_previous);
}

void InteractiveFolders::loadScreenFolder(FScreen* owner, std::int32_t folder, std::int32_t, std::int32_t, bool reload) {
    if (reload) return;
    // Only the first load builds objects; a later one just raises the count and adds nothing to
    // its owner.
    if (loads[folder]++ > 0) return;
    const layouts::FolderCatalogue& entry = layouts::catalogueFolder(folder);
    for (std::int32_t id : layouts::idTable(entry)) {
        layouts::ObjectHandle handle;
        switch (entry.kindOf(id)) {
        case layouts::ObjectKind::Text:
            handle = shareAs<void>(makeSharedPtr<FString>(FString::fromUtf8("text " + std::to_string(id))));
            break;
        case layouts::ObjectKind::ButtonSkin: {
            const FSharedPtr<FAsset> skin = FSharedPtr<FAsset>::wrap(new FButtonSkin());
            handle = shareAs<void>(skin);
            break;
        }
        default: handle = shareAs<void>(shareAs<FAsset>(m_images.image(1))); break;
        }
        m_ids[id] = handle;
    }
    for (std::int32_t j = 0; j < entry.keyedCount; ++j) {
        FSceneObject2DRef widget = m_factory.create(entry.widgetHash(j));
        // A type hash the factory does not know leaves no entry: findByKey then gives an empty
        // handle and keyed() throws.
        if (!widget) continue;
        // Ten cells to a row, 60 apart and 52 wide: index 23 gets x 180 to 232 and y 160 to 212.
        widget->setRect({(j % 10) * 60, 40 + (j / 10) * 60, (j % 10) * 60 + 52, 40 + (j / 10) * 60 + 52});
        if (owner) owner->addChild(widget);
        m_keys[layouts::objectKey(folder, j)] = widget;
    }
}

void InteractiveFolders::unloadScreenFolder(std::int32_t folder) {
    if (--loads[folder] > 0) return;
    const layouts::FolderCatalogue& entry = layouts::catalogueFolder(folder);
    for (std::int32_t id : layouts::idTable(entry)) m_ids.erase(id);
    // This drops only the map's references; widgets added to an owner screen remain its children.
    for (std::int32_t j = 0; j < entry.keyedCount; ++j) m_keys.erase(layouts::objectKey(folder, j));
}

layouts::ObjectHandle InteractiveFolders::findById(std::int32_t id) {
    const auto found = m_ids.find(id);
    return found == m_ids.end() ? layouts::ObjectHandle() : found->second;
}

layouts::WidgetHandle InteractiveFolders::findByKey(std::uint32_t key) {
    const auto found = m_keys.find(key);
    return found == m_keys.end() ? layouts::WidgetHandle() : found->second;
}

bool InteractiveFolders::bindClick(FSceneObject2D& widget, const layouts::ClickDelegate& click) {
    auto* button = dynamic_cast<FButtonWidget*>(&widget);
    if (!button) return false;
    button->setOnClick(&click);
    return true;
}

FSceneObject2D* InteractiveFolders::keyed(std::int32_t folder, std::int32_t index) const {
    return m_keys.at(layouts::objectKey(folder, index)).get();
}

}  // namespace interactivetest
