#pragma once
// Shared pieces of the scene tests: a fresh engine per test, a log catcher, and a component that
// writes every hook it receives into a journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace rut::test {

// Collects log lines while it lives.
class LogCatcher {
public:
    LogCatcher() {
        id_ = Log::addListener([this](const LogLine& l) { lines.push_back(l); });
    }
    ~LogCatcher() { Log::removeListener(id_); }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    std::vector<LogLine> lines;

    // Error lines holding every one of the given fragments.
    size_t errorsWith(std::initializer_list<std::string> parts) const {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) {
            if (l.level != LogLevel::Error) return false;
            for (auto& p : parts)
                if (l.text.find(p) == std::string::npos) return false;
            return true;
        }));
    }
    size_t errorCount() const {
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [](const LogLine& l) { return l.level == LogLevel::Error; }));
    }
    std::string dump() const {
        std::string s;
        for (auto& l : lines) s += std::string(Log::levelName(l.level)) + ": " + l.text + "\n";
        return s;
    }

private:
    int id_ = 0;
};

using Journal = std::vector<std::string>;

// Records "tag:hook" for each hook. Frame hooks are recorded only when `frames` is set, so the
// journal of a test that runs many frames stays readable.
class Probe : public Component {
public:
    Probe(Journal& j, std::string t, bool recordFrames = true)
        : journal(&j), tag(std::move(t)), frames(recordFrames) {}

    Journal* journal;
    std::string tag;
    bool frames;
    int frameCalls = 0;
    int physicsCalls = 0;
    int lateCalls = 0;
    std::function<void(Probe&)> onFrameDo;  // extra behaviour for a test

    const char* typeName() const override { return "Probe"; }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onFrame() override {
        ++frameCalls;
        if (frames) note("frame");
        if (onFrameDo) onFrameDo(*this);
    }
    void onPhysicsStep() override {
        ++physicsCalls;
        if (frames) note("physics");
    }
    void onLateFrame() override {
        ++lateCalls;
        if (frames) note("late");
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* hook) { journal->push_back(tag + ":" + hook); }
};

// A fresh engine for each test, with the log kept off the terminal.
class EngineTest : public testing::Test {
protected:
    EngineTest() { Log::setEcho(false); }
    ~EngineTest() override { Log::setEcho(true); }

    static constexpr double kFrame = 1.0 / 60.0;
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    Journal take() { return std::exchange(journal, {}); }

    // The engine goes first: its teardown still runs hooks that write to the journal.
    Journal journal;
    LogCatcher log;
    Engine engine;
};

}  // namespace rut::test
