// What a profile reads of the running show when it captures it: the show's place and each
// contestant's standing. The game model answers.
#pragma once

#include "PlayerData/GSPlayerHistory.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>

// One contestant of the running show as a capture records it; `information` is the
// contestant's own player-information record (empty when the seat holds no contestant).
struct GMRSeatState {
    std::int32_t earnedSpins = 0;
    std::int32_t passedSpins = 0;
    std::int32_t grumkins = 0;
    std::int32_t winnings = 0;
    FSharedPtr<GSPlayerHistory> information;
};

class GMRShowState {
public:
    // The show's seats, 0 to 2: one contestant each.
    static constexpr std::int32_t k_seats = 3;

    virtual ~GMRShowState() = default;
    virtual bool hasCurrentScreen() const = 0;
    virtual std::int32_t showNumber() const = 0;
    virtual std::int32_t showPhase() const = 0;
    virtual std::int32_t roundIndex() const = 0;
    // Seats 0 to k_seats - 1.
    virtual GMRSeatState seat(std::int32_t seat) const = 0;
};
