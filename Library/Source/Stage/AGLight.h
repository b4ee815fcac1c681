// Lights (kind 7, cached): a 180-byte record put on the device as light 0.
#pragma once

#include "Stage/AGResource.h"

class AGLight : public AGResource {
public:
    // Run by each model lit with the light at its update.
    virtual void update() {}
    // Sets device light 0, lighting and the ambient level.
    virtual void apply() = 0;
};
