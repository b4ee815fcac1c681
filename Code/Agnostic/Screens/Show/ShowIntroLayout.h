// The generated layout of the show intro (folder 14), over the interactive screen; no buttons.
//
// Threads: built, reloaded and destroyed on the application thread.
#pragma once

#include "Agnostic/Catalogue/MainMenuObjects.h"
#include "Agnostic/Screens/Interactive/InteractiveLayouts.h"

// Folder 14: the show intro. Its one group pointer addresses the intro group.
class ShowIntroLayout : public InteractiveScreenLayout<14, 22, 9> {
public:
    FSceneObject2D* introGroup() const { return m_screenLayout.keyed[layouts::showintro::k_introGroup].get(); }
    // The picture the host's animations play on.
    FSceneObject2D* hostPicture() const { return m_screenLayout.keyed[layouts::showintro::k_hostPicture].get(); }
    // The closing words under the panels.
    FSceneObject2D* closingPanel() const { return m_screenLayout.keyed[layouts::showintro::k_closingPanel].get(); }
};
