#pragma once
#include <string>

namespace Pelicorn {

// The services layer's log: each line goes out only when the settings' log level reaches its own
// (Error 1, Warning 2, Info 3, Debug 4), prefixed "[TALLOWIN]" and the level's tag. Errors go to
// the engine's error log, warnings to its warning log, info and debug lines to its plain log.
// Callable from any thread. Never hand it a credential.
class TallowinLogger {
public:
    static void Error(const std::string& message);
    static void Warn(const std::string& message);
    static void Info(const std::string& message);
    static void Debug(const std::string& message);
};

}  // namespace Pelicorn
