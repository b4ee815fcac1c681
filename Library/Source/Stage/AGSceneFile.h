// The stage background's files, read and checked before any resource is asked for.
//
// ".scn" (little-endian, zero-terminated strings, no magic): u32 model count and the model
// names; the event track; f32 frame count; f32 frames per second; u32 u and u strings (not
// used); u32 v and v pairs of strings (not used); u32 skin count s, u32 model-animation count a,
// u32 w; s records {model, skin, skin animation}; a records {model, model animation}; w strings
// (not used); u32 light count and the light names.
// ".tev": the event track, f32 frame count, f32 frames per second; anything after is not read.
//
// Any thread (pure data).
#pragma once

#include "Stage/AGTrackEvent.h"

#include <string>
#include <vector>

class AGMemBuffer;

struct AGSceneFile {
    struct Skin {
        std::string model;
        std::string skin;
        std::string animation;
    };
    struct Animation {
        std::string model;
        std::string animation;
    };

    // Reads the whole scene. Raises the format error naming the file for a short file, a frame
    // count or rate that is not a number (a rate of 0 or less included), or a skin or animation
    // record whose model is not among the scene's models.
    void read(AGMemBuffer& buffer);

    std::vector<std::string> models;
    AGTrackEvent events;
    float frames = 1;
    float fps = 30;
    std::vector<Skin> skins;
    std::vector<Animation> animations;
    std::vector<std::string> lights;
};

struct AGEventFile {
    // Raises the format error naming the file as the scene file does.
    void read(AGMemBuffer& buffer);

    AGTrackEvent events;
    float frames = 1;
    float fps = 30;
};
