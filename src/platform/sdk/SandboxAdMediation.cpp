/*
 * Simulates an ad mediation SDK with configurable delays, failure rates and revenue. Settings come
 * from JSON through AdSandbox; loads, initialisation and failed displays are queued by schedule
 * and delivered by update, which has to be called regularly for anything queued to happen. A
 * full-screen ad goes from load to ready to showing, and update ends it once its length has
 * passed. Interstitial and rewarded units have a slot each, while one full-screen ad and one
 * banner view exist at a time.
 */
#include "platform/sdk/SandboxAdMediation.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/JsonText.h"

namespace rut {

namespace {

std::shared_ptr<AdMediation>& currentSlot() {
    static std::shared_ptr<AdMediation> s;
    return s;
}

// Indexed by the value of BannerPosition, so the order must match the enumerators: TopLeft is 0
// and BottomRight is 8.
const char* kPositions[] = {"TopLeft",     "TopCenter",  "TopRight",     "Centered",   "CenterLeft",
                            "CenterRight", "BottomLeft", "BottomCenter", "BottomRight"};

// Reads one format's numbers from `j` over `f`; false with `error` on a bad key or value.
bool readFormat(const nlohmann::json& j, AdFormatSandbox& f, const std::string& where, std::string& error,
                bool allowNested) {
    // These keys are probabilities and are capped at 1, and the times below are capped at
    // kMaxSandboxSeconds. revenue is in neither list and has no upper limit, so 1.5 is refused for
    // fillRate and accepted for revenue.
    static const char* rates[] = {"fillRate", "loadErrorRate", "displayFailRate"};
    static const char* times[] = {"latency", "latencyJitter", "length"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        // At the top level these keys belong to fromJson, which checks them itself. Inside a
        // format's own object they are refused as unknown.
        if (allowNested && (k == "interstitial" || k == "rewarded" || k == "banner" || k == "initDelay"))
            continue;
        // Points straight into f, so keys read before a bad one have already been stored. Callers
        // must drop f when this returns false, as fromJson does by returning defaults.
        double* slot = k == "latency"           ? &f.latency
                       : k == "latencyJitter"   ? &f.latencyJitter
                       : k == "fillRate"        ? &f.fillRate
                       : k == "loadErrorRate"   ? &f.loadErrorRate
                       : k == "displayFailRate" ? &f.displayFailRate
                       : k == "length"          ? &f.length
                       : k == "revenue"         ? &f.revenue
                                                : nullptr;
        if (!slot) {
            error = where + k + ": unknown key";
            return false;
        }
        if (!it->is_number()) {
            error = where + k + ": not a number";
            return false;
        }
        const double v = it->get<double>();
        const bool rate = std::find(std::begin(rates), std::end(rates), k) != std::end(rates);
        const bool time = std::find(std::begin(times), std::end(times), k) != std::end(times);
        if (v < 0 || (rate && v > 1) || (time && v > kMaxSandboxSeconds)) {
            error = where + k + ": " +
                    (rate   ? "must lie between 0 and 1"
                     : time ? "must lie between 0 and " + std::to_string(int(kMaxSandboxSeconds)) + " seconds"
                            : "must not be negative");
            return false;
        }
        *slot = v;
    }
    return true;
}

}  // namespace

const char* bannerPositionName(BannerPosition p) { return kPositions[static_cast<int>(p)]; }

std::span<const std::pair<BannerPosition, const char*>> enumNames(BannerPosition) {
    // Built once and kept for the life of the program, so the returned span stays valid. The
    // parameter's value is unused; its type picks the overload.
    static const auto names = [] {
        std::array<std::pair<BannerPosition, const char*>, std::size(kPositions)> a{};
        for (size_t i = 0; i < a.size(); ++i) a[i] = {static_cast<BannerPosition>(i), kPositions[i]};
        return a;
    }();
    return names;
}

// The match is exact, including case. On false, out keeps its former value.
bool bannerPositionFromName(const std::string& name, BannerPosition& out) {
    for (int i = 0; i < static_cast<int>(std::size(kPositions)); ++i)
        if (name == kPositions[i]) {
            out = static_cast<BannerPosition>(i);
            return true;
        }
    return false;
}

std::string AdInfo::toString() const {
    char rev[32];
    // %g gives six significant digits, so 0.012345678 prints as 0.0123457, well within the buffer.
    std::snprintf(rev, sizeof rev, "%g", revenue);
    return "AdInfo(adUnitId: " + adUnitId + ", format: " + adFormat + ", network: " + networkName +
           ", placement: " + placement + ", revenue: " + rev + ")";
}

AdMediation& AdMediation::current() { return *currentShared(); }

// Handing out the shared pointer lets a caller keep the SDK alive across a setCurrent; the plain
// reference from current() does not. After a null is set, the next call makes a new sandbox.
std::shared_ptr<AdMediation> AdMediation::currentShared() {
    auto& s = currentSlot();
    if (!s) s = std::make_shared<SandboxAdMediation>();
    return s;
}

void AdMediation::setCurrent(std::shared_ptr<AdMediation> sdk) { currentSlot() = std::move(sdk); }

AdSandbox AdSandbox::parse(const std::string& text, std::string& error) {
    nlohmann::json j;
    JsonTextError je;
    if (!parseJsonText(text, j, je)) {
        error = je.jsonPath + ": malformed JSON: " + je.reason;
        return {};
    }
    return fromJson(j, error);
}

// Any error yields complete defaults, not a half-read mix. error is written on failure and never
// cleared here, so pass in an empty string and test it afterwards.
AdSandbox AdSandbox::fromJson(const nlohmann::json& j, std::string& error) {
    AdSandbox s;
    if (!j.is_object()) {
        error = "not a JSON object";
        return {};
    }
    AdFormatSandbox all;
    if (!readFormat(j, all, "", error, true)) return {};
    // Top-level numbers are copied to the three formats before their own sections are read, so a
    // section overrides just the keys it names. {"fillRate": 0.5, "banner": {"fillRate": 1}} gives
    // 0.5 for interstitial and rewarded, and 1 for the banner.
    s.interstitial = s.rewarded = s.banner = all;
    if (j.contains("initDelay")) {
        const auto& v = j["initDelay"];
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > kMaxSandboxSeconds) {
            error =
                "initDelay: must be a number of seconds from 0 to " + std::to_string(int(kMaxSandboxSeconds));
            return {};
        }
        s.initDelay = v.get<double>();
    }
    struct Sub {
        const char* key;
        AdFormatSandbox* f;
    } subs[] = {{"interstitial", &s.interstitial}, {"rewarded", &s.rewarded}, {"banner", &s.banner}};
    for (auto& sub : subs) {
        if (!j.contains(sub.key)) continue;
        if (!j[sub.key].is_object()) {
            error = std::string(sub.key) + ": not an object";
            return {};
        }
        if (!readFormat(j[sub.key], *sub.f, std::string(sub.key) + ".", error, false)) return {};
    }
    return s;
}

