// FCustomWidget: a group whose subclass builds what it draws in a hook of its own (a 3D view's
// scene and cameras). Adds nothing but the two hooks.
#pragma once

#include "Graph/FSceneGroup2D.h"

class FCustomWidget : public FSceneGroup2D {
public:
    // Builds what the widget draws; the screen's thread, once its rectangle is known.
    virtual void createRenderObject() = 0;
    virtual void customHook() = 0;
};
