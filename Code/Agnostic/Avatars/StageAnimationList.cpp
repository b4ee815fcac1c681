/*
 * Walks the controllers in the order they were added and moves each one to its start or end before
 * giving it a mode, so it begins from a known frame.
 */
#include "Agnostic/Avatars/StageAnimationList.h"

#include "Stage/AGController.h"

bool StageAnimationList::setMode(std::uint32_t mode) {
    for (AGController* controller : m_controllers) {
        // Reverse playback runs towards the start, so it has to begin at the end.
        if (mode == AGController::k_reverseOnce || mode == AGController::k_reverseLoop)
            controller->seekToEndOnOwnerThread();
        else controller->rewindOnOwnerThread();
        controller->setModeOnOwnerThread(mode);
    }
    return !m_controllers.empty();
}

void StageAnimationList::restart() {
    for (AGController* controller : m_controllers) {
        controller->rewindOnOwnerThread();
        controller->setModeOnOwnerThread(AGController::k_hold);
    }
}

bool StageAnimationList::resume() {
    for (AGController* controller : m_controllers) {
        controller->seekToEndOnOwnerThread();
        controller->setModeOnOwnerThread(AGController::k_hold);
    }
    return !m_controllers.empty();
}
