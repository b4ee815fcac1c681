// The drawable objects of the 3D stage (models and the scene): initialised on their first
// update, updated and drawn once per frame on the drawing thread.
#pragma once

class AGRenderable {
public:
    virtual void init() = 0;
    virtual void update() = 0;
    virtual void draw() = 0;
    virtual void free() = 0;
    virtual ~AGRenderable() = default;
};
