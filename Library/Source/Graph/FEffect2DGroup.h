// Effects made of other effects: a group that runs several effects as one, and a pulse that
// scales a group up and back down through an embedded scale effect.
//
// Threads: as every effect (FEffect2D.h): set-up, steps and finish on the draining thread; the
// OnOwnerThread twins from any thread.
#pragma once

#include "Graph/FEffect2D.h"
#include "Graph/FEffect2DTweens.h"

#include <cstdint>
#include <vector>

class FSceneGroup2D;

// Steps its child effects (not owned; they are not in an update set themselves) and finishes
// once none of them runs; its time ran out (endedAt) with its last child's.
class FEffectGroup2D : public FEffect2D {
public:
    // Draining thread.
    void add(FEffect2D* effect);
    void clear() { m_children.clear(); }
    // Any thread.
    void appendOnOwnerThread(FEffect2D* effect);

    // The children are resumed and paused with the group.
    void resume() override;
    void pause() override;
    void step(std::int32_t elapsed) override;

protected:
    // Finishes every child (a child whose run has ended stays as it is), then the group.
    void onFinish() override;

private:
    std::vector<FEffect2D*> m_children;
};

// Scales a group up to `high` (easing out) and back down to `low` (easing in), then finishes.
// The rise and fall times are in units of 30 ms.
class FPulseEffect2D : public FEffect2D {
public:
    FPulseEffect2D();

    // Draining thread: the group that pulses; the rise and fall times become 5.
    void setTarget(FSceneGroup2D* group);
    void setRange(float low, float high);
    void setTimes(float rise, float fall);
    // Any thread.
    void setTargetOnOwnerThread(FSceneGroup2D* group);
    void setRangeOnOwnerThread(float low, float high);

    // Starts the pulse from its first phase.
    void resume() override;
    void pause() override;
    void step(std::int32_t elapsed) override;

    std::int32_t phase() const { return m_phase; }

private:
    // The embedded effect's end: the next phase begins.
    void nextPhase();

    Listener m_onPhaseEnd;
    FSceneGroup2D* m_group = nullptr;
    std::int32_t m_phase = 0;
    FScaleEffect2D m_scale;
    float m_rise = 5.0f;
    float m_fall = 5.0f;
    float m_low = 1.0f;
    float m_high = 1.0f;
};