AdSandbox AdSandbox::load(const std::string& path, std::string& note) {
    nlohmann::json j;
    std::string error;
    const auto read = readJsonFile(path, j, error);
    if (read == JsonFileRead::Missing) {
        note = "ad sandbox: no file at '" + path + "'; every ad fills after 1 s and runs 5 s";
        return {};
    }
    AdSandbox s = read == JsonFileRead::Read ? fromJson(j, error) : AdSandbox{};
    note = error.empty() ? "ad sandbox: read '" + path + "'"
                         : "ad sandbox: '" + path + "' is malformed (" + error + "); using the defaults";
    return s;
}

SandboxAdMediation::SandboxAdMediation(AdSandbox sandbox) : sandbox_(sandbox) {
    // Without an engine this clock stands at 0, so work scheduled with a positive delay does not
    // come due.
    clock_ = [] { return Engine::currentOrNull() ? Time::realtimeSinceStartup() : 0.0; };
}

double SandboxAdMediation::now() const { return clock_(); }

const AdFormatSandbox& SandboxAdMediation::of(Format f) const {
    return f == Format::Interstitial ? sandbox_.interstitial
           : f == Format::Rewarded   ? sandbox_.rewarded
                                     : sandbox_.banner;
}

AdInfo SandboxAdMediation::info(Format f, const std::string& unit) const {
    AdInfo i;
    i.adUnitId = unit;
    i.adFormat = f == Format::Interstitial ? "INTER" : f == Format::Rewarded ? "REWARDED" : "BANNER";
    i.networkName = "Sandbox";
    i.revenue = of(f).revenue;
    return i;
}

