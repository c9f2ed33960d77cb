#pragma once
#include <memory>
#include <string>
#include <vector>

namespace rut {

class SceneObject;

// A loaded scene: it owns its objects. Loading another scene in single mode destroys them, except
// those moved to the engine's survivor scene.
class Scene {
public:
    Scene(std::string name, std::string path, int buildIndex)
        : name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }

    std::vector<SceneObject*> rootObjects() const;
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }

private:
    friend class SceneObject;
    friend class Engine;

    std::string name_;
    std::string path_;
    int buildIndex_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<SceneObject>> objects_;
};

}  // namespace rut
