#pragma once
#include <string>

#include "platform/scene/Component.h"

// Keeps the showroom's car in the open part of the window: where the home screen's controls stand
// as a column at one side (its landscape layout), the camera's picture slides so the car sits in the
// middle of the rest; elsewhere it is centred.
class ShowroomFraming : public rut::Component {
    RUT_COMPONENT(ShowroomFraming)
public:
    std::string column = "MainPanel";  // the UI object whose rectangle the car keeps clear of

    void onLateFrame() override;
};