// Rates at or beyond 0 and 1 are settled without drawing, so fixed outcomes use up no random
// numbers. A rate of 0.3 succeeds when the drawn value is below 0.3.
bool SandboxAdMediation::draw(double rate) {
    if (rate <= 0) return false;
    if (rate >= 1) return true;
    return Random::value() < rate;
}

void SandboxAdMediation::schedule(double delay, std::function<void()> fn) {
    // The growing order number breaks ties between entries due at the same moment.
    pending_.push_back({now() + delay, ++order_, std::move(fn)});
}

void SandboxAdMediation::update() {
    // What is due now, in the order it was scheduled; what these deliveries schedule waits for
    // the next frame, so a zero latency cannot spin.
    const double t = now();
    // Due entries are moved out before any is run, because a delivery may call schedule and grow
    // pending_, which would invalidate the iterators of this loop.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= t) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // Entries (due 2.0, order 7), (2.0, 5) and (1.5, 9) run as 9, 5, 7.
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& p : due) p.deliver();

    // An ad started at 10 with length 5 ends at the first update that reads 15 or later. finished
    // is set before the reward is raised, so later updates do not grant it again while the ad
    // stays open.
    if (showing_.active && !showing_.finished && t >= showing_.startedAt + showing_.length) {
        showing_.finished = true;
        if (showing_.rewarded) {
            showing_.earned = true;
            AdInfo i = info(Format::Rewarded, showing_.adUnitId);
            rewardedReceivedReward.invoke(showing_.adUnitId, AdReward{"coins", 1}, i);
        }
        // active is tested again because a reward handler may already have closed the ad. With
        // autoClose_ off, the ad stays up until closeShowing().
        if (autoClose_ && showing_.active) finishShowing(false);
    }
}

bool SandboxAdMediation::isInitialized() const { return initialized_.load(); }

void SandboxAdMediation::initialize(const std::vector<std::string>& adUnitIds) {
    initUnits_ = adUnitIds;
    // A repeated call replaces the stored unit ids but does not schedule a second report.
    if (initRequested_) return;
    initRequested_ = true;
    schedule(sandbox_.initDelay, [this] {
        // A real SDK reports from a thread of its own. The frame waits for that thread, so the
        // report lands at the same frame in every run.
        std::thread worker([this] {
            // Set before the event, so handlers that ask isInitialized() get true.
            initialized_ = true;
            sdkInitialized.invoke();
        });
        worker.join();
    });
}

// Counts calls, including those load ignored because an ad was loading or ready; loadRequestTimes
// lists just the loads that really began.
int SandboxAdMediation::loadRequests(const std::string& adUnitId) const {
    int n = 0;
    if (auto it = inter_.find(adUnitId); it != inter_.end()) n += it->second.requests;
    if (auto it = rewarded_.find(adUnitId); it != rewarded_.end()) n += it->second.requests;
    return n;
}

std::vector<double> SandboxAdMediation::loadRequestTimes(const std::string& adUnitId) const {
    if (auto it = inter_.find(adUnitId); it != inter_.end()) return it->second.times;
    if (auto it = rewarded_.find(adUnitId); it != rewarded_.end()) return it->second.times;
    return {};
}

