/*
 * Keeps one process-wide log: a numbered line goes into a bounded history, to standard error if
 * loud enough, and to the registered listeners. The functions that touch this state take the same
 * mutex, so lines get their numbers in the order they enter the history. A reader can keep the
 * last number it saw and ask for what came after it. Separate helpers turn outside text into a
 * single printable line before a caller logs it.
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
// Built on the first call, so code that logs during static initialization still finds a
// constructed state.
LogState& state() {
    static LogState s;
    return s;
}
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

namespace {
// Escapes what would end or forge a line; `quotes` also escapes the quote and the backslash.
std::string escaped(std::string_view text, size_t maxBytes, bool quotes, bool& wasCut) {
    std::string out;
    wasCut = false;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        // The limit counts escaped bytes, not input bytes, and is tested before each append. An
        // escape begun just under it is written whole, so the result can run up to three bytes
        // over.
        if (out.size() >= maxBytes) {
            // Not in the middle of a UTF-8 sequence.
            while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
            if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80)) out.pop_back();
            wasCut = true;
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            // Two hex digits, high half first: byte 0x1b becomes \x1b.
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (quotes && (c == '\'' || c == '\\')) {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
}  // namespace

std::string Log::quote(std::string_view outside, size_t maxBytes) {
    bool wasCut = false;
    std::string out = "'" + escaped(outside, maxBytes, true, wasCut) + "'";
    // The size given is that of the raw input, before escaping.
    if (wasCut) out += "... (" + std::to_string(outside.size()) + " bytes)";
    return out;
}

std::string Log::cut(std::string_view outside, size_t maxBytes) {
    bool wasCut = false;
    std::string out = escaped(outside, maxBytes, false, wasCut);
    if (wasCut) out += "...";
    return out;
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
        // Copied under the lock but called after it is released: the mutex is not recursive, so a
        // listener that logs or removes itself would otherwise deadlock.
        for (auto& l : s.listeners) listeners.push_back(l.second);
    }
    for (auto& fn : listeners) fn(line);
}

std::vector<LogLine> Log::since(uint64_t afterSeq) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<LogLine> out;
    // Numbers rise through the history, so walking back from the newest can stop at the first old
    // line. With 5, 6, 7 stored and afterSeq 5 it collects 7, 6, which the return reverses.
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
    // The counter is left alone, so numbers readers already hold stay valid.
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
