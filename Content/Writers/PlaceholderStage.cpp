#include "Writers/PlaceholderStage.h"

#include "Writers/ModelWriters.h"
#include "Writers/PlaceholderAvatars.h"
#include "Writers/StageWriters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace placeholderstage {
namespace {

std::string path(const std::string& name) { return k_directory + name; }

std::string seatName(int seat) { return "0" + std::to_string(seat + 1); }

// 5 x 7 glyphs of the counter tiles 0-9, blank (10) and dollar (11), one string per row.
const std::array<std::array<const char*, 7>, 12> k_glyphs = {{
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
    {".....", ".....", ".....", ".....", ".....", ".....", "....."},
    {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."},
}};

constexpr std::uint32_t k_blankTile = 10;

// A strip of twelve 16 x 16 tiles: amber glyphs on a dark cell, each glyph pixel two texels wide
// so that its strokes survive the tile's smaller mip levels on a far podium. The blank tile is
// the podium's own colour (`podium`, 0xAARRGGBB): a blank cell shows nothing, not a dark box.
std::string counterStrip(std::uint32_t podium) {
    constexpr std::uint32_t side = 16, tiles = 12, scale = 2;
    std::vector<std::uint8_t> indices(side * tiles * side, 0);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) indices[y * side * tiles + k_blankTile * side + x] = 2;
    for (std::uint32_t t = 0; t < tiles; ++t)
        for (std::uint32_t y = 0; y < 7 * scale; ++y)
            for (std::uint32_t x = 0; x < 5 * scale; ++x)
                if (k_glyphs[t][y / scale][x / scale] == '#') indices[(y + 1) * side * tiles + t * side + x + 3] = 1;
    const StagePalette podiumColour{static_cast<std::uint8_t>(podium >> 16), static_cast<std::uint8_t>(podium >> 8),
                                    static_cast<std::uint8_t>(podium)};
    return writeRawPic(side * tiles, side, false, indices, {{24, 16, 40}, {255, 190, 40}, podiumColour});
}

std::string opaque() { return writeTrack({0}, floatValues({1.0f})); }

std::string plainMaterial() {
    StageMaterial m;
    m.opacity = opaque();
    return writeMaterial(m);
}

std::string texturedMaterial(const std::string& texture) {
    StageMaterial m;
    m.opacity = opaque();
    m.textures = {{texture, writeTrack({}, "")}};
    return writeMaterial(m);
}

using Members = std::vector<std::pair<std::string, std::string>>;

// A counter of six cells facing -z, centred on `centre`: cell i is mesh i with material i, whose
// texture is a strip of its own (the tile is chosen per texture). Only the last `shownCells`
// cells take room; the leading ones are folded to nothing (a spin count never reaches them), so
// that the cells that matter can be large enough to read.
void addCounter(Members& out, const std::string& name, const StageVec3& centre, float cellWidth, float cellHeight,
                std::uint32_t podium, int shownCells = 6) {
    StageModel model;
    StageGeometry& g = model.geometry;
    const std::string stem = name.substr(0, name.size() - 4);
    const int folded = 6 - shownCells;
    for (int cell = 0; cell < 6; ++cell) {
        const float left = centre[0] + (static_cast<float>(std::max(cell - folded, 0)) - shownCells / 2.0f) * cellWidth;
        const float width = cell < folded ? 0.0f : cellWidth * 0.92f;
        const auto base = static_cast<std::uint16_t>(g.positions.size());
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (const auto& c : corners) {
            g.positions.push_back({left + c[0] * width, centre[1] + (c[1] - 0.5f) * cellHeight, centre[2]});
            g.normals.push_back({0, 0, -1});
            g.colours.push_back(0xFFFFFFFFu);
            g.uvs.push_back({c[0], 1 - c[1]});
        }
        StageMesh mesh;
        mesh.shadingMode = 1;
        for (std::uint16_t i = 0; i < 4; ++i) {
            mesh.vertexMap.push_back(static_cast<std::uint16_t>(base + i));
            mesh.colourMap.push_back(static_cast<std::uint16_t>(base + i));
            mesh.uvMap.push_back(static_cast<std::uint16_t>(base + i));
        }
        mesh.indices = {0, 2, 1, 0, 3, 2};  // counter-clockwise: the engine culls clockwise triangles
        model.meshes.push_back(mesh);
        const std::string texture = stem + "_cell_" + std::to_string(cell + 1) + ".pic";
        const std::string material = stem + "_cell_" + std::to_string(cell + 1) + ".mat";
        model.materials.push_back(material);
        out.emplace_back(texture, counterStrip(podium));
        out.emplace_back(material, texturedMaterial(texture));
    }
    out.emplace_back(name, writeModel(model));
}

void addBox(Members& out, const std::string& name, const StageVec3& centre, const StageVec3& size, std::uint32_t colour,
            bool layered = false, std::uint32_t shadingMode = 0, const std::string& material = path("plain.mat")) {
    StageModel box = boxModel(centre, size, colour, material, shadingMode);
    box.layered = layered;
    out.emplace_back(name, writeModel(box));
}

// A marker the stage places things at: built round the origin, placed by its local matrix.
void addMarker(Members& out, const std::string& name, const StageVec3& at) {
    StageModel box = boxModel({0, 0, 0}, {0.05f, 0.05f, 0.05f}, 0xFF000000u, path("plain.mat"), 0);
    box.local = stageTranslation(at[0], at[1], at[2]);
    out.emplace_back(name, writeModel(box));
}

struct CameraMove {
    const char* name;
    StageVec3 eyeFrom, eyeTo, target;
    float fovFrom, fovTo;
    std::uint32_t frames;
};

// The podiums stand at x = -2.4, 0 and 2.4, their fronts at z = -0.45, the figures behind them.
const std::vector<CameraMove>& cameraMoves() {
    static const std::vector<CameraMove> moves = {
        {"cam_audience", {0, 2.4f, -9}, {0, 2.1f, -7.5f}, {0, 1.2f, 0}, 50, 46, 90},
        {"cam_audience_p_01", {-1.2f, 1.8f, -5}, {-1.8f, 1.7f, -4.2f}, {-2.4f, 1.3f, 0}, 40, 36, 60},
        {"cam_audience_p_02", {0.6f, 1.8f, -5}, {0, 1.7f, -4.2f}, {0, 1.3f, 0}, 40, 36, 60},
        {"cam_audience_p_03", {1.2f, 1.8f, -5}, {1.8f, 1.7f, -4.2f}, {2.4f, 1.3f, 0}, 40, 36, 60},
        {"cam_board_p_01", {-4, 3, -6}, {-3.4f, 2.6f, -5}, {-2.4f, 1.1f, 0}, 45, 40, 60},
        {"cam_board_p_02", {0, 3.2f, -6}, {0, 2.8f, -5}, {0, 1.1f, 0}, 45, 40, 60},
        {"cam_board_p_03", {4, 3, -6}, {3.4f, 2.6f, -5}, {2.4f, 1.1f, 0}, 45, 40, 60},
        // Long enough for what the show runs over it: the second question round's title card
        // comes in a second after the move starts and goes out 2950 ms later.
        {"camera_board", {0, 1.5f, -8}, {0, 3.5f, -8}, {0, 2, 3}, 55, 55, 135},
        {"cam_side", {-7, 2.5f, -3}, {-6, 2.2f, -4}, {0, 1.2f, 0}, 45, 45, 120},
        // The show's first view: from the middle contestant out to the studio and all three.
        {"cam_zoomout_p_02", {0, 1.5f, -2.2f}, {0, 2.3f, -7.6f}, {0, 1.2f, 0}, 35, 50, 120},
        {"cam_grumkin_p_01", {-2.4f, 2.0f, -2.4f}, {-2.4f, 1.9f, -2.0f}, {-2.4f, 1.3f, 0.3f}, 40, 36, 45},
        {"cam_grumkin_p_02", {0, 2.0f, -2.4f}, {0, 1.9f, -2.0f}, {0, 1.3f, 0.3f}, 40, 36, 45},
        {"cam_grumkin_p_03", {2.4f, 2.0f, -2.4f}, {2.4f, 1.9f, -2.0f}, {2.4f, 1.3f, 0.3f}, 40, 36, 45},
    };
    return moves;
}

std::string cameraFile(const CameraMove& move) {
    StageCamera camera;
    camera.frames = move.frames;
    // The last key at the end of the move: a frame past the last key would show the first one.
    const auto end = static_cast<float>(move.frames);
    camera.eye = {{0, move.eyeFrom[0], move.eyeFrom[1], move.eyeFrom[2]},
                  {end, move.eyeTo[0], move.eyeTo[1], move.eyeTo[2]}};
    camera.target = {{0, move.target[0], move.target[1], move.target[2]}};
    camera.fov = {{0, move.fovFrom}, {end, move.fovTo}};
    return writeCamera(camera);
}

const float k_seatX[3] = {-2.4f, 0.0f, 2.4f};

// The stems of the pack's animation kits: their file names without "Kit_" and ".xml".
std::vector<std::string> kitStems() {
    std::vector<std::string> out;
    for (const std::string& kit : placeholderavatars::kitPaths()) {
        const std::string file = kit.substr(kit.find_last_of('/') + 1);
        out.push_back(file.substr(4, file.size() - 8));
    }
    return out;
}

// A podium button's press: down by 6 cm over a fifth of a second and back up.
std::string buttonPress() {
    return writeModelAnimation(15, 30, writeTrack({0, 6, 14}, vectorValues({{0, 0, 0}, {0, -0.06f, 0}, {0, 0, 0}})),
                               writeTrack({0}, quaternionValues({{0, 0, 0, 1}})));
}

}  // namespace

