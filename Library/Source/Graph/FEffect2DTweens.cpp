/*
 * Eases an object's position, rectangle, scale, alpha or angle, or a group's scroll offset, from a
 * start value to a goal. Set-up stores both ends and the clock; step applies a value only when
 * advance returns true, and computes it from the stored ends and m_elapsed, so rounding does not
 * build up from step to step. The goal itself is written by onFinish, or by complete for a fade.
 * The target must be chosen before the start, because the tweens other than the scale read their
 * start value from it.
 */
#include "Graph/FEffect2DTweens.h"

#include "Graph/FEasing.h"
#include "Graph/FSceneGroup2D.h"
#include "Utilities/FCallOnOwnerThread.h"

namespace {

// Curves other than 0 to 2 give the point (0, 0).
FPoint easePoint(const FPoint& from, const FPoint& to, std::int32_t elapsed, std::int32_t duration,
                 std::int32_t curve) {
    return {easeInt(from.x, to.x, elapsed, duration, curve, 0), easeInt(from.y, to.y, elapsed, duration, curve, 0)};
}

}  // namespace

// Subclasses decide through readPoint and applyPoint what the point stands for. The start value is
// a snapshot, so a change made to the target during the run is overwritten by the next applied
// step.
void FPointTweenEffect2D::start(FPoint to, std::int32_t duration, bool startFlag, std::int32_t curve) {
    m_from = readPoint();
    m_to = to;
    startClock(duration, curve, startFlag);
}

void FPointTweenEffect2D::startOnOwnerThread(const FPoint& to, std::int32_t duration, bool startFlag,
                                             std::int32_t curve) {
    marshalCall(this, &FPointTweenEffect2D::start, to, duration, startFlag, curve);
}

void FPointTweenEffect2D::step(std::int32_t elapsed) {
    if (advance(elapsed)) applyPoint(easePoint(m_from, m_to, m_elapsed, m_duration, m_curve));
}

void FPointTweenEffect2D::onFinish() { applyPoint(m_to); }

FPoint FMoveEffect2D::readPoint() const { return target() ? target()->getPosition() : FPoint{}; }

void FMoveEffect2D::applyPoint(const FPoint& point) {
    if (FSceneObject2D* object = target()) object->setPosition(point);
}

FPoint FScrollEffect2D::readPoint() const {
    // The cast gives null both for no target and for one that is not a group; reading then yields
    // a default point and applyPoint does nothing.
    const auto* group = dynamic_cast<const FSceneGroup2D*>(target());
    return group ? group->getOffset() : FPoint{};
}

void FScrollEffect2D::applyPoint(const FPoint& point) {
    if (auto* group = dynamic_cast<FSceneGroup2D*>(target())) group->setOffset(point);
}

void FRectTweenEffect2D::start(FRect to, std::int32_t duration, bool startFlag, std::int32_t curve) {
    m_from = target() ? target()->getRect() : FRect{};
    m_to = to;
    startClock(duration, curve, startFlag);
}

void FRectTweenEffect2D::startOnOwnerThread(const FRect& to, std::int32_t duration, bool startFlag,
                                            std::int32_t curve) {
    marshalCall(this, &FRectTweenEffect2D::start, to, duration, startFlag, curve);
}

void FRectTweenEffect2D::step(std::int32_t elapsed) {
    if (!advance(elapsed)) return;
    const FPoint center = easePoint(m_from.center(), m_to.center(), m_elapsed, m_duration, m_curve);
    const FPoint size =
        easePoint({m_from.width(), m_from.height()}, {m_to.width(), m_to.height()}, m_elapsed, m_duration, m_curve);
    // The size comes first, then the move onto the eased centre. Halfway on a linear curve from
    // (0, 0, 100, 100) to (100, 0, 300, 200), the size is 150 by 150 and the centre (125, 75).
    FRect rect = FRect::fromSize(size.x, size.y);
    rect.centerOn(center);
    if (FSceneObject2D* object = target()) object->setRect(rect);
}

void FRectTweenEffect2D::onFinish() {
    if (FSceneObject2D* object = target()) object->setRect(m_to);
}

// The rectangle taken here is the base for later factors, so they do not compound: a width of 100
// becomes 50 at 0.5 and 100 again at 1. An object moved elsewhere returns to this centre at the
// next apply, unless setTarget is called again.
void FScaleEffect2D::setTarget(FSceneObject2D* object) {
    setLinkedObject(object);
    m_from = m_to = 1.0f;
    m_groupMode = 0;
    m_rect = object ? object->getRect() : FRect{};
    m_center = m_rect.center();
}

void FScaleEffect2D::setGroupTarget(FSceneGroup2D* group) {
    setLinkedObject(nullptr);
    m_group = group;
    m_groupMode = 1;
}

void FScaleEffect2D::configure(float to, std::int32_t duration, bool startFlag, std::int32_t curve, float from) {
    // m_to must still hold the old goal here: after a goal of 2, a call with to 1.5 and from -1
    // runs from 2 to 1.5.
    m_from = from == -1.0f ? m_to : from;
    m_to = to;
    resetClock(duration, curve);
    // Finishing applies m_to, which is why it is set above; this happens even without the start
    // flag.
    if (duration == 0) finish();
    else if (startFlag) resumeOnOwnerThread();
}

