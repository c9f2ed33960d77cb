#pragma once
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace rut {

// The device's shared preferences that hold the consent framework's values, read afresh on every
// access. Main thread or the mediation SDK's reporting thread.
class ConsentValues {
public:
    virtual ~ConsentValues() = default;

    static ConsentValues& current();
    static void setCurrent(std::shared_ptr<ConsentValues> values);

    virtual int getInt(const std::string& key, int fallback) = 0;
    virtual std::string getString(const std::string& key, const std::string& fallback) = 0;
};

// The stand-in reads consent.json in the data directory, an object such as
//   {"IABTCF_gdprApplies": 1, "IABTCF_TCString": "CPXxRfAPXxRfAAfKABENB-CgAAAAAAAAAAYgAAAAAAAA"}
// A missing or malformed file gives the defaults, with one log line (naming the file and the
// reason) until that changes.
class FileConsentValues : public ConsentValues {
public:
    explicit FileConsentValues(std::string dataDir = "") : dir_(std::move(dataDir)) {}
    int getInt(const std::string& key, int fallback) override;
    std::string getString(const std::string& key, const std::string& fallback) override;

private:
    bool read(const std::string& key, nlohmann::json& value);
    std::string dir_;
    std::string lastNote_;
};

}  // namespace rut
