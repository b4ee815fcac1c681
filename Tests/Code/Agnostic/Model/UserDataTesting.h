// Shared pieces of the user-data tests: a running show for a profile to capture.
#pragma once

#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Model/GMRShowState.h"
#include "Agnostic/Model/GMRUserData.h"

namespace userdatatesting {

// A running show with three seated contestants, as the game model will answer for it.
class FakeShow : public GMRShowState {
public:
    FakeShow() {
        for (std::int32_t seat = 0; seat < 3; ++seat) {
            m_seats[seat] = {seat + 1, seat, 1, 100 * (seat + 1),
                             GSPlayerHistory::create(seat, AvatarPreset::Guy2, 0, seat == 0 ? 0 : 1, 0, 0xE00F)};
        }
    }
    bool hasCurrentScreen() const override { return true; }
    std::int32_t showNumber() const override { return 5; }
    std::int32_t showPhase() const override { return 12; }
    std::int32_t roundIndex() const override { return 2; }
    GMRSeatState seat(std::int32_t seat) const override { return m_seats[seat]; }

    GMRSeatState m_seats[3];
};

}  // namespace userdatatesting
