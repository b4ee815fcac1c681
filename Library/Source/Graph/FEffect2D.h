// FEffect2D: the time-based animations of the 2D scene (moving, scrolling, resizing, fading,
// scaling, turning, blinking, stepping an animation's frames, waiting, and several of these as
// one). An effect is a scene object but not a 2D object: it has no rectangle and is never drawn.
// It runs while it sits in a group's update set, is resumed and receives the frame update; it
// changes its target through the target's plain setters, and when its time is up it finishes:
// it stops and calls its end listeners. A run (from a start or a resume to its finish) ends once:
// a finish after it, as a player's act that comes in the frame in which the time ran out, does
// nothing. Speed scales its clock.
//
// Threads: an effect is set up, stepped and finished on the thread that drains the call queue;
// other threads use the OnOwnerThread twins, which queue the call while the effect is attached.
// A live effect is updated under its own lock (needsLock), and its getters take that lock off the
// draining thread. End listeners run on the draining thread inside the finishing step.
#pragma once

#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FGraphSceneObjectBase.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

class FSceneObject2D;

class FEffect2D : public FGraphSceneObjectBase {
public:
    using Listener = FSharedPtr<FDelegate<void()>>;
    using ListenerSet = std::set<Listener, FHandleOrder>;

    // Any thread: stopped, speed 1, no target, no listeners.
    FEffect2D() = default;
    ~FEffect2D() override;

    bool needsLock() const override { return true; }
    // Draining thread: steps the effect while it runs and time has passed.
    void update(std::int32_t now, std::int32_t elapsed) override;
    // Draining thread: starts the effect (a new run, once the last one has ended) or continues
    // it, and stops it.
    virtual void resume();
    virtual void pause();
    // Draining thread: ends the run: the effect's end value (onFinish), then it stops and calls
    // its end listeners in set order (from a copy: a listener may change the set). Nothing when
    // the run has ended already (its time ran out, or it was finished) and the effect was not
    // started or resumed since.
    void finish();
    // Draining thread: advances the effect by the elapsed milliseconds. Nothing here.
    virtual void step(std::int32_t elapsed);

    // Any thread: the same, at once or queued for the draining thread.
    void resumeOnOwnerThread();
    void pauseOnOwnerThread();
    void finishOnOwnerThread();

    // Any thread: listeners are held once each; a null handle is skipped when called.
    void addEndListener(const Listener& listener);
    void removeEndListener(const Listener& listener);
    bool isRunning() const;

    // The frame clock's time (the `now` of the updates) at which the effect's time last ran out
    // in an update (0 before it ever did). Any thread.
    std::int32_t endedAt() const;
    // Draining thread, once the effect is started: its time counts from the frame clock's
    // `clockMs` (the endedAt of the effect whose end started this one) instead of from its next
    // update, so that a chain of effects loses no part of the steps in which its links end. An
    // update without time before then (a pause), or a new resume, drops it.
    void countFrom(std::int32_t clockMs);
    // Draining thread: a link of a chain. The set-up that starts the effect (a member of its own
    // class: a start or a fade with its start flag set, a delay's start, a frame sequence's play,
    // a resume) with its arguments, then, when `clockMs` holds a time, countFrom(clockMs).
    template <class Effect, class... Params>
    void startFrom(std::optional<std::int32_t> clockMs, void (Effect::*setUp)(Params...),
                   std::decay_t<Params>... values);
    // Any thread: the same as one call, at once or queued as one record, so that no drain and
    // frame come between the start and its mark (the link would count that frame twice and end
    // up to a frame early).
    template <class Effect, class... Params, class... Args>
    void startFromOnOwnerThread(std::optional<std::int32_t> clockMs, void (Effect::*setUp)(Params...), Args&&... args);

