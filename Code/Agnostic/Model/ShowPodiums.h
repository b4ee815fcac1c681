// ShowPodiums: the contestants' podiums on the show's stage as the show writes them: twelve
// counters, four a seat (StageManager::counterOf gives a seat's counter), and each seat's
// grumkin lights. The stage implements it; the stage manager and the game screen reach the
// stage's podiums through it.
//
// Threads: the application thread.
#pragma once

#include <cstdint>

class ShowPodiums {
public:
    // Counter seat * 4 + k (k: 0 winnings, 1 question-round spins, 2 earned spins, 3 passed
    // spins); a spin value of -1 blanks it. A counter number outside 0-11 changes nothing.
    virtual void setSpinCounter(std::int32_t counter, std::int32_t value) = 0;
    virtual void setCashCounter(std::int32_t counter, std::int32_t value) = 0;
    // Turns the seat's highest lit grumkin light off; nothing when none is lit.
    virtual void removeGrumkinLight(std::int32_t seat) = 0;

protected:
    ~ShowPodiums() = default;
};