// One load per unit and format runs at a time. Three calls during one load give requests 3, a
// single time and a single notification.
void SandboxAdMediation::load(Format f, const std::string& unit) {
    Slot& slot = (f == Format::Interstitial ? inter_ : rewarded_)[unit];
    ++slot.requests;
    if (slot.loading || slot.ready) return;
    slot.times.push_back(now());
    slot.loading = true;
    const AdFormatSandbox& cfg = of(f);
    // With latency 1, jitter 0.5 and a drawn value of 0.4, the load takes 1.2 seconds. Zero jitter
    // draws nothing.
    const double delay = cfg.latency + (cfg.latencyJitter > 0 ? cfg.latencyJitter * Random::value() : 0.0);
    // unit is captured as a copy, since the caller's string may be gone by the time this runs.
    schedule(delay, [this, f, unit] {
        Slot& s = (f == Format::Interstitial ? inter_ : rewarded_)[unit];
        s.loading = false;
        const AdFormatSandbox& c = of(f);
        AdError err;
        bool ok = false;
        // The error rate is drawn first and the fill rate applies to what remains. With
        // loadErrorRate 0.2 and fillRate 0.5, about 20% of loads fail as network errors, 40% fill
        // and 40% report no fill.
        if (draw(c.loadErrorRate))
            err = {-1009, "NetworkError", "The sandbox failed this load"};
        else if (draw(c.fillRate))
            ok = true;
        else
            err = {204, "NoFill", "The sandbox had no ad to fill this load"};
        // loading and ready are both settled before the notification, so a handler can show the ad
        // or start a retry at once.
        s.ready = ok;
        if (f == Format::Interstitial) {
            if (ok)
                interstitialLoaded.invoke(unit, info(f, unit));
            else
                interstitialLoadFailed.invoke(unit, err);
        } else {
            if (ok)
                rewardedLoaded.invoke(unit, info(f, unit));
            else
                rewardedLoadFailed.invoke(unit, err);
        }
    });
}

void SandboxAdMediation::show(Format f, const std::string& unit) {
    auto& slots = f == Format::Interstitial ? inter_ : rewarded_;
    Slot& slot = slots[unit];
    auto& failed = f == Format::Interstitial ? interstitialDisplayFailed : rewardedDisplayFailed;
    AdError err;
    // A missing ad is reported ahead of a busy screen. When the screen is busy, the loaded ad is
    // kept for a later attempt.
    if (!slot.ready)
        err = {-24, "AdNotReady", "No ad is loaded for this unit"};
    else if (showing_.active)
        err = {-23, "FullscreenAdAlreadyShowing", "Another full-screen ad is on screen"};
    if (err.code == 0) {
        // The ad is used up before the display draw, so a failed display needs a new load too.
        // Clearing it here also lets the game load the next ad while this one is on screen.
        slot.ready = false;
        if (draw(of(f).displayFailRate)) err = {-5001, "DisplayFailed", "The sandbox failed this display"};
    }
    if (err.code != 0) {
        // Failures wait for an update, whereas a successful display is announced inside this call.
        // failed refers to an event member of this object, not to a local, so it is still there
        // when the entry runs.
        schedule(0, [this, f, unit, err, &failed] { failed.invoke(unit, err, info(f, unit)); });
        return;
    }
    // Stored before the events below, so a handler that tries to show another ad is refused as
    // already showing.
    showing_ = ShowingAd{true, f == Format::Rewarded, unit, now(), of(f).length, false, false};
    AdInfo i = info(f, unit);
    (f == Format::Interstitial ? interstitialDisplayed : rewardedDisplayed).invoke(unit, i);
    (f == Format::Interstitial ? interstitialRevenuePaid : rewardedRevenuePaid).invoke(unit, i);
}

