/*
 * Turns a stored scene path into the name used for loading, and lists the catalogue's data fields.
 */
#include "game/LevelContainer.h"

#include "platform/data/Reflect.h"

std::string SceneReference::SceneName() const {
    // Folders are cut off first, so a dot in a folder name cannot shorten the result:
    // "a.b/Level_3.scene" gives "Level_3".
    size_t slash = m_ScenePath.find_last_of("/\\");
    std::string file = slash == std::string::npos ? m_ScenePath : m_ScenePath.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

void SceneReference::reflect(rut::TypeBuilder<SceneReference>& t) {
    t.field("m_ScenePath", &SceneReference::m_ScenePath);
}

void LevelData::reflect(rut::TypeBuilder<LevelData>& t) {
    t.field("uniqueID", &LevelData::uniqueID).field("sceneAsset", &LevelData::sceneAsset);
}

void LevelContainer::reflect(rut::TypeBuilder<LevelContainer>& t) {
    t.field("levels", &LevelContainer::levels);
}