void FScaleEffect2D::setTargetOnOwnerThread(FSceneObject2D* object) {
    marshalCall(this, &FScaleEffect2D::setTarget, object);
}

void FScaleEffect2D::setGroupTargetOnOwnerThread(FSceneGroup2D* group) {
    marshalCall(this, &FScaleEffect2D::setGroupTarget, group);
}

void FScaleEffect2D::configureOnOwnerThread(float to, std::int32_t duration, bool startFlag, std::int32_t curve,
                                            float from) {
    marshalCall(this, &FScaleEffect2D::configure, to, duration, startFlag, curve, from);
}

void FScaleEffect2D::step(std::int32_t elapsed) {
    if (advance(elapsed)) apply(easeFloat(m_from, m_to, m_elapsed, m_duration, m_curve, 1.0f));
}

void FScaleEffect2D::onFinish() {
    apply(m_to);
    m_elapsed = 0;
}

void FScaleEffect2D::apply(float factor) {
    if (m_groupMode) {
        if (m_group) m_group->setScale(factor, factor);
        return;
    }
    FSceneObject2D* object = target();
    if (!object) return;
    object->setSize({truncToInt(m_rect.width() * factor), truncToInt(m_rect.height() * factor)});
    object->setCenter(m_center);
}

// Without a target the clock is not started, even if extra targets exist: their fade also takes
// its start alpha from the target.
void FFadeEffect2D::fadeTo(std::int32_t to, std::int32_t duration, bool startFlag, std::int32_t curve) {
    FSceneObject2D* object = target();
    if (!object) return;
    m_from = object->getAlpha();
    m_to = to;
    startClock(duration, curve, startFlag);
}

void FFadeEffect2D::fadeToOnOwnerThread(std::int32_t to, std::int32_t duration, bool startFlag, std::int32_t curve) {
    marshalCall(this, &FFadeEffect2D::fadeTo, to, duration, startFlag, curve);
}

void FFadeEffect2D::step(std::int32_t elapsed) {
    // With 30 ms of delay left, a step of 50 brings it to -20, and the fade gets the 20 ms. A step
    // that ends exactly on the delay leaves the fade nothing.
    if (m_startDelay > 0) {
        m_startDelay -= elapsed;
        if (m_startDelay >= 0) return;
        // The part of the step past the delay is the fade's.
        elapsed = -m_startDelay;
        m_startDelay = 0;
    }
    if (!advance(elapsed)) return;
    if (m_extraTargets.empty()) applyAlpha(easeInt(m_from, m_to, m_elapsed, m_duration, m_curve, 1), false);
    else applyAlpha(easeInt(m_from, m_to, m_elapsed, m_duration, k_easeLinear, 1), true);
}

// The end alpha is set before the finish is requested. onTimeUp leads here; a finish requested
// directly does not pass through this method.
void FFadeEffect2D::complete() {
    applyAlpha(m_to, !m_extraTargets.empty());
    finishOnOwnerThread();
}

void FFadeEffect2D::applyAlpha(std::int32_t alpha, bool extras) {
    // The alpha has to be within 0 to 255, as the cast wraps: 256 would become 0.
    const auto value = static_cast<std::uint8_t>(alpha);
    if (!extras) {
        if (FSceneObject2D* object = target()) object->setAlphaOnOwnerThread(value);
        return;
    }
    for (FSceneObject2D* object : m_extraTargets) {
        if (object) object->setAlphaOnOwnerThread(value);
    }
}

// A value takes precedence over the group in start and apply, so it is cleared to let the group
// turn. This has to come before start, which reads the starting angle.
void FRotationEffect2D::restart(FSceneGroup2D* group) {
    m_value = nullptr;
    m_group = group;
}

void FRotationEffect2D::start(float to, std::int32_t duration, bool startFlag) {
    m_from = m_value ? *m_value : (m_group ? m_group->getRotation() : 0.0f);
    m_to = to;
    startClock(duration, k_easeLinear, startFlag);
}

void FRotationEffect2D::restartOnOwnerThread(FSceneGroup2D* group) {
    marshalCall(this, &FRotationEffect2D::restart, group);
}

void FRotationEffect2D::startOnOwnerThread(float to, std::int32_t duration, bool startFlag) {
    marshalCall(this, &FRotationEffect2D::start, to, duration, startFlag);
}

// Angles are treated as plain numbers without wrapping: from 350 to 10 the angle falls by 340.
void FRotationEffect2D::step(std::int32_t elapsed) {
    if (advance(elapsed)) apply(easeFloat(m_from, m_to, m_elapsed, m_duration, k_easeLinear, m_to));
}

void FRotationEffect2D::onFinish() { apply(m_to); }

void FRotationEffect2D::apply(float angle) {
    if (m_value) *m_value = angle;
    else if (m_group) m_group->setRotationOnOwnerThread(angle);
}
