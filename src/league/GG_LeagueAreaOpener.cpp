/*
 * Keeps a one-way unlock flag in the preferences, under the component's own id, and checks the
 * player's league against it whenever the component is enabled.
 */
#include "league/GG_LeagueAreaOpener.h"

#include "game/PrefManager.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"
#include "ui/UIManager.h"

void GG_LeagueAreaOpener::reflect(rut::TypeBuilder<GG_LeagueAreaOpener>& t) {
    t.field("id", &GG_LeagueAreaOpener::id)
        .field("requiredLeagueIndex", &GG_LeagueAreaOpener::requiredLeagueIndex)
        .field("openedLevel", &GG_LeagueAreaOpener::openedLevel);
}

bool GG_LeagueAreaOpener::isOpened() const { return rut::Prefs::getInt(id, 0) == 1; }

void GG_LeagueAreaOpener::setisOpened(bool) { rut::Prefs::setInt(id, 1); }

void GG_LeagueAreaOpener::onEnable() {
    if (PrefManager::MyLeague() >= requiredLeagueIndex) setisOpened(true);
    // Tests the stored flag, not the league, so an area opened earlier still notifies the UI after
    // the league index has dropped.
    if (isOpened())
        if (UIManager* ui = UIManager::Instance.get()) ui->AfterLeaderBoard();
}
