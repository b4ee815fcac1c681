/*
 * Serves the layouts' folder requests from the engine's screen module and its object table.
 * Handles found by id share the table's own holder, which is what lets a language reload exchange
 * the object for all sharers. The text refresh walks a widget tree and queues the new layout of
 * labels and captions.
 */
#include "ModuleScreenFolders.h"

#include "Graph/FButtonWidget.h"
#include "Graph/FScreen.h"
#include "Graph/FScreenObjectTable.h"
#include "Graph/FTextWidget.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FDebug.h"

namespace layouts {
namespace {

// A second handle on the holder of `handle` (the table keeps its own).
template <class T>
ObjectHandle shareHolder(const FSharedPtr<T>& handle) {
    // Sharing the holder, rather than making one for the object, changes the handle's type to void
    // and keeps it tied to the table. The reference added here belongs to the returned handle.
    FSharedPtrHolder* holder = handle.holder();
    if (!holder) return ObjectHandle();
    holder->addRef();
    return ObjectHandle::fromHolder(holder);
}

}  // namespace

FScreenService& ModuleScreenFolders::screens() const {
    // A service given at construction wins; otherwise the published one is looked up anew and not
    // cached, so a module published later is found.
    if (m_screens) return *m_screens;
    auto* published = getService<FScreenService>(FEngine::k_slotScreens);
    if (!published)
        raiseError(beginError(F_SOURCE_TAG) << messageText(3) << u"\n\n" << "No screen module for the layouts");
    return *published;
}

void ModuleScreenFolders::loadScreenFolder(FScreen* owner, std::int32_t folder, std::int32_t objectCount,
                                           std::int32_t language, bool reload) {
    screens().loadScreenFolder(owner, folder, objectCount, language, reload);
}

void ModuleScreenFolders::unloadScreenFolder(std::int32_t folder) { screens().unloadScreenFolder(folder); }

ObjectHandle ModuleScreenFolders::findById(std::int32_t id) {
    const FScreenObject found = findScreenObjectById(*screens().getObjectTable(), id);
    if (found.asset) return shareHolder(found.asset);
    return shareHolder(found.text);
}

WidgetHandle ModuleScreenFolders::findByKey(std::uint32_t key) {
    return findScreenWidgetById(*screens().getObjectTable(), key);
}

bool ModuleScreenFolders::bindClick(FSceneObject2D& widget, const ClickDelegate& click) {
    auto* button = dynamic_cast<FButtonWidget*>(&widget);
    if (!button) return false;
    button->setOnClick(&click);
    return true;
}

void ModuleScreenFolders::refreshText(FScreen& screen) { refreshTextTree(screen); }

// The walk ends at a label or a button, whose children, if it has them, are not visited. A null
// child is skipped.
void refreshTextTree(FSceneObject2D& object) {
    if (auto* label = dynamic_cast<FTextWidget*>(&object)) {
        callBehindQueuedCalls(label, &FTextWidget::relayout);
        return;
    }
    if (auto* button = dynamic_cast<FButtonWidget*>(&object)) {
        callBehindQueuedCalls(button, &FButtonWidget::relayoutCaption);
        return;
    }
    if (auto* group = dynamic_cast<FSceneGroup2D*>(&object)) {
        const auto count = static_cast<std::int32_t>(group->childCount());
        for (std::int32_t i = 0; i < count; ++i)
            if (const FSceneObject2DRef child = group->getChildAt(i)) refreshTextTree(*child);
    }
}

ScreenFolderService& installModuleScreenFolders() {
    // The static object outlives the call, as the installed pointer requires, and a repeated call
    // installs the same one again.
    static ModuleScreenFolders service;
    installScreenFolders(&service);
    return service;
}

}  // namespace layouts