    // Draining thread, or before the effect is attached: the factor of every step's time.
    void setSpeed(float speed) {
        m_speed = speed;
        m_speedCarry = 0.0;
    }
    float speed() const { return m_speed; }
    // Draining thread (the twin from any thread): the object the effect changes (not owned).
    void setLinkedObject(FSceneObject2D* target) { m_target = target; }
    void setTargetOnOwnerThread(FSceneObject2D* target);
    FSceneObject2D* target() const { return m_target; }

protected:
    // The end of a run, before the effect stops and its listeners are called: effects whose end
    // value must be exact set it here. Nothing here.
    virtual void onFinish() {}
    // A new run begins (the start-ups call it): the next finish ends it.
    void beginRun() { m_runEnded = false; }
    // Calls the listeners of a set held by this effect, from a copy taken under the effect's lock
    // (a listener may change the set); null handles are skipped.
    void notify(const ListenerSet& set);
    // The end listeners, without stopping the effect (an effect that starts over by itself).
    void notifyEnd() { notify(m_endListeners); }
    // The step's time scaled by the speed, in whole milliseconds; the fraction left over counts
    // toward the next step, so that the scaled clock keeps up with the steps whatever their size.
    std::int32_t scaled(std::int32_t elapsed);
    // The effect's time ran out in this step, `overrun` ms of its own (scaled) time before the
    // step's end: records when on the frame clock (endedAt).
    void noteTimeUp(std::int32_t overrun);
    // An effect made of others ended when the last of them did.
    void noteEndedAt(std::int32_t clockMs) { m_endedAt = clockMs; }
    // later - earlier on the frame clock, which wraps.
    static std::int32_t clockDifference(std::int32_t later, std::int32_t earlier) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
    }
    // Steps an effect this one runs in its own step, at this update's frame clock.
    void stepPart(FEffect2D& part, std::int32_t elapsed);

    std::uint8_t m_running = 0;

private:
    ListenerSet m_endListeners;
    float m_speed = 1.0f;
    double m_speedCarry = 0.0;  // the scaled time not yet counted (under a millisecond)
    FSceneObject2D* m_target = nullptr;
    std::int32_t m_now = 0;  // the frame clock at the update being run
    std::int32_t m_endedAt = 0;
    std::int32_t m_countFrom = 0;
    bool m_countFromSet = false;
    bool m_runEnded = false;  // the run's finish has come
};

template <class Effect, class... Params>
void FEffect2D::startFrom(std::optional<std::int32_t> clockMs, void (Effect::*setUp)(Params...),
                          std::decay_t<Params>... values) {
    static_assert(std::is_base_of_v<FEffect2D, Effect>, "the set-up of an effect");
    auto* self = dynamic_cast<Effect*>(this);
    if (!self) return;  // a set-up of another kind of effect: nothing to start
    (self->*setUp)(values...);
    if (clockMs) countFrom(*clockMs);
}

template <class Effect, class... Params, class... Args>
void FEffect2D::startFromOnOwnerThread(std::optional<std::int32_t> clockMs, void (Effect::*setUp)(Params...),
                                       Args&&... args) {
    marshalCall(this, &FEffect2D::startFrom<Effect, Params...>, clockMs, setUp, std::forward<Args>(args)...);
}

// The eased effects' clock: elapsed and duration in milliseconds, an easing curve (FEasing.h)
// and, for some kinds, a loop flag.
class FEasedEffect2D : public FEffect2D {
public:
    // Draining thread: the milliseconds of the effect's time still to run (its duration less the
    // time passed).
    std::int32_t timeLeft() const { return m_duration - m_elapsed; }

protected:
    // The shared step rule: elapsed advances by the scaled time; when it reaches the duration an
    // effect that does not loop ends (onTimeUp) and false comes back, so the step applies
    // nothing more (the end value comes from finish); a looping effect starts over.
    bool advance(std::int32_t elapsed);
    // Called by advance at the end: finishes on the owner thread.
    virtual void onTimeUp();
    // Elapsed back to 0 with a new duration and curve.
    void resetClock(std::int32_t duration, std::int32_t curve);
    // The same, then the effect is resumed (on its owner thread) when startFlag is set.
    void startClock(std::int32_t duration, std::int32_t curve, bool startFlag);

    std::uint8_t m_loop = 0;
    std::int32_t m_elapsed = 0;
    std::int32_t m_duration = 0;
    std::int32_t m_curve = 0;
};
