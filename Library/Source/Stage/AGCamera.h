// Cameras (".cam", kind 6, never cached): the view the stage is seen through.
#pragma once

#include "Stage/AGMatrix.h"
#include "Stage/AGResource.h"

class AGCamera : public AGResource {
public:
    // The look-at of the current eye and target; models multiply it into their world matrix.
    AGMatrix m_view;
};
