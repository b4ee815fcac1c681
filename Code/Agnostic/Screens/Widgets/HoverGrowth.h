// The hover step shared by the profile menu's list entries and keyboard keys: while its button
// is hovered, a group grows towards a scale (and comes to the front of its siblings); once it is
// not, it shrinks back to 1. A group whose button is disabled is left as it is.
//
// Threads: the application thread; the tween runs on the draining thread.
#pragma once

#include "Graph/FButtonWidget.h"
#include "Graph/FEffect2DTweens.h"
#include "Graph/FSceneGroup2D.h"

#include <cstdint>

// `grown` follows the tween: set from the start of a grow, cleared from the start of a shrink.
inline void hoverGrowthStep(FSceneGroup2D& group, const FButtonWidget* button, FScaleEffect2D* effect, float scale,
                            std::int32_t milliseconds, bool& grown) {
    if (!button || !effect || !button->isEnabled()) return;
    const FPointF current = group.getScale();
    if (button->isHovered()) {
        effect->configureOnOwnerThread(scale, milliseconds, true, 0, current.x);
        grown = true;
        group.bringToFrontOnOwnerThread();
    } else if (current.x != 1.0f || current.y != 1.0f) {
        effect->configureOnOwnerThread(1.0f, milliseconds, true, 0, current.x);
        grown = false;
    }
}
