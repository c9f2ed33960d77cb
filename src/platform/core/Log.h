#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rut {

enum class LogLevel { Diagnostic, Warning, Error };

struct LogLine {
    uint64_t seq = 0;
    LogLevel level = LogLevel::Diagnostic;
    std::string text;
};

// The engine's log. Every line is kept in a bounded history so automation can read what was written
// since it last looked; lines at or above the echo level also go to standard error.
class Log {
public:
    static void diagnostic(const std::string& text) { write(LogLevel::Diagnostic, text); }
    static void warning(const std::string& text) { write(LogLevel::Warning, text); }
    static void error(const std::string& text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, const std::string& text);

    // Lines with a sequence number above `afterSeq`, oldest first.
    static std::vector<LogLine> since(uint64_t afterSeq);
    static uint64_t lastSeq();
    static void clearHistory();

    static void setEcho(bool enabled, LogLevel minLevel = LogLevel::Warning);
    // Extra listeners (tests). Returns an id for removeListener.
    static int addListener(std::function<void(const LogLine&)> fn);
    static void removeListener(int id);

    static const char* levelName(LogLevel level);

    // Text from outside (a link, a server's answer, a file's content) as a log or trace shows it:
    // in single quotes, control characters, quotes and backslashes escaped, cut after `maxBytes`
    // with the full length said.
    static constexpr size_t kQuoteBytes = 200;
    static std::string quote(std::string_view outside, size_t maxBytes = kQuoteBytes);
    // The same without the quotes and the length note: for a trace field.
    static std::string cut(std::string_view outside, size_t maxBytes = kQuoteBytes);
};

}  // namespace rut
