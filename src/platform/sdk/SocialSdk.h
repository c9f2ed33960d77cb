#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rut {

// The social SDK as the services layer uses it, with its ad network's data-processing call.
// Main thread only. The stand-in initialises at once (or fails, when told to) and only logs.
class SocialSdk {
public:
    virtual ~SocialSdk() = default;

    static SocialSdk& current();
    static void setCurrent(std::shared_ptr<SocialSdk> sdk);

    virtual bool isInitialized() const = 0;
    // `done` runs once, with whether initialisation succeeded.
    virtual void initialize(std::function<void(bool)> done) = 0;
    virtual void activateApp() = 0;
    virtual void setDataProcessingOptions(const std::vector<std::string>& options, int country,
                                          int state) = 0;
};

class SandboxSocialSdk : public SocialSdk {
public:
    explicit SandboxSocialSdk(bool failInitialization = false) : fail_(failInitialization) {}

    bool isInitialized() const override { return initialized_; }
    void initialize(std::function<void(bool)> done) override;
    void activateApp() override;
    void setDataProcessingOptions(const std::vector<std::string>& options, int country, int state) override;

    int activations() const { return activations_; }
    const std::vector<std::string>& dataProcessingOptions() const { return options_; }
    int country() const { return country_; }
    int state() const { return state_; }

private:
    bool fail_;
    bool initialized_ = false;
    int activations_ = 0;
    std::vector<std::string> options_;
    int country_ = -1, state_ = -1;
};

}  // namespace rut
