#pragma once
#include <memory>
#include <string>

#include "platform/data/Sprite.h"
#include "platform/scene/Component.h"
#include "services/AdSettings.h"
#include "services/TallowinTypes.h"

namespace Pelicorn {

// The services layer's settings asset: one must exist among the resources, by default
// resources/TallowinSettings.json under the assets folder. Read-only at run time except for the
// ad unit ids that the settings service replaces and the log level.
struct TallowinSettings {
    RUT_RECORD(TallowinSettings)

    bool initializeOnLaunch = true;
    float initializationDelay = 1.5f;
    LogLevel logLevel = LogLevel::Warning;
    bool isTestMode = false;
    Pelicorn::AdSettings adSettings;
    std::string gameKey;
    rut::Sprite companyLogo;
    std::string gameSceneName;

    // Looked up on first use: resources/TallowinSettings.json, else every settings asset under
    // resources/. Exactly one must be found, else an error and null (looked up again next time).
    static TallowinSettings* Instance();
    // The instance if the lookup already found it; never looks up (the logger uses it).
    static TallowinSettings* Peek();
    static Pelicorn::AdSettings* AdSettings();
    static LogLevel GetLogLevel();
    static void SetLogLevel(LogLevel logLevel);

    // Replaces the instance (tests); null makes the next use look up again.
    static void SetInstance(std::shared_ptr<TallowinSettings> settings);
    // Reads one settings file; null with the reasons logged when it is not a settings asset.
    static std::shared_ptr<TallowinSettings> LoadFile(const std::string& assetPath);
};

}  // namespace Pelicorn
