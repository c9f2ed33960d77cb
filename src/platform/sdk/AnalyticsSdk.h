#pragma once
#include <string>

namespace rut {

// Stand-in for the outside analytics SDK: events are appended as JSON Lines to analytics.jsonl in
// the data directory. Nothing is sent anywhere.
class AnalyticsSdk {
public:
    enum class Progression { Start, Complete, Fail };
    enum class AdAction { Show, RewardReceived };
    enum class AdType { RewardedVideo, Interstitial, Banner };

    // Where events go; an empty directory keeps them in memory only (tests read lastEvent()).
    static void setDataDir(const std::string& dir);
    static void initialize();
    static bool isInitialized();
    static void progressionEvent(Progression status, const std::string& name);
    static void adEvent(AdAction action, AdType type, const std::string& adSdkName,
                        const std::string& placement);
    static int eventCount();
    static std::string lastEvent();  // the last JSON line written
    static void reset();
};

}  // namespace rut
