// The eased tweens of 2D objects: moving an object, scrolling a group's content, resizing about
// the centre, scaling, fading and turning. Each is set up by a start operation (with an
// OnOwnerThread twin for other threads) that takes the start value from the target as it is, and
// resumes the effect when its start flag is given. A step applies the eased value; the end value
// is applied only by finish, so it is exact.
//
// Threads: as every effect (FEffect2D.h): set-up, steps and finish on the draining thread.
#pragma once

#include "Graph/FEffect2D.h"
#include "Graph/FPoint.h"
#include "Graph/FRect.h"

#include <cstdint>
#include <vector>

class FSceneGroup2D;

// A tween of a point between the target's value at the start and a goal.
class FPointTweenEffect2D : public FEasedEffect2D {
public:
    // Draining thread: from the target's current point to `to` over `duration` ms.
    void start(FPoint to, std::int32_t duration, bool startFlag, std::int32_t curve);
    // Any thread.
    void startOnOwnerThread(const FPoint& to, std::int32_t duration, bool startFlag, std::int32_t curve);

    void step(std::int32_t elapsed) override;

protected:
    void onFinish() override;
    virtual FPoint readPoint() const = 0;
    virtual void applyPoint(const FPoint& point) = 0;

private:
    FPoint m_from;
    FPoint m_to;
};

// Moves the target so that its left/top follow the point; its size is kept.
class FMoveEffect2D : public FPointTweenEffect2D {
protected:
    FPoint readPoint() const override;
    void applyPoint(const FPoint& point) override;
};

// Scrolls the content offset of the target, which is a group.
class FScrollEffect2D : public FPointTweenEffect2D {
protected:
    FPoint readPoint() const override;
    void applyPoint(const FPoint& point) override;
};

// Resizes the target from its rectangle to another one: the centre and the size are eased
// separately.
class FRectTweenEffect2D : public FEasedEffect2D {
public:
    void setLoop(bool loop) { m_loop = loop ? 1 : 0; }
    // Draining thread.
    void start(FRect to, std::int32_t duration, bool startFlag, std::int32_t curve);
    // Any thread.
    void startOnOwnerThread(const FRect& to, std::int32_t duration, bool startFlag, std::int32_t curve);

    void step(std::int32_t elapsed) override;

protected:
    void onFinish() override;

private:
    FRect m_from;
    FRect m_to;
};

// Scales an object about its centre (its rectangle as taken at setTarget), or a group's content
// through the group's scale.
class FScaleEffect2D : public FEasedEffect2D {
public:
    // Draining thread: an object to scale; from and to become 1.
    void setTarget(FSceneObject2D* object);
    // Draining thread: a group whose content is scaled.
    void setGroupTarget(FSceneGroup2D* group);
    void setLoop(bool loop) { m_loop = loop ? 1 : 0; }
    // Draining thread: from `from` (-1 for the previous goal) to `to` over `duration` ms; a
    // duration of 0 finishes at once.
    void configure(float to, std::int32_t duration, bool startFlag, std::int32_t curve, float from);
    // Any thread.
    void setTargetOnOwnerThread(FSceneObject2D* object);
    void setGroupTargetOnOwnerThread(FSceneGroup2D* group);
    void configureOnOwnerThread(float to, std::int32_t duration, bool startFlag, std::int32_t curve, float from);

    void step(std::int32_t elapsed) override;

    float goal() const { return m_to; }

protected:
    void onFinish() override;

private:
    void apply(float factor);

    FSceneGroup2D* m_group = nullptr;
    FRect m_rect;
    FPoint m_center;
    float m_from = 1.0f;
    float m_to = 1.0f;
    std::uint8_t m_groupMode = 0;
};

// Fades the target's alpha; with extra targets, those fade (linearly) instead of the target.
class FFadeEffect2D : public FEasedEffect2D {
public:
    // Draining thread: from the target's alpha to `to`; nothing without a target.
    void fadeTo(std::int32_t to, std::int32_t duration, bool startFlag, std::int32_t curve);
    // Any thread.
    void fadeToOnOwnerThread(std::int32_t to, std::int32_t duration, bool startFlag, std::int32_t curve);
    // Set-up: objects faded in the target's place, and a time that passes before the fade.
    void addExtraTarget(FSceneObject2D* object) { m_extraTargets.push_back(object); }
    void setStartDelay(std::int32_t delay) { m_startDelay = delay; }

    void step(std::int32_t elapsed) override;
    // Draining thread: sets the end alpha, then finishes on the owner thread.
    virtual void complete();

protected:
    void onTimeUp() override { complete(); }

private:
    void applyAlpha(std::int32_t alpha, bool extrasLinear);

    std::vector<FSceneObject2D*> m_extraTargets;
    std::int32_t m_from = 0;
    std::int32_t m_to = 0;
    std::int32_t m_startDelay = 0;
};

// Turns a group (its rotation) or writes the angle into a value, linearly.
class FRotationEffect2D : public FEasedEffect2D {
public:
    // Draining thread: the value the angle is written to (its owner reads it on the draining
    // thread), or the group that is turned when there is no value.
    void setValueTarget(float* value) { m_value = value; }
    void restart(FSceneGroup2D* group);
    // Draining thread: from the current angle to `to` over `duration` ms.
    void start(float to, std::int32_t duration, bool startFlag);
    // Any thread.
    void restartOnOwnerThread(FSceneGroup2D* group);
    void startOnOwnerThread(float to, std::int32_t duration, bool startFlag);

    void step(std::int32_t elapsed) override;

protected:
    void onFinish() override;

private:
    void apply(float angle);

    float* m_value = nullptr;
    FSceneGroup2D* m_group = nullptr;
    float m_from = 0.0f;
    float m_to = 0.0f;
};
