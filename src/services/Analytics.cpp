/*
 * Turns game moments into progression and ad events for the analytics SDK. Level events take their
 * name from a stored counter, and both ways of ending a level send their event before raising it,
 * so the end carries the same name as the start.
 */
#include "services/Analytics.h"

#include <cstdio>

#include "game/PrefManager.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/store/Store.h"

using rut::AnalyticsSdk;

void Analytics::reflect(rut::TypeBuilder<Analytics>&) {}
void EInitialize::reflect(rut::TypeBuilder<EInitialize>&) {}

void EInitialize::onCreate() { AnalyticsSdk::initialize(); }

// Pads to four digits and lets longer numbers grow: 7 gives "level0007", 12345 gives "level12345".
// Even the longest int fits the buffer.
std::string Analytics::progressionName() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "level%04d", PrefManager::loopCount());
    return buf;
}

void Analytics::onCreate() {
    instance = rut::Ref<Analytics>(this);
    // The stored flag holds back the log line while it is 1; onApplicationQuit puts it back to 0.
    if (rut::Prefs::getInt("GameFirstStart", 0) == 0) {
        GAMESTART_();
        rut::Prefs::setInt("GameFirstStart", 1);
    }
}

void Analytics::onApplicationQuit() { rut::Prefs::setInt("GameFirstStart", 0); }

void Analytics::GAMESTART_() { rut::Log::diagnostic("GAME FIRST START"); }

void Analytics::LevelStart(bool, bool) {
    AnalyticsSdk::progressionEvent(AnalyticsSdk::Progression::Start, progressionName());
}

void Analytics::LevelComplete() {
    AnalyticsSdk::progressionEvent(AnalyticsSdk::Progression::Complete, progressionName());
    PrefManager::setLoopCount(rut::Mathf::addSat(PrefManager::loopCount(), 1));
}

// A failed try moves the counter on too, so a retry gets a new name: failing at 7 sends
// "level0007", and the next start sends "level0008".
void Analytics::LevelFail() {
    AnalyticsSdk::progressionEvent(AnalyticsSdk::Progression::Fail, progressionName());
    PrefManager::setLoopCount(rut::Mathf::addSat(PrefManager::loopCount(), 1));
}

void Analytics::RwClicked(const std::string& nereden) {
    AnalyticsSdk::adEvent(AnalyticsSdk::AdAction::Show, AnalyticsSdk::AdType::RewardedVideo, nereden, "");
}

void Analytics::RwGained(const std::string& nereden) {
    AnalyticsSdk::adEvent(AnalyticsSdk::AdAction::RewardReceived, AnalyticsSdk::AdType::RewardedVideo,
                          nereden, "");
}

void Analytics::InterShown() {
    AnalyticsSdk::adEvent(AnalyticsSdk::AdAction::Show, AnalyticsSdk::AdType::Interstitial, "endlevel", "");
}

void Analytics::BannerShown() {
    AnalyticsSdk::adEvent(AnalyticsSdk::AdAction::Show, AnalyticsSdk::AdType::Banner, "onFail", "");
}
