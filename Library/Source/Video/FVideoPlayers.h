// Installs the video players into the video asset, which picks one by the file's extension.
#pragma once

// Main thread, at start-up before any video loads.
void installVideoPlayers();
