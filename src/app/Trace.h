#pragma once
#include <cstdint>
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
