#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rut {

// One paid ad impression, as the attribution service takes it.
struct AdRevenueRecord {
    std::string adPlatform;  // the mediation platform's identifier at the attribution service
    std::string currency = "USD";
    double revenue = 0;
    std::string adUnitId;
    std::string networkName;
    std::string placement;
};

// The attribution SDK as the services layer uses it. Main thread only.
class AttributionSdk {
public:
    virtual ~AttributionSdk() = default;

    static AttributionSdk& current();
    static void setCurrent(std::shared_ptr<AttributionSdk> sdk);

    // The API key and secret are the publisher's credentials: kept, never written out.
    virtual void initialize(const std::string& apiKey, const std::string& secret) = 0;
    virtual bool isInitialized() const = 0;
    virtual void registerAppForAdNetworkAttribution() = 0;
    virtual void setCustomUserId(const std::string& userId) = 0;
    virtual void trackEvent(const std::string& name) = 0;
    // Attribute names and values, alternately.
    virtual void trackEvent(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& attributes) = 0;
    virtual void trackEvent(const std::map<std::string, std::string>& attributes,
                            const std::string& name) = 0;
    virtual void trackAdRevenue(const AdRevenueRecord& record) = 0;
};

// The stand-in: every call that would reach the attribution service is appended as one JSON line
// to attribution.jsonl in the data directory (kept in memory only without one).
class FileAttributionSdk : public AttributionSdk {
public:
    explicit FileAttributionSdk(std::string dataDir = "") : dir_(std::move(dataDir)) {}

    void initialize(const std::string& apiKey, const std::string& secret) override;
    bool isInitialized() const override { return initialized_; }
    void registerAppForAdNetworkAttribution() override;
    void setCustomUserId(const std::string& userId) override;
    void trackEvent(const std::string& name) override;
    void trackEvent(const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& attributes) override;
    void trackEvent(const std::map<std::string, std::string>& attributes, const std::string& name) override;
    void trackAdRevenue(const AdRevenueRecord& record) override;

    // The JSON lines written so far (tests).
    std::vector<std::string> lines() const;
    bool hasCredentials() const { return !apiKey_.empty() && !secret_.empty(); }

private:
    void append(const std::string& line);
    std::string dir_;
    bool initialized_ = false;
    std::string apiKey_, secret_, userId_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    int64_t seq_ = 0;
};

}  // namespace rut
