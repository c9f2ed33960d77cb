#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "platform/store/Store.h"

// One trace line: frame, time, scene, stored values, visible UI, the player car, new log lines.
class TraceWriter {
public:
    explicit TraceWriter(rut::Store& store) : store_(store) {}
    std::string line(bool final);

private:
    rut::Store& store_;
    uint64_t lastLog_ = 0;
    bool hasLastCar_ = false;
    float lastCar_[3] = {0, 0, 0};
    double lastTime_ = 0;
};

// The trace's "services" entry: start-up status, the ad types created and whether each is loaded
// (the banner: shown), seconds until an interstitial may show, and whether a test ad covers the
// screen.
nlohmann::json servicesState();

// Where trace lines go: nowhere, standard output ("-") or a file.
struct TraceOutput {
    std::unique_ptr<std::ofstream> file;
    std::ostream* out = nullptr;
};

// Opens the trace destination of --trace; false (with a message on standard error) when the file
// cannot be written.
bool openTraceOutput(const std::string& name, TraceOutput& to);