const std::vector<std::string>& cameraNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const CameraMove& move : cameraMoves()) out.push_back(move.name);
        return out;
    }();
    return names;
}

std::vector<std::string> counterModels() {
    std::vector<std::string> out;
    for (int seat = 0; seat < 3; ++seat)
        for (const char* kind : {"display_cash_01", "display_bottom_02", "display_bottom_01", "display_bottom_03"})
            out.push_back(path("stage_counter_" + seatName(seat) + "_" + kind + ".mdl"));
    return out;
}

namespace {

struct Built {
    Members members;
    std::string scene;
};

Built build() {
    Members out;
    out.emplace_back(path("plain.mat"), plainMaterial());
    std::vector<std::uint8_t> white(4, 0);
    out.emplace_back(path("white.pic"), writeRawPic(2, 2, false, white, {{255, 255, 255}}));
    out.emplace_back(path("beam.mat"), texturedMaterial(path("white.pic")));

    addBox(out, path("floor.mdl"), {0, -0.05f, 1}, {12, 0.1f, 8}, 0xFF2A2440u);
    addBox(out, path("back_wall.mdl"), {0, 2.5f, 4.5f}, {14, 5, 0.2f}, 0xFF402860u);
    addBox(out, path("stage_counter_all_display_spin.mdl"), {0, 3.6f, 4.3f}, {3, 0.4f, 0.1f}, 0xFFE0A020u);
    addBox(out, path("stage_counter_all_passed_earned.mdl"), {0, 3.1f, 4.3f}, {3, 0.3f, 0.1f}, 0xFF20A0E0u);
    addMarker(out, path("light_position.mdl"), {0, 4.5f, -2});
    addBox(out, path("crowd_01.mdl"), {0, 0.4f, -6}, {6, 0.8f, 0.6f}, 0xFF202028u);
    out.emplace_back(
        path("crowd_01.anm"),
        writeModelAnimation(30, 30, writeTrack({0, 15, 29}, vectorValues({{0, 0, 0}, {0, 0.05f, 0}, {0, 0, 0}})),
                            writeTrack({0}, quaternionValues({{0, 0, 0, 1}}))));
    std::vector<std::string> models = {path("floor.mdl"),
                                       path("back_wall.mdl"),
                                       path("stage_counter_all_display_spin.mdl"),
                                       path("stage_counter_all_passed_earned.mdl"),
                                       path("light_position.mdl"),
                                       path("crowd_01.mdl")};
    StageSceneFile scene;
    scene.animations.push_back({path("crowd_01.mdl"), path("crowd_01.anm")});

    const std::vector<std::string> counters = counterModels();
    // A light's two looks: sunk under the podium top (unlit) and risen out of it (lit).
    out.emplace_back(path("grumkin_rest.anm"), writeModelAnimation(1, 30, writeTrack({0}, vectorValues({{0, 0, 0}})),
                                                                   writeTrack({0}, quaternionValues({{0, 0, 0, 1}}))));
    for (int seat = 0; seat < 3; ++seat) {
        const float x = k_seatX[seat];
        const std::string s = "stage_counter_" + seatName(seat);
        addBox(out, path(s + "_podium.mdl"), {x, 0.55f, 0}, {1.7f, 1.1f, 0.9f}, k_seatColours[seat]);
        addBox(out, path(s + "_button_top.mdl"), {x, 1.14f, -0.1f}, {0.3f, 0.08f, 0.3f}, 0xFFE03030u);
        out.emplace_back(path(s + "_button_top.anm"),
                         writeModelAnimation(30, 30, writeTrack({0}, vectorValues({{0, 0, 0}})),
                                             writeTrack({0}, quaternionValues({{0, 0, 0, 1}}))));
        scene.animations.push_back({path(s + "_button_top.mdl"), path(s + "_button_top.anm")});
        for (int light = 0; light < 4; ++light) {
            const std::string grumkin = s + "_grumkin_0" + std::to_string(light + 1);
            // Along the podium's front edge, where the audience cameras see them rise.
            addBox(out, path(grumkin + ".mdl"), {x - 0.6f + 0.4f * static_cast<float>(light), 1.04f, -0.36f},
                   {0.2f, 0.1f, 0.16f}, 0xFF40E0F0u);
            out.emplace_back(
                path(grumkin + "_up.anm"),
                // Played on the stage's clock: the last key holds the light up to its end
                // (a frame past a track's last key shows its first).
                writeModelAnimation(10, 30,
                                    writeTrack({0, 9, 100000}, vectorValues({{0, 0, 0}, {0, 0.16f, 0}, {0, 0.16f, 0}})),
                                    writeTrack({0}, quaternionValues({{0, 0, 0, 1}}))));
            models.push_back(path(grumkin + ".mdl"));
            scene.animations.push_back({path(grumkin + ".mdl"), path("grumkin_rest.anm")});
        }
        addMarker(out, path("avatar_0" + std::to_string(seat + 1) + "_position.mdl"), {x, 0, 0.9f});
        // The cash counter across the podium's front, the three spin counters in a row below,
        // three cells each.
        addCounter(out, counters[static_cast<std::size_t>(seat * 4)], {x, 0.85f, -0.46f}, 0.24f, 0.28f,
                   k_seatColours[seat]);
        for (int k = 0; k < 3; ++k)
            addCounter(out, counters[static_cast<std::size_t>(seat * 4 + 1 + k)],
                       {x - 0.54f + 0.54f * static_cast<float>(k), 0.38f, -0.46f}, 0.16f, 0.24f, k_seatColours[seat],
                       3);
        // A soft beam of light over each podium, drawn after the solid models: behind the figure
        // (it adds its light to whatever it covers, and would pale the figure's colours).
        addBox(out, path(s + "_beam.mdl"), {x, 2.2f, 1.6f}, {0.9f, 4.4f, 0.9f}, 0x30FFE0A0u, true, 3, path("beam.mat"));
        for (const std::string& m : {path(s + "_podium.mdl"), path(s + "_button_top.mdl"),
                                     path("avatar_0" + std::to_string(seat + 1) + "_position.mdl")})
            models.push_back(m);
        for (int k = 0; k < 4; ++k) models.push_back(counters[static_cast<std::size_t>(seat * 4 + k)]);
        models.push_back(path(s + "_beam.mdl"));
    }
    StageLight key;
    key.type = 1;
    key.innerAngle = 60;  // wide enough for the side podiums' figures
    key.outerAngle = 90;
    key.rangeBase = 8;
    key.position[1] = 4.5f;
    key.position[2] = -2;
    key.direction[1] = -0.8f;
    key.direction[2] = 0.6f;
    // The engine attenuates a spot light by 0.0005 a unit of distance, made for a far larger
    // stage: at our figures' distance (about 4.5 m) that multiplies the light some 450 times and
    // washed every lit figure out to white. The light's colours are scaled down to match.
    constexpr float k_attenuationAtFigures = 0.0005f * 4.5f;
    // No ambient of its own: the engine lights every material's ambient in grey (under the
    // device's grey ambient level already), so any more only greys the figures' own colours.
    key.diffuse[0] = 1 * k_attenuationAtFigures;
    key.diffuse[1] = 0.95f * k_attenuationAtFigures;
    key.diffuse[2] = 0.85f * k_attenuationAtFigures;
    out.emplace_back(path("key.lit"), writeLight(key));
    for (const CameraMove& move : cameraMoves())
        out.emplace_back(path(std::string(move.name) + ".cam"), cameraFile(move));

    scene.models = models;
    scene.eventIds = {4};
    scene.eventFrames = {30};
    scene.frames = 240;
    scene.fps = 30;
    scene.lights = {path("key.lit")};
    return {out, writeSceneFile(scene)};
}

}  // namespace

