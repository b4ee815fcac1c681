// The figures a scene animates each frame. The scene only updates them, in its avatar list's
// order; the figure's own operations (skin, parts, animation slots) live in its subclass.
// Drawing thread.
#pragma once

class AGAvatar {
public:
    virtual ~AGAvatar() = default;
    virtual void update() = 0;
};
