// What the generated layouts and asset sets use of the screen module: loading and unloading a
// numbered folder, looking its objects up by id and by key, binding a button's click, and
// refreshing a screen's texts. The implementation over the engine's screen module serves unless
// another is installed (tests install their own).
//
// Threads: the application thread (screens are built, reloaded and destroyed there).
#pragma once

#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>

class FButtonWidget;
class FScreen;
class FSceneObject2D;

namespace layouts {

// A handle on any object of the table by id: an asset or a text. The layouts keep the holder
// itself, so the language reload can exchange the objects behind it.
using ObjectHandle = FSharedPtr<void>;
using WidgetHandle = FSharedPtr<FSceneObject2D>;
using ClickDelegate = FDelegate<void(FButtonWidget*)>;

class ScreenFolderService {
public:
    virtual ~ScreenFolderService() = default;

    // The screen module's load: with an owner and no reload, the owner builds the folder's widgets.
    virtual void loadScreenFolder(FScreen* owner, std::int32_t folder, std::int32_t objectCount, std::int32_t language,
                                  bool reload) = 0;
    virtual void unloadScreenFolder(std::int32_t folder) = 0;
    // The table's handle of an asset or text id (its own holder), or a null handle.
    virtual ObjectHandle findById(std::int32_t id) = 0;
    // The table's handle of a keyed widget, or a null handle.
    virtual WidgetHandle findByKey(std::uint32_t key) = 0;
    // Stores a clone of `click` as the widget's click delegate, freeing the one it replaces; false
    // (and nothing stored) when the widget is not a button.
    virtual bool bindClick(FSceneObject2D& widget, const ClickDelegate& click) = 0;
    // Every text widget of the screen lays its text out again.
    virtual void refreshText(FScreen& screen) = 0;
    // The language value the screens load with (-1: every language, the first string kept).
    virtual std::int32_t screenLanguage() const { return -1; }
};

// The installed service, or without one the service over the engine's screen module (whose
// lookups raise the engine error while the engine publishes no screen module).
ScreenFolderService& screenFolders();
// Installs a service (null removes it); returns the one it replaces.
ScreenFolderService* installScreenFolders(ScreenFolderService* service);

}  // namespace layouts
