// The layouts' screen-folder service over the engine's screen module: folder loads and unloads
// go to the module's service, lookups to its object table, clicks to the engine button, and the
// text refresh walks the screen's widget tree.
//
// Threads: the application thread, as the service it implements.
#pragma once

#include "ScreenFolderService.h"

class FScreenService;
class FSceneObject2D;

namespace layouts {

class ModuleScreenFolders : public ScreenFolderService {
public:
    // Over `screens`; null: the engine's published screen service, looked up at each call, so the
    // service may be installed before the screen module exists.
    explicit ModuleScreenFolders(FScreenService* screens = nullptr) : m_screens(screens) {}

    void loadScreenFolder(FScreen* owner, std::int32_t folder, std::int32_t objectCount, std::int32_t language,
                          bool reload) override;
    void unloadScreenFolder(std::int32_t folder) override;
    // The asset under the id, else the text; the handle shares the table's holder.
    ObjectHandle findById(std::int32_t id) override;
    WidgetHandle findByKey(std::uint32_t key) override;
    // Engine buttons (and the buttons derived from them) take the click; other widgets refuse it.
    bool bindClick(FSceneObject2D& widget, const ClickDelegate& click) override;
    void refreshText(FScreen& screen) override;

private:
    FScreenService& screens() const;

    FScreenService* m_screens;
};

// Every text label and button caption in the tree lays its text out again, on the scene's
// draining thread behind the reload's text exchange: a group passes the refresh to its children
// in order; other objects do nothing.
void refreshTextTree(FSceneObject2D& object);

// Installs a ModuleScreenFolders over the engine's screen service for the rest of the run (what
// screenFolders() falls back to anyway); answers the service installed.
ScreenFolderService& installModuleScreenFolders();

}  // namespace layouts
