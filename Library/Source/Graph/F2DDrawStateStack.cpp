#include "Graph/F2DDrawStateStack.h"

#include <cmath>
#include <memory>

namespace {

constexpr float k_radiansPerDegree = 0.017453292f;

float asFloat(std::int32_t v) { return static_cast<float>(v); }

// Fills a state from its stored arguments, over its parent (null for the first state).
void computeState(F2DDrawState& state, const F2DDrawState* parent, const FRect& screen) {
    const FRect& rect = state.m_rect;
    const float qx = asFloat(state.m_pivot.x);
    const float qy = asFloat(state.m_pivot.y);
    const float sx = state.m_scale.x;
    const float sy = state.m_scale.y;

    state.m_placement = FMatrix3::translation(asFloat(rect.left), asFloat(rect.top));

    // Scale about the pivot, then move the offset onto the rectangle's top-left.
    const FMatrix3 scale{{sx, 0, 0, 0, sy, 0, (1.0f - sx) * qx + asFloat(rect.left) - asFloat(state.m_offset.x),
                          (1.0f - sy) * qy + asFloat(rect.top) - asFloat(state.m_offset.y), 1}};
    if (state.m_rotated) {
        // y points down, so the angle is applied negated to turn counter-clockwise on screen.
        const float a = -state.m_angle * k_radiansPerDegree;
        const float c = std::cos(a);
        const float s = std::sin(a);
        const FMatrix3 turn{{c, s, 0, -s, c, 0, qx * (1.0f - c) + qy * s, qy * (1.0f - c) - qx * s, 1}};
        state.m_local = turn * scale;
    } else {
        state.m_local = scale;
    }
    // A zero scale has no inverse; the identity stands in (the clip and the accumulated matrix
    // do not depend on it, and nothing of such a group is visible).
    if (!state.m_local.invert(state.m_localInverse)) state.m_localInverse = FMatrix3::identity();

    const FMatrix3 corners = parent ? state.m_placement * parent->m_accumulated : state.m_placement;
    const float w = asFloat(rect.width());
    const float h = asFloat(rect.height());
    const FConvexPolygon quad =
        FConvexPolygon::fromPoints(corners.transformPoint({0, 0}), corners.transformPoint({0, h}),
                                   corners.transformPoint({w, h}), corners.transformPoint({w, 0}));

    if (parent) {
        state.m_accumulated = state.m_local * parent->m_accumulated;
        state.m_accumulatedInverse = parent->m_accumulatedInverse * state.m_localInverse;
    } else {
        state.m_accumulated = state.m_local;
        state.m_accumulatedInverse = state.m_localInverse;
    }

    if (parent && parent->m_clipStatus == F2DDrawState::k_clipHidden) {
        state.m_clipStatus = F2DDrawState::k_clipHidden;
        return;
    }
    const FConvexPolygon region = parent ? parent->m_clip : FConvexPolygon(screen);
    intersectPolygons(region, quad, state.m_clip);
    if (state.m_clip.count() < 3) state.m_clipStatus = F2DDrawState::k_clipHidden;
    else
        state.m_clipStatus =
            equalPolygons(state.m_clip, quad) ? F2DDrawState::k_clipWhole : F2DDrawState::k_clipPartial;
    state.m_identity = state.m_accumulated.isIdentity();
}

}  // namespace

F2DDrawState& F2DDrawStateStack::push(const FRect& rect, const FPoint& offset, float angle, const FPointF& scale,
                                      const FPoint& pivot, bool scaled, bool rotated, const FRect& screen) {
    auto state = std::make_unique<F2DDrawState>();
    state->m_rect = rect;
    state->m_offset = offset;
    state->m_angle = rotated ? angle : 0.0f;
    state->m_pivot = pivot;
    state->m_scale = scaled ? scale : FPointF{1.0f, 1.0f};
    state->m_scaled = scaled;
    state->m_rotated = rotated;
    computeState(*state, m_top, screen);
    m_states.push_back(state.get());
    m_top = state.release();
    return *m_top;
}

void F2DDrawStateStack::pop() {
    if (m_states.empty()) return;
    delete m_states.back();
    m_states.pop_back();
    m_top = m_states.empty() ? nullptr : m_states.back();
}

void F2DDrawStateStack::clear() {
    for (F2DDrawState* state : m_states) delete state;
    m_states.clear();
    m_top = nullptr;
}
