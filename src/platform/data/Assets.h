#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"

namespace rut {

struct LoadError;

// The assets folder: scenes, templates, catalogues, curves, images. Asset paths are relative to
// it and may not leave it.
class Assets {
public:
    static void setRoot(const std::filesystem::path& root);
    static const std::filesystem::path& root();
    // The file for an asset path; empty with `why` set when the path leaves the folder.
    static std::filesystem::path resolve(const std::string& assetPath, std::string& why);
    static bool exists(const std::string& assetPath);
    static bool readText(const std::string& assetPath, std::string& out, std::string& why);
    // The asset paths of the files under `folder` (and its subfolders) whose names end in
    // `extension`, sorted; none when the folder is missing or leaves the assets folder.
    static std::vector<std::string> list(const std::string& folder, const std::string& extension);
    // Every asset path readText reads from now on, from any thread, is added to `into`; null
    // stops it. For measuring what a load reads.
    static void recordReads(std::vector<std::string>* into);
    // Drops cached templates and data assets (tools that rewrite files, tests).
    static void clearCache();
    // Makes asset paths under `prefix` (one or more folders, "/"-separated) read from `dir`
    // instead of the assets folder: a loaded asset bundle's files.
    static void mount(const std::string& prefix, const std::filesystem::path& dir);
    static void unmount(const std::string& prefix);

    // Reads the build list file ("scenes/build.json": a list of scene paths).
    static bool readBuildList(const std::string& assetPath, std::vector<SceneInfo>& out, std::string& why);
};

// Scene files as the engine's scene source.
class JsonSceneSource : public SceneSource {
public:
    std::shared_ptr<ParsedScene> parse(const std::string& path, std::string& error) override;
    void build(const ParsedScene& parsed, Scene& scene) override;
};

// Errors of the most recent loads (scene builds, templates, assets), newest last; every error is
// also written to the log. Tests and tools read them.
std::vector<LoadError> recentLoadErrors();
void clearRecentLoadErrors();

}  // namespace rut
