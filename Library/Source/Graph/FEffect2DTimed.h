// Effects driven by a clock of their own rather than an easing curve: blinking an object's alpha,
// waiting (a timer whose end listeners do the work), and stepping the frames of an animation
// with listeners on chosen frames.
//
// Threads: as every effect (FEffect2D.h): set-up, steps and finish on the draining thread; the
// OnOwnerThread twins from any thread.
#pragma once

#include "Graph/FEffect2D.h"

#include <cstdint>
#include <map>

// Blinks the target's alpha along a cosine between a minimum and 255, keeping it visible.
class FBlinkEffect2D : public FEffect2D {
public:
    // Draining thread: the blink starts at `phase` ms of its `period`; a duration of 0 blinks
    // until stopped. The target becomes opaque.
    void start(std::int32_t minAlpha, std::int32_t phase, std::int32_t duration, std::int32_t period, bool startFlag);
    // Any thread.
    void startOnOwnerThread(std::int32_t minAlpha, std::int32_t phase, std::int32_t duration, std::int32_t period,
                            bool startFlag);

    void step(std::int32_t elapsed) override;

    // The alpha at `elapsed` ms.
    std::int32_t alphaAt(std::int32_t elapsed) const;

protected:
    // Leaves the target opaque.
    void onFinish() override;

private:
    std::int32_t m_base = 0;
    std::int32_t m_amplitude = 0;
    std::int32_t m_elapsed = 0;
    std::int32_t m_duration = 0;
    std::int32_t m_period = 0;
    std::uint8_t m_endless = 0;
};

// A timer: finishes (and so calls its end listeners) once its delay has passed.
class FDelayEffect2D : public FEffect2D {
public:
    // Draining thread.
    void start(std::int32_t delay, bool startFlag);
    // Any thread.
    void setDelayOnOwnerThread(std::int32_t delay, bool startFlag);
    // Draining thread: a timer that starts over by itself at each end, calling its end listeners
    // once for every `delay` that passes, until it is paused or started anew. The time a step
    // goes past an end counts toward the next one, so the ends keep the delay's rhythm whatever
    // the lengths of the steps. A delay of 0 or less ends once at every step that has time.
    void startRepeating(std::int32_t delay);
    // Any thread.
    void startRepeatingOnOwnerThread(std::int32_t delay);

    void step(std::int32_t elapsed) override;

    std::int32_t totalDelay() const { return m_total; }
    // The time left until it finishes (0 or less once it has); off the draining thread read it
    // under the effect's lock (callLocked).
    std::int32_t remaining() const { return m_remaining; }

private:
    std::int32_t m_total = 0;
    std::int32_t m_remaining = 0;
    bool m_repeating = false;
};

// What the frame-sequence effect drives: an animated asset shown by a scene proxy.
class FFrameSequenceTarget {
public:
    // Draining thread: the animation's frame count (its asset is made ready first when needed).
    virtual std::int32_t frameCount() = 0;
    // Any thread: (re)starts the playback at the frame, at once on the draining thread or while
    // the proxy is not attached, queued otherwise.
    virtual void playFromOnOwnerThread(std::int32_t frame) = 0;

protected:
    ~FFrameSequenceTarget() = default;
};

// Steps an animation from a first to a last frame over a duration, one frame at a time, calling
// the listeners of every frame it reaches.
class FFrameSequenceEffect2D : public FEffect2D {
public:
    // Draining thread, before start: the proxy that shows the frames (not owned).
    void setProxy(FFrameSequenceTarget* proxy) { m_proxy = proxy; }
    // Draining thread: last -1 means the animation's last frame. The frame listeners are
    // cleared and the proxy shows the first frame. Resume starts the stepping.
    void start(std::int32_t first, std::int32_t last, std::int32_t duration, bool loop);
    // Any thread.
    void startOnOwnerThread(std::int32_t first, std::int32_t last, std::int32_t duration, bool loop);
    // Draining thread: start, then resume: the sequence plays (the set-up of a chain's link,
    // startFrom).
    void play(std::int32_t first, std::int32_t last, std::int32_t duration, bool loop);
    // Draining thread, after start: a listener called when the sequence reaches the frame.
    void addFrameListener(std::int32_t frame, const Listener& listener);

    void step(std::int32_t elapsed) override;

    std::int32_t currentFrame() const { return m_current; }

protected:
    // Shows the remaining frames up to the last (without their listeners).
    void onFinish() override;

private:
    void show(std::int32_t frame);
    void callFrameListeners(std::int32_t frame);

    std::map<std::int32_t, ListenerSet> m_frameListeners;
    FFrameSequenceTarget* m_proxy = nullptr;
    std::int32_t m_first = 0;
    std::int32_t m_last = 0;
    std::int32_t m_current = 0;
    std::int32_t m_duration = 0;
    std::uint8_t m_loop = 0;
    std::int32_t m_elapsed = 0;
};
