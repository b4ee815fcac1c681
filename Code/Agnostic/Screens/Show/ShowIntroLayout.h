// The generated layout of the show intro (folder 14), over the interactive screen; no buttons.
//
// Threads: built, reloaded and destroyed on the application thread.
#pragma once

#include "Agnostic/Screens/Interactive/InteractiveLayouts.h"

// Folder 14: the show intro. Its one group pointer addresses keyed object 2.
class ShowIntroLayout : public InteractiveScreenLayout<14, 22, 9> {
public:
    FSceneObject2D* introGroup() const { return m_screenLayout.keyed[2].get(); }
};
