#include "services/TallowinLogger.h"

#include "platform/core/Log.h"
#include "services/TallowinSettings.h"

namespace Pelicorn {

namespace {
// While no settings instance exists the logger must not look one up (the lookup itself logs):
// it writes at the new asset's level then.
bool enabled(LogLevel level) {
    const TallowinSettings* s = TallowinSettings::Peek();
    const LogLevel limit = s ? s->logLevel : LogLevel::Warning;
    return static_cast<int>(limit) >= static_cast<int>(level);
}
}  // namespace

void TallowinLogger::Error(const std::string& m) {
    if (enabled(LogLevel::Error)) rut::Log::error("[TALLOWIN][ERROR] " + m);
}
void TallowinLogger::Warn(const std::string& m) {
    if (enabled(LogLevel::Warning)) rut::Log::warning("[TALLOWIN][WARN] " + m);
}
void TallowinLogger::Info(const std::string& m) {
    if (enabled(LogLevel::Info)) rut::Log::diagnostic("[TALLOWIN][INFO] " + m);
}
void TallowinLogger::Debug(const std::string& m) {
    if (enabled(LogLevel::Debug)) rut::Log::diagnostic("[TALLOWIN][DEBUG] " + m);
}

}  // namespace Pelicorn
