/*
 * Keeps one process-wide log state behind a single mutex: a numbered history, the echo settings
 * and the listeners. A write numbers the line, stores it, echoes it if its level is high enough,
 * and hands it to the listeners once the lock is released. Readers catch up by passing the last
 * number they saw.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace rut {
namespace {
struct LogState {
    std::mutex mutex;
    std::deque<LogLine> history;
    uint64_t seq = 0;
    bool echo = true;
    LogLevel echoLevel = LogLevel::Warning;
    std::vector<std::pair<int, std::function<void(const LogLine&)>>> listeners;
    int nextListener = 0;
};
LogState& state() {
    static LogState s;
    return s;
}
// Once full, each new line pushes out the oldest, so a reader that polls too rarely misses lines.
constexpr size_t kHistoryLimit = 20000;
}  // namespace

const char* Log::levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Diagnostic:
            return "diagnostic";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::write(LogLevel level, const std::string& text) {
    auto& s = state();
    std::vector<std::function<void(const LogLine&)>> listeners;
    LogLine line;
    {
        std::lock_guard lock(s.mutex);
        line = LogLine{++s.seq, level, text};
        s.history.push_back(line);
        if (s.history.size() > kHistoryLimit) s.history.pop_front();
        if (s.echo && level >= s.echoLevel) std::fprintf(stderr, "[%s] %s\n", levelName(level), text.c_str());
        for (auto& l : s.listeners) listeners.push_back(l.second);
    }
    // Runs on a copy with the mutex free, so a listener may call removeListener without
    // deadlocking. One removed meanwhile can still get this line.
    for (auto& fn : listeners) fn(line);
}

std::vector<LogLine> Log::since(uint64_t afterSeq) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<LogLine> out;
    // Numbers rise through the history, so the walk from the newest end can stop at the first old
    // line.
    for (auto it = s.history.rbegin(); it != s.history.rend() && it->seq > afterSeq; ++it) out.push_back(*it);
    return {out.rbegin(), out.rend()};
}

uint64_t Log::lastSeq() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.seq;
}

void Log::clearHistory() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // seq is left alone, so numbers held by readers stay valid.
    s.history.clear();
}

void Log::setEcho(bool enabled, LogLevel minLevel) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = enabled;
    s.echoLevel = minLevel;
}

int Log::addListener(std::function<void(const LogLine&)> fn) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.listeners.emplace_back(++s.nextListener, std::move(fn));
    return s.nextListener;
}

void Log::removeListener(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [id](auto& l) { return l.first == id; });
}

}  // namespace rut
