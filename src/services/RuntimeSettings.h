#pragma once
#include <string>
#include <vector>

namespace Pelicorn {

// The services layer's settings that are not editor data: the hosts, the three credentials and the
// application identifier. Read at start from `services.json` in the data directory, then from the
// environment, which wins:
//
//   key in services.json   environment variable              what
//   settingsHost           RUTTRACK_SETTINGS_HOST            the publisher's settings service
//   assetHost              RUTTRACK_ASSET_HOST               the asset server (remote car bundle)
//   appId                  RUTTRACK_APP_ID                   the application identifier
//   mediationSdkKey        RUTTRACK_MEDIATION_SDK_KEY        the ad mediation SDK key
//   attributionApiKey      RUTTRACK_ATTRIBUTION_API_KEY      the attribution SDK's API key
//   attributionSecret      RUTTRACK_ATTRIBUTION_SECRET       the attribution SDK's secret
//   attributionAdPlatform  RUTTRACK_ATTRIBUTION_AD_PLATFORM  the mediation platform's id there
//   caFile                 RUTTRACK_CA_FILE                  extra certificate authorities (PEM)
//
// A host is "name[:port]" (https is assumed) or a full https:// address; plain http only works to
// this machine. Nothing here may be logged, traced or written to an event file: lines name the
// keys, never the values.
struct RuntimeSettings {
    std::string settingsHost;
    std::string assetHost;
    std::string appId;
    std::string mediationSdkKey;
    std::string attributionApiKey;
    std::string attributionSecret;
    std::string attributionAdPlatform;
    std::string caFile;

    // The settings in force (empty until Load or Set).
    static const RuntimeSettings& Get();
    static void Set(RuntimeSettings s);
    // Reads services.json in `dataDir` and the environment; problems are logged by key name.
    static RuntimeSettings Load(const std::string& dataDir);

    // "https://host[:port]" for a host setting; empty when the setting is empty.
    static std::string BaseUrl(const std::string& host);
    // The names of the credentials that are not set.
    std::vector<std::string> MissingCredentials() const;
    // Every value that must never appear in output (the credentials, the hosts, the app id).
    std::vector<std::string> Secrets() const;
};

}  // namespace Pelicorn
