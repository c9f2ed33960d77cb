#pragma once
#include <cstdint>

#include "league/GG_Leaderboard.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

// The home screen's league panel. Won levels leave cups waiting in the store; opening the panel
// hands them to the board in one rank-up, so the player watches the row climb.
class LeagueScreen : public rut::Component {
    RUT_COMPONENT(LeagueScreen)
public:
    rut::Ref<GG_Leaderboard> board;
    // Shown while the player has no place on the board yet.
    rut::Ref<rut::SceneObject> joinHint;

    static constexpr const char* kPendingKey = "leaguecupspending";
    // Cups a won level earns: 10 + 2 x the level number.
    static int32_t cupsForLevel(int32_t level);
    static int32_t pendingCups();
    static void AddWinCups(int32_t level);

    void Open();
    void Close();

    void onEnable() override;
    void onLateFrame() override;

private:
    rut::Routine handOverPending();
};