std::vector<std::pair<std::string, std::string>> archiveMembers() { return build().members; }

const std::vector<std::string>& menuCameraPaths() {
    static const std::vector<std::string> paths = {
        "Database/Stage/BGMenu/Cam_All.cam", "Database/Stage/BGMenu/Cam_Top.cam",
        "Database/Stage/BGMenu/Cam_top_bling.cam", "Database/Stage/BGMenu/Cam_Face.cam"};
    return paths;
}

std::vector<std::pair<std::string, std::string>> menuBackgroundFiles() {
    const std::string dir = "database/Stage/BGMenu/";
    Members out;
    out.emplace_back(dir + "plain.mat", plainMaterial());
    const auto box = [&](const std::string& name, const StageVec3& centre, const StageVec3& size,
                         std::uint32_t colour) {
        out.emplace_back(dir + name, writeModel(boxModel(centre, size, colour, dir + "plain.mat", 0)));
    };
    box("floor.mdl", {0, -0.05f, 0}, {8, 0.1f, 8}, 0xFF1E2A48u);
    box("plinth.mdl", {0, 0.05f, 0}, {1.4f, 0.1f, 1.4f}, 0xFF8A6A30u);
    box("backdrop.mdl", {0, 2, 2.5f}, {8, 4, 0.2f}, 0xFF30205Au);
    StageLight light;
    light.type = 2;
    light.direction[1] = -0.5f;
    light.direction[2] = 0.8f;
    light.ambient[0] = light.ambient[1] = light.ambient[2] = 0.3f;
    out.emplace_back(dir + "key.lit", writeLight(light));
    StageSceneFile scene;
    scene.models = {dir + "floor.mdl", dir + "plinth.mdl", dir + "backdrop.mdl"};
    scene.frames = 60;
    scene.lights = {dir + "key.lit"};
    out.emplace_back(k_menuScenePath, writeSceneFile(scene));
    const CameraMove moves[4] = {
        {"", {0, 1.2f, -4.2f}, {0, 1.2f, -4.0f}, {0, 1.0f, 0}, 40, 40, 60},
        {"", {0, 1.6f, -2.6f}, {0, 1.6f, -2.4f}, {0, 1.4f, 0}, 35, 35, 60},
        {"", {-1.2f, 1.7f, -2.2f}, {-1.0f, 1.7f, -2.3f}, {0, 1.4f, 0}, 35, 35, 60},
        {"", {0, 1.85f, -1.4f}, {0, 1.85f, -1.3f}, {0, 1.8f, 0}, 30, 30, 60},
    };
    for (std::size_t i = 0; i < 4; ++i) out.emplace_back(menuCameraPaths()[i], cameraFile(moves[i]));
    return out;
}

std::vector<std::pair<std::string, std::string>> stageFiles() {
    const Built built = build();
    std::vector<std::pair<std::string, std::string>> files = {{k_scenePath, built.scene},
                                                              {k_eventPath, writeEventFile({4}, {30}, 240, 30)},
                                                              {k_archivePath, writeDirArchive(built.members)}};
    // Each kit's hit-the-button movement at each podium, a plain file: the stage loads it at a
    // press, when its archive is no longer attached.
    for (const std::string& stem : kitStems())
        for (int seat = 0; seat < 3; ++seat)
            for (const char* round : {"_board.anm", "_questions.anm"})
                files.emplace_back(path("anmbutton/" + stem + "_" + seatName(seat) + round), buttonPress());
    return files;
}

}  // namespace placeholderstage
