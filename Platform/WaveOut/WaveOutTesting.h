// Hooks for tests: make the open devices act as unplugged. Not for the engine.
#pragma once

namespace waveouttesting {

// Every device open now is gone, as if unplugged: it plays nothing more and asking its position
// answers MMSYSERR_NODRIVER.
void unplugOpenDevices();

}  // namespace waveouttesting