void SandboxAdMediation::finishShowing(bool byUser) {
    (void)byUser;
    const Format f = showing_.rewarded ? Format::Rewarded : Format::Interstitial;
    // Format and unit are copied because the next line wipes showing_. The wipe comes before the
    // hidden event, so a handler can show the next ad straight away.
    const std::string unit = showing_.adUnitId;
    showing_ = ShowingAd{};
    (f == Format::Interstitial ? interstitialHidden : rewardedHidden).invoke(unit, info(f, unit));
}

double SandboxAdMediation::showingRemaining() const {
    if (!showing_.active) return 0;
    // Stays at 0 when an ad has run its length but has not been closed.
    return std::max(0.0, showing_.startedAt + showing_.length - now());
}

// Closing a rewarded ad before update has seen its full length gives no reward, since the reward
// is raised in update alone.
void SandboxAdMediation::closeShowing() {
    if (!showing_.active) return;
    finishShowing(true);
}

void SandboxAdMediation::loadInterstitial(const std::string& u) { load(Format::Interstitial, u); }
void SandboxAdMediation::loadRewarded(const std::string& u) { load(Format::Rewarded, u); }
void SandboxAdMediation::showInterstitial(const std::string& u) { show(Format::Interstitial, u); }
void SandboxAdMediation::showRewarded(const std::string& u) { show(Format::Rewarded, u); }

bool SandboxAdMediation::isInterstitialReady(const std::string& u) const {
    // Looked up with find, so asking about an unknown unit does not create a slot for it.
    auto it = inter_.find(u);
    return it != inter_.end() && it->second.ready;
}
bool SandboxAdMediation::isRewardedReady(const std::string& u) const {
    auto it = rewarded_.find(u);
    return it != rewarded_.end() && it->second.ready;
}

void SandboxAdMediation::createBanner(const std::string& unit, BannerPosition position) {
    // The generation ties a pending load to the view that asked for it. If a view is created twice
    // before loading, the entry of generation 1 finds 2 and returns, so one result is reported.
    const unsigned gen = banner_.generation + 1;
    // Re-creating the view of the same unit keeps whether it is shown.
    const bool visible = banner_.exists && banner_.adUnitId == unit && banner_.visible;
    banner_ = BannerView{true, unit, position, false, visible, gen};
    const AdFormatSandbox& cfg = of(Format::Banner);
    const double delay = cfg.latency + (cfg.latencyJitter > 0 ? cfg.latencyJitter * Random::value() : 0.0);
    schedule(delay, [this, unit, gen] {
        if (!banner_.exists || banner_.generation != gen) return;
        const AdFormatSandbox& c = of(Format::Banner);
        if (draw(c.loadErrorRate)) {
            bannerLoadFailed.invoke(unit, {-1009, "NetworkError", "The sandbox failed this load"});
        } else if (draw(c.fillRate)) {
            // Marked as loaded before the events, so handlers see the new state. Revenue is
            // reported on loading, even while the banner is hidden.
            banner_.loaded = true;
            bannerLoaded.invoke(unit, info(Format::Banner, unit));
            bannerRevenuePaid.invoke(unit, info(Format::Banner, unit));
        } else {
            bannerLoadFailed.invoke(unit, {204, "NoFill", "The sandbox had no ad to fill this load"});
        }
    });
}

void SandboxAdMediation::showBanner(const std::string& unit) {
    // May come before the load finishes; the wish is kept and the banner appears once loaded.
    // Calls for a unit other than the current view's do nothing.
    if (banner_.exists && banner_.adUnitId == unit) banner_.visible = true;
}
void SandboxAdMediation::hideBanner(const std::string& unit) {
    if (banner_.exists && banner_.adUnitId == unit) banner_.visible = false;
}
void SandboxAdMediation::destroyBanner(const std::string& unit) {
    // The generation survives, so a view created later gets a new number and a load left over from
    // this one cannot be taken for its own.
    if (banner_.exists && banner_.adUnitId == unit)
        banner_ = BannerView{false, "", banner_.position, false, false, banner_.generation};
}

bool SandboxAdMediation::bannerVisible() const { return banner_.exists && banner_.loaded && banner_.visible; }

}  // namespace rut
