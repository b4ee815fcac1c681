// StageAnimationList: animation controllers of the show's stage (lights, counters, podium
// buttons) switched together. The list does not own its controllers.
//
// Threads: the application thread; each controller change runs on the drawing thread (queued
// from any other thread).
#pragma once

#include <cstdint>
#include <list>

class AGController;

class StageAnimationList {
public:
    virtual ~StageAnimationList() = default;

    void add(AGController* controller) { m_controllers.push_back(controller); }
    // Rewinds every controller (the reverse modes 4 and 5: moves it to its end), then sets the
    // mode. False for an empty list.
    bool setMode(std::uint32_t mode);
    // Every controller back to its start, held.
    void restart();
    // Every controller to its last frame, held. False for an empty list.
    bool resume();

    std::list<AGController*> m_controllers;
    std::int32_t m_value = 2;
};
