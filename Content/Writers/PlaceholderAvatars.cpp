/*
 * Builds two simple box figures, male and female, entirely in memory: a skin, part models, option
 * lists and animations, returned as path and bytes pairs. The table k_bodies drives it all:
 * addBody walks one body's colours and names, turns them into boxes through skinnedModel, and
 * reuses the same path strings in the base-avatar lists, so a listed option has a file. The bone
 * positions from joint() feed the skin as well as the animations, which keeps the two in
 * agreement. Kits are separate: kitSlots lists the clips by slot and writeKit turns filled slots
 * into a file. Icon lookups in partColour read the same table, so a part's colour is stated once.
 */
#include "Writers/PlaceholderAvatars.h"

#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FXmlSerializer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>

namespace placeholderavatars {
namespace {

// The skeleton: bone i's name and parent.
enum Bone : std::int16_t { k_com, k_hip, k_chest, k_head, k_armL, k_armR, k_legL, k_legR, k_boneCount };
// Indexed by Bone, so the order must follow the enum. The array's size comes from k_boneCount: a
// bone added to the enum without a name here still compiles and leaves a null pointer at the end.
const char* const k_boneNames[k_boneCount] = {"Bone_COM",  "Bone_Hip",  "Bone_Chest", "Bone_Head",
                                              "Bone_ArmL", "Bone_ArmR", "Bone_LegL",  "Bone_LegR"};
// 255 marks the root, which has no parent; animationFile tests for that value before it looks a
// parent up. Parents stand before their children in the enum.
const std::int16_t k_parents[k_boneCount] = {255, k_com, k_hip, k_chest, k_chest, k_chest, k_hip, k_hip};

// One body: its file names and proportions (height scale, shoulder half-width, girth).
struct Body {
    const char* dir;  // "male" / "female"
    const char* prefix;  // "chm" / "chf"
    const char* stem;  // "ChM" / "ChF"
    // Scales heights only: joint positions and the vertical places of the boxes, plus some box
    // heights. Depths and head width are the same for both bodies.
    float height;
    // Distance of each arm from the middle line. joint() and the sleeves in addBody both use it,
    // so a sleeve hangs straight under its own joint.
    float shoulder;
    float girth;
    // 0xAARRGGBB, used for the head and for the hands that come with each top.
    std::uint32_t skin;
    // Each list runs parallel to its list of names below. addBody reads the names with at(), so a
    // colour without a name throws std::out_of_range, while a name beyond the last colour gets no
    // model.
    std::vector<std::uint32_t> tops, bottoms, shoes, hair, glasses;
    // The part files' names (after the prefix), one per colour above. The menus look the icons
    // up by these names: a hairstyle's names the colour of the head it goes with (head 2), a
    // garment's colour part is shared by every colour of its cut.
    std::vector<const char*> topNames, bottomNames, shoeNames, hairNames, glassesNames;
};

// Index 0 is male and 1 female; skinColour, baseAvatarPaths and kitSlots rely on that order. The
// vectors are filled during static initialisation, so code that runs in another source file's
// static initialisers must not count on this table being ready.
const Body k_bodies[2] = {
    {"male",
     "chm",
     "ChM",
     1.0f,
     0.27f,
     1.0f,
     0xFFD8A880u,
     {0xFFC03030u, 0xFF2AA08Au, 0xFFE0B020u},
     {0xFF283858u, 0xFF707070u, 0xFF6A4A2Au},
     {0xFF202020u, 0xFFE8E8E8u, 0xFF6A4020u, 0xFFC09058u},
     {0xFF5A3A1Au, 0xFF6B4220u, 0xFF4A2A10u},
     {0xFF000000u, 0xFF1C3A5Cu, 0xFFB08030u},
     {"top_polo0002_mat0001", "top_sportjersey0002_mat0001", "top_gameshowjacket0001_yel_mat0001"},
     {"bot_longpant0002_mat0001", "bot_dresspants0001_mat0002", "bot_bermuda0002_mat0001"},
     {"foot_dressshoes0001_blk_mat0001", "foot_sneakers0001_wht_mat0001", "foot_calfboots0002_mat0001",
      "foot_sandals0001_mat0001"},
     {"nohatshort0001_brw_mat0001", "nohatshort0002_brw_mat0001", "nohatshoulderstraight_loose0001_brw_mat0001"},
     {"eyes_glassessmall0001_mat0001", "eyes_sunbig0001_mat0001", "eyes_glassesbig0001_mat0001"}},
    {"female",
     "chf",
     "ChF",
     0.95f,
     0.23f,
     0.9f,
     0xFFE8BC98u,
     {0xFF8A3AB0u, 0xFFE07A2Au, 0xFF3A7AD0u},
     {0xFF303040u, 0xFFB05070u, 0xFF40605Au},
     {0xFFA02030u, 0xFF202020u, 0xFF3050A0u, 0xFF8A5A30u},
     {0xFF1A1A1Fu, 0xFF202024u, 0xFF141418u},
     {0xFF000000u, 0xFFC03050u, 0xFF5A2A7Au},
     {"top_cardigan0001_mat0001", "top_tshirt0001_mat0001", "top_turtleneck0002_mat0001"},
     {"bot_longpant0001_mat0001", "bot_skirtknee0001_pnk_mat0001", "bot_bermuda0001_mat0001"},
     {"foot_sneakers0001_mat0001", "foot_ankleboots0001_blk_mat0001", "foot_dressshoes0001_mat0001",
      "foot_calfboots0001_mat0001"},
     {"nohatshort0001_blk_mat0001", "nohatearstraight_80spunk0001_blk_mat0001",
      "nohatshoulderstraight_loose0001_blk_mat0001"},
     {"eyes_sunbig0001_mat0001", "eyes_glassessmall0001_mat0001", "eyes_sunsmall0001_mat0001"}},
};

// Gives a bone's rest position in the figure's own space, y up with the feet at 0, not relative to
// its parent. The female hip, for example, is at 0.95 * 0.95 = 0.9025. The root falls to the
// default and sits at the origin.
StageVec3 joint(const Body& b, int bone) {
    const float h = b.height;
    switch (bone) {
        case k_hip:
            return {0, 0.95f * h, 0};
        case k_chest:
            return {0, 1.3f * h, 0};
        case k_head:
            return {0, 1.55f * h, 0};
        case k_armL:
            return {-b.shoulder, 1.5f * h, 0};
        case k_armR:
            return {b.shoulder, 1.5f * h, 0};
        case k_legL:
            return {-0.1f * b.girth, 0.95f * h, 0};
        case k_legR:
            return {0.1f * b.girth, 0.95f * h, 0};
        default:
            return {0, 0, 0};
    }
}

std::string skinFile(const Body& b) {
    std::vector<StageBone> bones;
    for (int i = 0; i < k_boneCount; ++i) {
        const StageVec3 j = joint(b, i);
        // The matrix takes a point from model space into the bone's space, hence the minus signs:
        // for the male head joint at 1.55, the head box's centre at 1.72 ends up 0.17 above the
        // bone. No rotation is needed because the boxes are modelled with unturned bones; the
        // slight arm angles of rest() come from the animations.
        bones.push_back({k_boneNames[i], stageTranslation(-j[0], -j[1], -j[2]), k_parents[i]});
    }
    return writeSkin(bones);
}

// A box of a model, moved by one bone.
struct Piece {
    // In model space, like joint(), not measured from the bone.
    StageVec3 centre, size;
    std::uint32_t colour;
    std::int16_t bone;
};

// Merges the boxes into one mesh with one material. Each vertex follows a single bone with weight
// 1, so boxes stay rigid and a figure bends only where boxes of different bones meet.
std::string skinnedModel(const std::vector<Piece>& pieces, const std::string& material) {
    StageModel model;
    StageGeometry& g = model.geometry;
    std::vector<std::uint16_t> indices;
    for (const Piece& p : pieces) {
        // Only the geometry and indices of this box are kept; its empty material name is dropped
        // and the caller's material is added once at the end.
        const StageModel box = boxModel(p.centre, p.size, p.colour, "", 0);
        // Taken before this box's vertices are appended, since the box counts its own from 0. If
        // the first box has n vertices, index 0 of the second becomes n. Indices are 16 bits wide,
        // so one model must stay under 65536 vertices.
        const auto base = static_cast<std::uint16_t>(g.positions.size());
        for (std::size_t v = 0; v < box.geometry.positions.size(); ++v) {
            g.positions.push_back(box.geometry.positions[v]);
            g.normals.push_back(box.geometry.normals[v]);
            g.colours.push_back(box.geometry.colours[v]);
            g.uvs.push_back(box.geometry.uvs[v]);
            g.influences.push_back(
                {static_cast<std::uint16_t>(base + v), {static_cast<std::uint16_t>(p.bone)}, {1.0f}});
        }
        for (const std::uint16_t i : box.meshes[0].indices) indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    // Made after the loop, when g holds the vertices of all the boxes.
    model.meshes.push_back(wholeMesh(g, std::move(indices), 0));
    model.materials.push_back(material);
    return writeModel(model);
}

// Rotations of a pose: (x, y, z) angles in radians per bone.
using Pose = std::array<StageVec3, k_boneCount>;

// The arms hang slightly away from the body. A positive z angle swings a hanging arm towards +x,
// so the left arm, at -x, takes the opposite sign to the right one. A positive x angle swings an
// arm towards -z, the side the face is on.
Pose rest() {
    Pose p{};
    p[k_armL] = {0, 0, -0.08f};
    p[k_armR] = {0, 0, 0.08f};
    return p;
}

// Returns (x, y, z, w). A raised arm of {0, 0, 2.8} gives about (0, 0, 0.985, 0.170), the sine and
// cosine of 1.4.
std::array<float, 4> quaternion(const StageVec3& angles) {
    // z, then x, then y, each about its own axis.
    auto axis = [](int a, float angle) {
        std::array<float, 4> q{0, 0, 0, std::cos(angle / 2)};
        q[static_cast<std::size_t>(a)] = std::sin(angle / 2);
        return q;
    };
    // Hamilton product with w last, so index 3 is the scalar part of each operand.
    auto mul = [](const std::array<float, 4>& a, const std::array<float, 4>& b) {
        return std::array<float, 4>{a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                                    a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                                    a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                                    a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    };
    // The product does not commute. Bones turned about one axis come out the same in any order,
    // because the other two factors are the identity, but one turned about two, such as the right
    // arm {2.2, 0, -0.4} of Idle_Think_Loop, would change its pose if the order did.
    return mul(mul(axis(2, angles[2]), axis(0, angles[0])), axis(1, angles[1]));
}

struct Key {
    // Counted at 30 frames a second from the start of the clip. Keys are listed in rising order;
    // animationFile compares only the last one with the clip's length.
    float frame;
    Pose pose;
    float lift = 0;  // the whole figure's height above its rest
};

// Every bone gets a position track and a rotation track over the same key times. The angles are
// shared by both bodies, but the offsets come from the body's own joints, so each body needs its
// own file.
std::string animationFile(const Body& b, float frames, const std::vector<Key>& given) {
    // A played-once animation stops at the very end of its last frame, past the key on that
    // frame, where a track gives its first key's value: the last pose is keyed again at the end
    // so that the figure holds it.
    std::vector<Key> keys = given;
    // With 60 frames and a last key on 59, a copy of that key is added at 60. The test for an
    // empty list comes first because back() needs an element.
    if (!keys.empty() && keys.back().frame < frames) keys.push_back({frames, keys.back().pose, keys.back().lift});
    std::vector<StageAnimatedBone> bones;
    std::vector<float> times;
    for (const Key& k : keys) times.push_back(k.frame);
    for (int i = 0; i < k_boneCount; ++i) {
        // Tracks hold positions relative to the parent, so the parent's joint is subtracted: the
        // male head is 1.55 - 1.3 = 0.25 above the chest. The root has no parent and skips this.
        StageVec3 offset = joint(b, i);
        if (k_parents[i] != 255) {
            const StageVec3 parent = joint(b, k_parents[i]);
            offset = {offset[0] - parent[0], offset[1] - parent[1], offset[2] - parent[2]};
        }
        std::vector<StageVec3> positions;
        std::vector<std::array<float, 4>> rotations;
        for (const Key& k : keys) {
            // Only the root moves along with lift, and the other bones follow through their
            // parents. Its own joint is the origin, so nothing is lost by leaving offset out. The
            // remaining bones repeat a constant offset at each key.
            positions.push_back(i == k_com ? StageVec3{0, k.lift, 0} : offset);
            rotations.push_back(quaternion(k.pose[static_cast<std::size_t>(i)]));
        }
        bones.push_back({static_cast<std::int16_t>(i), writeTrack(times, vectorValues(positions)),
                         writeTrack(times, quaternionValues(rotations))});
    }
    return writeSkinAnimation(frames, 30, bones, writeEventTrack({}, {}));
}

// A pose from the rest pose with some bones turned.
Pose pose(std::initializer_list<std::pair<int, StageVec3>> turns) {
    // Starting from rest() keeps the arms slightly out when a clip turns only the head or the hip.
    Pose p = rest();
    // The angles replace those of the rest pose rather than adding to them, so an arm listed here
    // must include its own outward angle. If a bone is listed twice, the last entry wins.
    for (const auto& [bone, angles] : turns) p[static_cast<std::size_t>(bone)] = angles;
    return p;
}

struct Clip {
    // Becomes part of the file name through animationPath. kit() spells the same names again, so
    // renaming a clip means changing both.
    const char* name;
    // Length in frames. The keys below end one frame earlier, for instance at 59 of 60, and
    // animationFile fills in the last one.
    float frames;
    std::vector<Key> keys;
};

// The animations, each a short move of its own; loops end on their first pose.
std::vector<Clip> clips() {
    const Pose r = rest();
    // The right arm held forward, as on a button. The five GMR clips start and end on this pose,
    // so they can follow one another without a jump. The hits lift the arm to 1.4 at frame 6,
    // bring it down to 0.7 at frame 12 and settle back at 0.9.
    const Pose pressed = pose({{k_armR, {0.9f, 0, 0.05f}}});
    // Lose_Small and Lose_Big are the clips that start at rest and end in another pose; it is the
    // extra key of animationFile that lets them keep it. The lifts of 0.15 in Win_Big are two
    // jumps, at frames 12 and 36.
    return {
        {"Menu_Loop_01",
         60,
         {{0, pose({{k_hip, {0, 0, 0.04f}}, {k_armL, {0, 0, -0.15f}}, {k_armR, {0, 0, 0.15f}}})},
          {30, pose({{k_hip, {0, 0, -0.04f}}, {k_armL, {0, 0, -0.15f}}, {k_armR, {0, 0, 0.15f}}})},
          {59, pose({{k_hip, {0, 0, 0.04f}}, {k_armL, {0, 0, -0.15f}}, {k_armR, {0, 0, 0.15f}}})}}},
        {"Menu_Loop_02",
         60,
         {{0, pose({{k_head, {0, 0.2f, 0}}})},
          {30, pose({{k_head, {0, -0.2f, 0}}})},
          {59, pose({{k_head, {0, 0.2f, 0}}})}}},
        {"Menu_Loop_Break",
         45,
         {{0, r},
          {10, pose({{k_armR, {0, 0, 2.4f}}})},
          {20, pose({{k_armR, {0, 0, 2.9f}}})},
          {30, pose({{k_armR, {0, 0, 2.4f}}})},
          {44, r}}},
        {"Idle_Loop_01", 60, {{0, r}, {30, pose({{k_chest, {0.04f, 0, 0}}})}, {59, r}}},
        {"Idle_Loop_02",
         60,
         {{0, pose({{k_hip, {0, 0, 0.06f}}, {k_head, {0, 0, -0.05f}}})},
          {30, pose({{k_hip, {0, 0, 0.03f}}, {k_head, {0, 0, -0.08f}}})},
          {59, pose({{k_hip, {0, 0, 0.06f}}, {k_head, {0, 0, -0.05f}}})}}},
        {"Idle_Loop_Break",
         45,
         {{0, r}, {12, pose({{k_head, {0, 0.5f, 0}}})}, {30, pose({{k_head, {0, -0.5f, 0}}})}, {44, r}}},
        {"ClapHappy_Loop",
         20,
         {{0, pose({{k_armL, {1.2f, 0, -0.1f}}, {k_armR, {1.2f, 0, 0.1f}}})},
          {10, pose({{k_armL, {1.2f, 0, 0.35f}}, {k_armR, {1.2f, 0, -0.35f}}})},
          {19, pose({{k_armL, {1.2f, 0, -0.1f}}, {k_armR, {1.2f, 0, 0.1f}}})}}},
        {"Idle_Think_Loop",
         60,
         {{0, pose({{k_armR, {2.2f, 0, -0.4f}}, {k_head, {0, 0, 0.1f}}})},
          {30, pose({{k_armR, {2.1f, 0, -0.45f}}, {k_head, {0, 0, 0.14f}}})},
          {59, pose({{k_armR, {2.2f, 0, -0.4f}}, {k_head, {0, 0, 0.1f}}})}}},
        {"Lose_Small", 45, {{0, r}, {20, pose({{k_head, {-0.4f, 0, 0}}})}, {44, pose({{k_head, {-0.4f, 0, 0}}})}}},
        {"Lose_Big",
         60,
         {{0, r},
          {30,
           pose({{k_head, {-0.7f, 0, 0}}, {k_chest, {-0.4f, 0, 0}}, {k_armL, {0.2f, 0, 0}}, {k_armR, {0.2f, 0, 0}}})},
          {59,
           pose({{k_head, {-0.7f, 0, 0}}, {k_chest, {-0.4f, 0, 0}}, {k_armL, {0.2f, 0, 0}}, {k_armR, {0.2f, 0, 0}}})}}},
        {"Win_Small",
         45,
         {{0, r}, {15, pose({{k_armR, {0, 0, 2.8f}}})}, {35, pose({{k_armR, {0, 0, 2.8f}}})}, {44, r}}},
        {"Win_Medium",
         45,
         {{0, r},
          {15, pose({{k_armL, {0, 0, -2.4f}}, {k_armR, {0, 0, 2.4f}}})},
          {35, pose({{k_armL, {0, 0, -2.4f}}, {k_armR, {0, 0, 2.4f}}})},
          {44, r}}},
        {"Win_Big",
         60,
         {{0, r},
          {12, pose({{k_armL, {0, 0, -2.9f}}, {k_armR, {0, 0, 2.9f}}}), 0.15f},
          {24, pose({{k_armL, {0, 0, -2.9f}}, {k_armR, {0, 0, 2.9f}}}), 0},
          {36, pose({{k_armL, {0, 0, -2.9f}}, {k_armR, {0, 0, 2.9f}}}), 0.15f},
          {48, pose({{k_armL, {0, 0, -2.9f}}, {k_armR, {0, 0, 2.9f}}}), 0},
          {59, r}}},
        {"Pass",
         40,
         {{0, r},
          {15, pose({{k_armL, {-0.3f, 0, -0.5f}}, {k_armR, {-0.3f, 0, 0.5f}}, {k_head, {0, 0, 0.2f}}})},
          {39, r}}},
        {"GMR_IdlePress_Mute_Loop",
         60,
         {{0, pressed}, {30, pose({{k_armR, {0.95f, 0, 0.05f}}, {k_chest, {0.03f, 0, 0}}})}, {59, pressed}}},
        {"GMR_Idle_Press_Loop_Break",
         40,
         {{0, pressed}, {15, pose({{k_armR, {0.9f, 0, 0.05f}}, {k_head, {0, -0.5f, 0}}})}, {39, pressed}}},
        {"GMR_HitButton_Mute",
         20,
         {{0, pressed},
          {6, pose({{k_armR, {1.4f, 0, 0.05f}}})},
          {12, pose({{k_armR, {0.7f, 0, 0.05f}}})},
          {19, pressed}}},
        {"GMR_HitButton_Talking",
         20,
         {{0, pressed},
          {6, pose({{k_armR, {1.4f, 0, 0.05f}}, {k_head, {0.15f, 0, 0}}})},
          {12, pose({{k_armR, {0.7f, 0, 0.05f}}, {k_head, {-0.1f, 0, 0}}})},
          {19, pressed}}},
        {"GMR_IdlePress_Talking",
         40,
         {{0, pressed},
          {10, pose({{k_armR, {0.9f, 0, 0.05f}}, {k_head, {0.12f, 0, 0}}})},
          {20, pose({{k_armR, {0.9f, 0, 0.05f}}, {k_head, {-0.12f, 0, 0}}})},
          {39, pressed}}},
    };
}

// Used both for writing a clip and for listing it in a kit, so the two paths match exactly.
// Win_Big of the male body is "Database/animation/male/ChM_Win_Big.ska".
std::string animationPath(const Body& b, const std::string& clip) {
    return std::string("Database/animation/") + b.dir + "/" + b.stem + "_" + clip + ".ska";
}

// The first male hairstyle, for example, becomes
// "database/avatar/male/hair/chm_nohatshort0001_brw_mat0001.mdl".
std::string partPath(const Body& b, const std::string& category, const std::string& name) {
    return std::string("database/avatar/") + b.dir + "/" + category + "/" + b.prefix + "_" + name + ".mdl";
}

// One material serves all the parts, because their colours are stored per vertex. bodyFiles writes
// it once, ahead of both bodies.
std::string materialPath() { return "database/avatar/plain.mat"; }

// The zeros are fixed text, so the four-digit form holds only for numbers 1 to 9.
std::string baseAvatarPath(const Body& b, int number) {
    return std::string("Database/Avatar/BaseAvatar/") + b.stem + "_GMR_BaseAvatar000" + std::to_string(number) + ".xml";
}

// Appends all files of one body. The part paths are collected on the way, since the base-avatar
// files further down list them.
void addBody(Files& out, const Body& b) {
    const float h = b.height, s = b.shoulder, w = b.girth;
    const std::string mat = materialPath();
    const std::string rigg = std::string("database/avatar/") + b.dir + "/rigg/" + b.prefix + "_rigg.skn";
    out.emplace_back(rigg, skinFile(b));
    const std::string head = partPath(b, "head", "head_0001");
    // Positions scale with the height but the head's size does not, so both bodies have equally
    // large heads and the same fit for eyes, hair and eyewear.
    out.emplace_back(head, skinnedModel({{{0, 1.72f * h, 0}, {0.26f, 0.3f, 0.26f}, b.skin, k_head}}, mat));
    const std::string eyeL = partPath(b, "eyes", "eye_left");
    const std::string eyeR = partPath(b, "eyes", "eye_right");
    // The head's front face is at z = -0.13 and the eye box reaches from -0.125 to -0.145, so it
    // stands 0.015 out of the face instead of lying hidden inside it.
    out.emplace_back(eyeL,
                     skinnedModel({{{-0.06f, 1.75f * h, -0.135f}, {0.05f, 0.04f, 0.02f}, 0xFF101018u, k_head}}, mat));
    out.emplace_back(eyeR,
                     skinnedModel({{{0.06f, 1.75f * h, -0.135f}, {0.05f, 0.04f, 0.02f}, 0xFF101018u, k_head}}, mat));

    std::vector<std::string> hairs;
    // The shape is chosen by index: a flat cap, a taller one, and a cap with a fall of hair behind
    // the head. Another colour in the table needs a shape here too, or its list of pieces stays
    // empty.
    for (std::size_t i = 0; i < b.hair.size(); ++i) {
        const std::uint32_t c = b.hair[i];
        std::vector<Piece> pieces;
        // Wider than the 0.26 head and starting just below its top, so that the head does not show
        // through.
        if (i == 0) pieces = {{{0, 1.88f * h, 0.01f}, {0.28f, 0.08f, 0.28f}, c, k_head}};
        if (i == 1) pieces = {{{0, 1.92f * h, 0.02f}, {0.28f, 0.16f, 0.28f}, c, k_head}};
        if (i == 2)
            pieces = {{{0, 1.88f * h, 0.01f}, {0.28f, 0.08f, 0.28f}, c, k_head},
                      {{0, 1.68f * h, 0.1f}, {0.36f, 0.4f, 0.08f}, c, k_head}};  // past the cheeks
        hairs.push_back(partPath(b, "hair", b.hairNames.at(i)));
        out.emplace_back(hairs.back(), skinnedModel(pieces, mat));
    }
    std::vector<std::string> glasses;
    for (std::size_t i = 0; i < b.glasses.size(); ++i) {
        // Big frames stand taller than small ones.
        const bool big = std::string(b.glassesNames.at(i)).find("big") != std::string::npos;
        // The frames' front is at z = -0.16, ahead of the eyes' front at -0.145.
        glasses.push_back(partPath(b, "eyewear", b.glassesNames.at(i)));
        out.emplace_back(
            glasses.back(),
            skinnedModel(
                {{{0, 1.75f * h, -0.15f}, {big ? 0.25f : 0.22f, big ? 0.08f : 0.05f, 0.02f}, b.glasses[i], k_head}},
                mat));
    }
    std::vector<std::string> tops, bottoms, shoes;
    // The hands belong to the top, in skin colour, because no other part has them. The male sleeve
    // runs from the shoulder joint at 1.5 down to 1.0, where the hand begins. Chest and hip boxes
    // overlap a little, which covers the seam between the two bones.
    for (std::size_t i = 0; i < b.tops.size(); ++i) {
        const std::uint32_t c = b.tops[i];
        tops.push_back(partPath(b, "top", b.topNames.at(i)));
        out.emplace_back(tops.back(), skinnedModel({{{0, 1.35f * h, 0}, {0.46f * w, 0.35f * h, 0.24f}, c, k_chest},
                                                    {{0, 1.07f * h, 0}, {0.42f * w, 0.24f * h, 0.22f}, c, k_hip},
                                                    {{-s, 1.25f * h, 0}, {0.11f, 0.5f * h, 0.11f}, c, k_armL},
                                                    {{s, 1.25f * h, 0}, {0.11f, 0.5f * h, 0.11f}, c, k_armR},
                                                    {{-s, 0.95f * h, 0}, {0.09f, 0.1f, 0.09f}, b.skin, k_armL},
                                                    {{s, 0.95f * h, 0}, {0.09f, 0.1f, 0.09f}, b.skin, k_armR}},
                                                   mat));
    }
    // The cuts differ in colour alone: each has two legs and a waist. The legs stand at 0.1 *
    // girth, straight under the leg joints, and end at 0.075 * height, where the footwear takes
    // over.
    for (std::size_t i = 0; i < b.bottoms.size(); ++i) {
        const std::uint32_t c = b.bottoms[i];
        bottoms.push_back(partPath(b, "bottom", b.bottomNames.at(i)));
        out.emplace_back(bottoms.back(), skinnedModel({{{-0.1f * w, 0.5f * h, 0}, {0.15f, 0.85f * h, 0.16f}, c, k_legL},
                                                       {{0.1f * w, 0.5f * h, 0}, {0.15f, 0.85f * h, 0.16f}, c, k_legR},
                                                       {{0, 0.92f * h, 0}, {0.42f * w, 0.1f, 0.22f}, c, k_hip}},
                                                      mat));
    }
    for (std::size_t i = 0; i < b.shoes.size(); ++i) {
        const std::uint32_t c = b.shoes[i];
        shoes.push_back(partPath(b, "footwear", b.shoeNames.at(i)));
        // Boots reach up the shin, over the trousers' hem.
        const bool boots = std::string(b.shoeNames.at(i)).find("boots") != std::string::npos;
        // Half the height is used as the centre below, which puts the sole at y = 0. Boots are
        // wider than the 0.15 trouser leg and so cover it; shoes, at 0.14, are narrower and
        // disappear into it.
        const float height = boots ? 0.24f : 0.1f, width = boots ? 0.17f : 0.14f;
        out.emplace_back(shoes.back(),
                         skinnedModel({{{-0.1f * w, height / 2, -0.04f}, {width, height, 0.24f}, c, k_legL},
                                       {{0.1f * w, height / 2, -0.04f}, {width, height, 0.24f}, c, k_legR}},
                                      mat));
    }
    // The show's name tags, one a seat, worn on the chest as the avatar's part 10.
    const std::uint32_t tagColours[3] = {0xFFF0C838u, 0xFF38B8F0u, 0xFFF05888u};
    // Seats count from 0 but the file names from 1, giving matgmr01 to matgmr03. The tag's back is
    // at z = -0.125, just clear of the top's front at -0.12, and it hangs on the chest bone so
    // that it leans with the body.
    for (int seat = 0; seat < 3; ++seat)
        out.emplace_back(
            std::string("database/avatar/accessories/gameshows/_offline/") + b.prefix + "_nametag_matgmr0" +
                std::to_string(seat + 1) + ".mdl",
            skinnedModel({{{0, 1.42f * h, -0.135f}, {0.16f * w, 0.07f, 0.02f}, tagColours[seat], k_chest}}, mat));
    // Wrapping the prefix in a std::string compares the text; two const char pointers would
    // compare addresses. The path is only listed: no model is written for it here.
    const std::string noEyewear = std::string(b.prefix) == "chm" ? k_noEyewearMale : k_noEyewearFemale;
    // Two base avatars per body: the second offers every option, the first a smaller choice.
    for (int number = 1; number <= 2; ++number) {
        // Returns the whole list for number 2 and at most n entries for number 1. The min keeps
        // the end iterator inside a list shorter than n.
        auto first = [&](const std::vector<std::string>& all, std::size_t n) {
            return number == 2 ? all : std::vector<std::string>(all.begin(), all.begin() + std::min(n, all.size()));
        };
        // Works on its own copy, so glasses stays unchanged for the next round. The entry is added
        // after the list is cut, so the smaller choice offers no eyewear plus one pair, not no
        // eyewear alone.
        auto withNone = [&](std::vector<std::string> list) {
            list.insert(list.begin(), noEyewear);
            return list;
        };
        out.emplace_back(baseAvatarPath(b, number), writeXmlArrays({{"rigg", {rigg}},
                                                                    {"head", {head}},
                                                                    {"eye_left", {eyeL}},
                                                                    {"eye_right", {eyeR}},
                                                                    {"Hairstyles_Options", first(hairs, 2)},
                                                                    {"Eyewear_Options", withNone(first(glasses, 1))},
                                                                    {"Tops_Options", first(tops, 2)},
                                                                    {"Bottoms_Options", first(bottoms, 2)},
                                                                    {"Footwear_Options", first(shoes, 2)}}));
    }
    // clips() is built anew for each body; the clips themselves hold nothing that depends on it.
    for (const Clip& clip : clips()) {
        out.emplace_back(animationPath(b, clip.name), animationFile(b, clip.frames, clip.keys));
        // The show's guest poses (a guest contestant in shows 3, 7, 11, 15 and 19) move as the
        // menu's loop break does.
        if (clip.name != std::string("Menu_Loop_Break")) continue;
        // Two more copies of the same movement are written for this body under the pose names.
        // Those names follow no pattern shared with animationPath, so they are spelled out.
        const bool male = std::string(b.prefix) == "chm";
        const std::vector<std::string> poses =
            male ? std::vector<std::string>{"male/relaxed/chm_atr_loopbreakext_0001",
                                            "male/nervous/chm_atn_loopbreakext_0002"}
                 : std::vector<std::string>{"female/shy/chf_atshy_loopbreakext_0001",
                                            "female/nervous/chf_atn_loopbreakext_0001"};
        for (const std::string& pose : poses)
            out.emplace_back("database/animation/gameshows/poses/" + pose + ".anm",
                             animationFile(b, clip.frames, clip.keys));
    }
}

// The kit of a body: "P" lists both variants of the menu and idle loops, "N" starts from the
// second and has one menu loop.
std::vector<XmlArray> kit(const Body& b, bool positive) {
    // Only builds a path; nothing checks that the clip exists, so a misspelt name gives a kit that
    // points to no file.
    auto a = [&](const char* clip) { return animationPath(b, clip); };
    std::vector<XmlArray> slots = {
        {"Menu_Loop", positive ? std::vector<std::string>{a("Menu_Loop_01"), a("Menu_Loop_02")}
                               : std::vector<std::string>{a("Menu_Loop_02")}},
        {"Menu_Loop_Break", {a("Menu_Loop_Break")}},
        {"Idle_Loop", positive ? std::vector<std::string>{a("Idle_Loop_01"), a("Idle_Loop_02")}
                               : std::vector<std::string>{a("Idle_Loop_02"), a("Idle_Loop_01")}},
        {"Idle_Loop_Break", {a("Idle_Loop_Break")}},
    };
    // These slots carry the same names as their clips and hold one animation each, unlike the
    // loops above, whose slot name leaves out the variant number.
    for (const char* clip : {"ClapHappy_Loop", "Idle_Think_Loop", "Lose_Small", "Lose_Big", "Win_Small", "Win_Medium",
                             "Win_Big", "Pass", "GMR_IdlePress_Mute_Loop", "GMR_Idle_Press_Loop_Break",
                             "GMR_HitButton_Mute", "GMR_HitButton_Talking", "GMR_IdlePress_Talking"})
        slots.push_back({clip, {a(clip)}});
    return slots;
}

}  // namespace

std::string writeXmlArrays(const std::vector<XmlArray>& arrays) {
    // The list form the game reads these files with (gamedata::readTextArray).
    FXmlSerializer writer(static_cast<std::streambuf*>(nullptr));
    // An array without entries is still passed on under its name; writeKit depends on this for its
    // unfilled slots.
    for (const auto& [name, entries] : arrays) {
        std::vector<FString> texts;
        for (const std::string& entry : entries) texts.push_back(FString::fromUtf8(entry));
        gssaved::serializeValue(writer, name.c_str(), texts);
    }
    return writer.print();
}

const std::vector<std::string>& baseAvatarPaths() {
    // Built on the first call and kept, so the reference stays valid. The paths come from the same
    // function addBody writes with.
    static const std::vector<std::string> paths = {baseAvatarPath(k_bodies[0], 1), baseAvatarPath(k_bodies[0], 2),
                                                   baseAvatarPath(k_bodies[1], 1), baseAvatarPath(k_bodies[1], 2)};
    return paths;
}

const std::vector<std::string>& kitPaths() {
    // Each gender's four attitudes: the first two kits of each are the lively and the calm one,
    // the shy and the bold one share their motions.
    static const std::vector<std::string> paths = {"Database/animation/Kit/male/Kit_GMR_ChM_AtP0000.xml",
                                                   "Database/animation/Kit/male/Kit_GMR_ChM_AtN0000.xml",
                                                   "Database/animation/Kit/female/Kit_GMR_ChF_AtP0000.xml",
                                                   "Database/animation/Kit/female/Kit_GMR_ChF_AtN0000.xml",
                                                   "Database/animation/Kit/male/Kit_GMR_ChM_AtShy0000.xml",
                                                   "Database/animation/Kit/male/Kit_GMR_ChM_AtR0000.xml",
                                                   "Database/animation/Kit/female/Kit_GMR_ChF_AtShy0000.xml",
                                                   "Database/animation/Kit/female/Kit_GMR_ChF_AtR0000.xml"};
    // The order is a contract: kitSlots picks its kits by index. The stage files also cut "Kit_"
    // and ".xml" off these names by length, turning the first into "GMR_ChM_AtP0000", so a new
    // path must keep that form.
    return paths;
}

Files bodyFiles() {
    Files out;
    StageMaterial plain;
    // A single key at frame 0 with the value 1: constant and fully opaque.
    plain.opacity = writeTrack({0}, floatValues({1.0f}));
    out.emplace_back(materialPath(), writeMaterial(plain));
    for (const Body& b : k_bodies) addBody(out, b);
    return out;
}

namespace {

// A part's name as an icon names its cut: without a colour part ("_yel_") and without its
// material ("_mat0001").
std::string cutOf(std::string name) {
    // Searches from the end, so only the last "_mat" and what follows it goes.
    if (const std::size_t material = name.rfind("_mat"); material != std::string::npos) name.resize(material);
    const std::size_t n = name.size();
    // Drops an underscore followed by exactly three lowercase letters: "bot_skirtknee0001_pnk"
    // becomes "bot_skirtknee0001", while "bot_longpant0001" ends in digits and stays whole. The
    // length test comes first so that name[n - 4] is a valid index.
    if (n > 4 && name[n - 4] == '_' &&
        std::all_of(name.end() - 3, name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        name.resize(n - 4);
    return name;
}

}  // namespace

std::optional<std::uint32_t> partColour(const std::string& iconName) {
    for (const Body& b : k_bodies) {
        const std::string prefix = std::string(b.prefix) + "_";
        // The prefix decides the body, so a "chm_" icon is never matched against female parts,
        // even where both have a part of the same name.
        if (iconName.rfind(prefix, 0) != 0) continue;
        const std::string name = iconName.substr(prefix.size());
        // A hairstyle's icon names its colour: only the very same name is the model's.
        for (std::size_t i = 0; i < b.hairNames.size() && i < b.hair.size(); ++i)
            if (name == b.hairNames[i]) return b.hair[i];
        // An icon that names a colour of its own ("_pnk_") is the model's only when it is its name.
        const std::string cut = cutOf(name);
        // True when cutOf removed a colour. "foot_dressshoes0001_mat0001" of the male body has
        // none and matches the black pair by its cut, while "foot_dressshoes0001_brn_mat0001" has
        // one, needs an identical name and finds nothing. A name without "_mat" works too: rfind
        // gives npos and substr takes the whole.
        const bool coloured = name.substr(0, name.rfind("_mat")) != cut;
        const std::pair<const std::vector<const char*>*, const std::vector<std::uint32_t>*> categories[] = {
            {&b.topNames, &b.tops},
            {&b.bottomNames, &b.bottoms},
            {&b.shoeNames, &b.shoes},
            {&b.glassesNames, &b.glasses}};
        // The first match is returned, so of several materials of one cut the earliest in the
        // table gives the colour. The pointers avoid copying the lists.
        for (const auto& [names, colours] : categories)
            for (std::size_t i = 0; i < names->size() && i < colours->size(); ++i)
                if (coloured ? name == (*names)[i] : cutOf((*names)[i]) == cut) return (*colours)[i];
    }
    return std::nullopt;
}

std::uint32_t skinColour(bool male) { return k_bodies[male ? 0 : 1].skin; }

std::vector<std::pair<std::string, std::vector<XmlArray>>> kitSlots() {
    const std::vector<std::string>& paths = kitPaths();
    // The indices follow kitPaths(). For each body, the shy kit takes the slots of the N kit and
    // the R kit those of the P kit.
    return {{paths[0], kit(k_bodies[0], true)},  {paths[1], kit(k_bodies[0], false)},
            {paths[2], kit(k_bodies[1], true)},  {paths[3], kit(k_bodies[1], false)},
            {paths[4], kit(k_bodies[0], false)}, {paths[5], kit(k_bodies[0], true)},
            {paths[6], kit(k_bodies[1], false)}, {paths[7], kit(k_bodies[1], true)}};
}

std::string writeKit(const std::vector<XmlArray>& filled, const std::vector<std::string>& slotNames) {
    // If a slot name occurs twice in filled, the map keeps the first.
    std::map<std::string, std::vector<std::string>> byName(filled.begin(), filled.end());
    std::vector<XmlArray> arrays;
    // Indexing the map creates an empty list for a name it lacks, which is how unfilled slots are
    // written. The order is that of slotNames, and a filled slot not named there is left out.
    for (const std::string& name : slotNames) arrays.push_back({name, byName[name]});
    return writeXmlArrays(arrays);
}

}  // namespace placeholderavatars
