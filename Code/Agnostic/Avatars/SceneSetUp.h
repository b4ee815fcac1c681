// The set-up steps the game's scene views share (the main menu's avatar view, the show's stage):
// the scene view's own build step, a new scene and the view's camera slots, then the background
// read from its scene file, attached and shown.
//
// Threads: the drawing thread, inside the view's createRenderObject; the 3D changes go through
// the stage's owner-thread twins.
#pragma once

#include <cstdint>

class SceneView;

// The scene view's build step, a new scene and `cameras` empty camera slots without end callbacks.
void beginSceneSetUp(SceneView& view, std::int32_t cameras);
// Reads the background from `scenePath` (and, with `withEvents`, its events), attaches it to the
// view's scene and shows its models.
void attachSceneBackground(SceneView& view, const char* scenePath, bool withEvents = false);
