#include "Graph/FEffect2DGroup.h"

#include "Graph/FEasing.h"
#include "Graph/FSceneGroup2D.h"
#include "Utilities/FCallOnOwnerThread.h"

#include <algorithm>

void FEffectGroup2D::add(FEffect2D* effect) {
    if (effect) m_children.push_back(effect);
}

void FEffectGroup2D::appendOnOwnerThread(FEffect2D* effect) { marshalCall(this, &FEffectGroup2D::add, effect); }

void FEffectGroup2D::resume() {
    FEffect2D::resume();
    for (FEffect2D* child : m_children) child->resumeOnOwnerThread();
}

void FEffectGroup2D::pause() {
    FEffect2D::pause();
    for (FEffect2D* child : m_children) child->pauseOnOwnerThread();
}

void FEffectGroup2D::onFinish() {
    for (FEffect2D* child : m_children) child->finish();
}

void FEffectGroup2D::step(std::int32_t elapsed) {
    const std::vector<FEffect2D*> children = m_children;
    const bool anyRunning = std::any_of(children.begin(), children.end(), [](FEffect2D* c) { return c->isRunning(); });
    if (!anyRunning) {
        // Its time ran out with the last child's.
        std::int32_t last = children.empty() ? endedAt() : children.front()->endedAt();
        for (const FEffect2D* child : children)
            if (clockDifference(child->endedAt(), last) > 0) last = child->endedAt();
        noteEndedAt(last);
        finishOnOwnerThread();
        return;
    }
    for (FEffect2D* child : children) {
        if (child->isRunning()) stepPart(*child, elapsed);
    }
}

FPulseEffect2D::FPulseEffect2D() {
    FDelegate<void()>* onPhaseEnd = makeMemberDelegate(this, &FPulseEffect2D::nextPhase);
    m_onPhaseEnd = makeSharedDelegate(onPhaseEnd);
    freeDelegate(onPhaseEnd);
}

void FPulseEffect2D::setTarget(FSceneGroup2D* group) {
    m_group = group;
    m_scale.setGroupTarget(group);
    m_rise = m_fall = 5.0f;
}

void FPulseEffect2D::setRange(float low, float high) {
    m_low = low;
    m_high = high;
}

void FPulseEffect2D::setTimes(float rise, float fall) {
    m_rise = rise;
    m_fall = fall;
}

void FPulseEffect2D::setTargetOnOwnerThread(FSceneGroup2D* group) {
    marshalCall(this, &FPulseEffect2D::setTarget, group);
}

void FPulseEffect2D::setRangeOnOwnerThread(float low, float high) {
    marshalCall(this, &FPulseEffect2D::setRange, low, high);
}

void FPulseEffect2D::resume() {
    FEffect2D::resume();
    m_phase = 0;
    m_scale.pause();
    nextPhase();
}

void FPulseEffect2D::pause() {
    FEffect2D::pause();
    m_scale.pause();
}

void FPulseEffect2D::step(std::int32_t elapsed) {
    // A phase that ends inside the step hands the rest of the step on to the next phase.
    while (elapsed > 0) {
        const std::int32_t phase = m_phase;
        const std::int32_t left = std::max(m_scale.timeLeft(), 0);
        stepPart(m_scale, elapsed);
        if (m_phase == phase || !m_running) return;
        elapsed -= left;
    }
}

void FPulseEffect2D::nextPhase() {
    switch (m_phase) {
        case 0:
            if (m_group) m_group->setVisibleOnOwnerThread(true);
            m_scale.addEndListener(m_onPhaseEnd);
            m_phase = 1;
            m_scale.configure(m_high, truncToInt(m_rise * 30.0f), true, k_easeOut, -1.0f);
            break;
        case 1:
            m_phase = 2;
            m_scale.configure(m_low, truncToInt(m_fall * 30.0f), true, k_easeIn, -1.0f);
            break;
        default:
            finish();
            break;
    }
}
