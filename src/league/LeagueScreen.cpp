#include "league/LeagueScreen.h"

#include <algorithm>
#include <limits>

#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"

void LeagueScreen::reflect(rut::TypeBuilder<LeagueScreen>& t) {
    t.field("board", &LeagueScreen::board)
        .field("joinHint", &LeagueScreen::joinHint)
        .method("Open", &LeagueScreen::Open)
        .method("Close", &LeagueScreen::Close);
}

int32_t LeagueScreen::cupsForLevel(int32_t level) {
    const int64_t cups = 10 + 2 * int64_t{std::max(0, level)};
    return static_cast<int32_t>(std::min<int64_t>(cups, std::numeric_limits<int32_t>::max()));
}

int32_t LeagueScreen::pendingCups() { return std::max(0, rut::Prefs::getInt(kPendingKey, 0)); }

void LeagueScreen::AddWinCups(int32_t level) {
    // Added in 64 bits so that a nearly full counter stops at the int32 maximum instead of
    // overflowing.
    const int64_t sum = static_cast<int64_t>(pendingCups()) + cupsForLevel(level);
    rut::Prefs::setInt(kPendingKey,
                       static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())));
}

void LeagueScreen::Open() { object().setActive(true); }

void LeagueScreen::Close() { object().setActive(false); }

void LeagueScreen::onEnable() { startRoutine(handOverPending()); }

void LeagueScreen::onLateFrame() {
    if (joinHint) joinHint->setActive(rut::Prefs::getInt("firstrankcalculated", 0) == 0);
}

rut::Routine LeagueScreen::handOverPending() {
    // One frame on, so the board has set itself up and the climb starts from the old place.
    co_await rut::nextFrame();
    const int32_t cups = pendingCups();
    if (!board) co_return;
    if (cups <= 0) {
        // A run that ended between the cups' hand-over and the league-up (a kill, a crash) left
        // cups enough for the next league: the check runs on every opening, not only after cups.
        if (board->leagueUpDue()) board->CheckLeagueUp();
        co_return;
    }
    rut::Prefs::setInt(kPendingKey, 0);
    rut::Log::diagnostic("LeagueScreen: " + std::to_string(cups) + " cups from won levels go to the board");
    board->SetLeaderBoard(cups);
}
