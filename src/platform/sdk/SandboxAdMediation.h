#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/sdk/AdMediation.h"

namespace rut {

// How the stand-in behaves for one ad format.
struct AdFormatSandbox {
    double latency = 1.0;        // seconds from a load request to its answer
    double latencyJitter = 0;    // up to this much more, drawn from the game's random source
    double fillRate = 1.0;       // share of loads that fill
    double loadErrorRate = 0;    // share of loads that fail outright (checked before the fill)
    double displayFailRate = 0;  // share of shows that fail to display
    double length = 5.0;         // seconds a full-screen test ad runs
    double revenue = 0.001;      // paid per impression, in USD
};

// Latencies, lengths and the start-up delay go up to a day: the test ad's countdown shows its
// seconds as an int, which a time of 1e300 s would overflow.
constexpr double kMaxSandboxSeconds = 86400;

// The sandbox file (ads_sandbox.json in the data directory): top-level keys set every format,
// the objects "interstitial", "rewarded" and "banner" override them per format.
//   {"initDelay": 0.5, "latency": 1, "fillRate": 0.5, "rewarded": {"length": 8}}
struct AdSandbox {
    double initDelay = 0.5;  // seconds until the SDK reports that it is initialised
    AdFormatSandbox interstitial, rewarded, banner;

    // Reads a sandbox file. A missing or malformed file gives the defaults and, in `note`, the
    // one line to log about it.
    static AdSandbox load(const std::string& path, std::string& note);
    static AdSandbox parse(const std::string& text, std::string& error);
    static AdSandbox fromJson(const nlohmann::json& j, std::string& error);
};

// A full-screen test ad on screen.
struct ShowingAd {
    bool active = false;
    bool rewarded = false;  // else an interstitial
    std::string adUnitId;
    double startedAt = 0;
    double length = 0;
    bool earned = false;    // a rewarded ad ran its length
    bool finished = false;  // ran its length (the close button now only closes)
};

// The mediation SDK stand-in. Loads answer after the sandbox's latency with its fill rate and
// failures, on the engine's real-time clock (virtual in headless runs) and the game's seeded
// random source, so a headless run repeats exactly. Initialisation is reported on a worker thread;
// everything else is delivered on the main thread by update(), which the frame calls (AdSdkSystem).
//
// A shown ad is a ShowingAd that the app draws full-screen with a countdown and a close button.
// Closed early, a rewarded ad earns nothing. With auto-close (headless) the ad closes by itself
// once it has run its length; in a window it waits for the close button.
class SandboxAdMediation : public AdMediation {
public:
    explicit SandboxAdMediation(AdSandbox sandbox = {});

    // The clock, seconds; the engine's real time unless a test sets another.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void setAutoClose(bool on) { autoClose_ = on; }
    const AdSandbox& sandbox() const { return sandbox_; }

    // Delivers what has come due. Main thread, once a frame.
    void update();

    const ShowingAd& showing() const { return showing_; }
    double showingRemaining() const;
    // The close button: ends the test ad now; a rewarded ad closed before its end earns nothing.
    void closeShowing();
    // Whether the banner strip is on screen: created, loaded and shown.
    bool bannerVisible() const;
    BannerPosition bannerPosition() const { return banner_.position; }

    // What the SDK was told, for tests and tools.
    const std::string& sdkKey() const { return sdkKey_; }
    const std::vector<std::string>& initializedWith() const { return initUnits_; }
    bool hasUserConsent() const { return consent_; }
    bool doNotSell() const { return doNotSell_; }
    bool ageRestricted() const { return ageRestricted_; }
    const std::string& userId() const { return userId_; }
    int loadRequests(const std::string& adUnitId) const;
    // When each load of a full-screen unit was asked for, on the clock.
    std::vector<double> loadRequestTimes(const std::string& adUnitId) const;
    // Changes the behaviour from now on (tests).
    void setSandbox(const AdSandbox& s) { sandbox_ = s; }

    bool isInitialized() const override;
    void setSdkKey(const std::string& key) override { sdkKey_ = key; }
    void initialize(const std::vector<std::string>& adUnitIds) override;
    void setHasUserConsent(bool c) override { consent_ = c; }
    void setDoNotSell(bool d) override { doNotSell_ = d; }
    void setIsAgeRestrictedUser(bool r) override { ageRestricted_ = r; }
    void setUserId(const std::string& id) override { userId_ = id; }
    void loadInterstitial(const std::string& adUnitId) override;
    bool isInterstitialReady(const std::string& adUnitId) const override;
    void showInterstitial(const std::string& adUnitId) override;
    void loadRewarded(const std::string& adUnitId) override;
    bool isRewardedReady(const std::string& adUnitId) const override;
    void showRewarded(const std::string& adUnitId) override;
    void createBanner(const std::string& adUnitId, BannerPosition position) override;
    void showBanner(const std::string& adUnitId) override;
    void hideBanner(const std::string& adUnitId) override;
    void destroyBanner(const std::string& adUnitId) override;

private:
    enum class Format { Interstitial, Rewarded, Banner };
    struct Slot {
        bool loading = false;
        bool ready = false;
        int requests = 0;
        std::vector<double> times;
    };
    struct BannerView {
        bool exists = false;
        std::string adUnitId;
        BannerPosition position = BannerPosition::BottomCenter;
        bool loaded = false;
        bool visible = false;
        unsigned generation = 0;
    };
    struct Pending {
        double due;
        unsigned long long order;
        std::function<void()> deliver;
    };

    double now() const;
    const AdFormatSandbox& of(Format f) const;
    AdInfo info(Format f, const std::string& unit) const;
    void schedule(double delay, std::function<void()> fn);
    void load(Format f, const std::string& unit);
    void show(Format f, const std::string& unit);
    void finishShowing(bool byUser);
    bool draw(double rate);  // true with probability `rate`; no draw at 0 or 1

    AdSandbox sandbox_;
    std::function<double()> clock_;
    bool autoClose_ = false;
    std::atomic<bool> initialized_{false};
    bool initRequested_ = false;
    std::string sdkKey_, userId_;
    std::vector<std::string> initUnits_;
    bool consent_ = false, doNotSell_ = false, ageRestricted_ = false;
    std::map<std::string, Slot> inter_, rewarded_;
    BannerView banner_;
    ShowingAd showing_;
    std::vector<Pending> pending_;
    unsigned long long order_ = 0;
};

// Runs the installed sandbox stand-in's update() after each frame's routines.
class AdSdkSystem : public EngineSystem {
public:
    explicit AdSdkSystem(std::shared_ptr<SandboxAdMediation> sdk) : sdk_(std::move(sdk)) {}
    void afterRoutines(float) override {
        if (sdk_) sdk_->update();
    }

private:
    std::shared_ptr<SandboxAdMediation> sdk_;
};

}  // namespace rut
