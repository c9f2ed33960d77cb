#pragma once
#include <string>
#include <vector>

#include "platform/scene/Component.h"

// A scene of the project, by its path; the game loads it by the file name.
struct SceneReference {
    RUT_RECORD(SceneReference)
    std::string m_ScenePath;

    const std::string& ScenePath() const { return m_ScenePath; }
    void setScenePath(const std::string& p) { m_ScenePath = p; }
    // File name without folders and extension.
    std::string SceneName() const;
};

struct LevelData {
    RUT_RECORD(LevelData)
    std::string uniqueID;
    SceneReference sceneAsset;
};

// The level catalogue: the level scenes in catalogue order.
struct LevelContainer {
    RUT_RECORD(LevelContainer)
    std::vector<LevelData> levels;
};
