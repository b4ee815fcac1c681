// One pushed 2D group while the scene graph is drawn: where its content lies on the screen (its
// local transform and the transform accumulated with every enclosing group, with inverses) and
// where it may draw (a convex clip polygon in screen coordinates).
#pragma once

#include "Graph/FConvexPolygon.h"
#include "Graph/FMatrix3.h"
#include "Graph/FPoint.h"
#include "Graph/FRect.h"
#include "Utilities/FMemory.h"

#include <cstdint>

struct F2DDrawState : FHeapObject {
    enum ClipStatus : std::int32_t {
        k_clipNone = 0,  // not computed
        k_clipWhole = 1,  // the clip polygon is the group's own placed rectangle: nothing cut away
        k_clipPartial = 2,  // partly clipped
        k_clipHidden = 3,  // nothing visible; the group skips its children
    };

    FRect m_rect;  // the group's rectangle in its parent's coordinates
    FPoint m_offset;  // the point of the group's own coordinates that lands on m_rect's top-left
    float m_angle = 0.0f;  // degrees, positive counter-clockwise on screen; 0 unless rotated
    FPoint m_pivot;  // centre of rotation and scaling in the group's own coordinates
    FPointF m_scale{1.0f, 1.0f};  // (1, 1) unless scaled
    bool m_scaled = false;
    bool m_rotated = false;
    FMatrix3 m_placement;  // translation to m_rect's top-left
    FConvexPolygon m_clip;  // where the group may draw, in screen coordinates
    FMatrix3 m_local;  // the group's own space to its parent's
    FMatrix3 m_accumulated;  // the group's own space to the screen
    FMatrix3 m_localInverse;
    FMatrix3 m_accumulatedInverse;  // the screen to the group's own space
    std::int32_t m_clipStatus = k_clipNone;
    bool m_identity = false;  // m_accumulated is exactly the identity
};
