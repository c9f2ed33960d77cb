#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/Component.h"

// Unlocks a screen area for good once the player's league reaches `requiredLeagueIndex`.
class GG_LeagueAreaOpener : public rut::Component {
    RUT_COMPONENT(GG_LeagueAreaOpener)
public:
    std::string id;
    int32_t requiredLeagueIndex = 0;
    int32_t openedLevel = 0;

    bool isOpened() const;
    // Any value opens the area: an area is never closed again.
    void setisOpened(bool);

    void onEnable() override;
};
