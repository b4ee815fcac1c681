// The placeholder game stage, built from code: a floor and back wall, three podiums with their
// six-cell counters (cash and three spin counters each), button, grumkin-light and position
// models (the contestants' figures stand at the positions), the buttons' idle and press
// movements (one press per animation kit, seat and round kind), the lights' rest and rise
// movements, layered light beams, a key light, the thirteen stage cameras and the event track.
//
// The scene and event files are plain files; every resource they name is a member of the
// stage's ".dir" archive, as the stage loads them with the archive attached. The press movements,
// loaded later, are plain files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace placeholderstage {

constexpr const char* k_directory = "database/stage/gamestage/";
constexpr const char* k_scenePath = "database/stage/gamestage/GMR_Stage.scn";
constexpr const char* k_eventPath = "database/stage/gamestage/GMR_Stage.tev";
constexpr const char* k_archivePath = "database/stage/gamestage/gmr_stage.dir";

// The podiums' colours (0xAARRGGBB) by seat; the show's answer markers and arms wear them too.
constexpr std::uint32_t k_seatColours[3] = {0xFFB83A3Au, 0xFF3A9A4Au, 0xFF3A5AC8u};

// The thirteen camera names in camera-number order (files k_directory + name + ".cam").
const std::vector<std::string>& cameraNames();
// The twelve counter models in counter-number order (seat x 4 + k).
std::vector<std::string> counterModels();

// The archive's members as (name, bytes).
std::vector<std::pair<std::string, std::string>> archiveMembers();
// The files the pack carries: scene, events, the archive and the buttons' press movements (one
// per kit, seat and round kind), as (path, bytes).
std::vector<std::pair<std::string, std::string>> stageFiles();

// The menu's avatar background: a plinth on a floor before a backdrop, a light and the four
// menu cameras (whole figure, upper body, upper body from the side, face), all plain files at
// the paths the menu reads them from.
constexpr const char* k_menuScenePath = "database/Stage/BGMenu/bg_avatar.scn";
const std::vector<std::string>& menuCameraPaths();
std::vector<std::pair<std::string, std::string>> menuBackgroundFiles();

}  // namespace placeholderstage
