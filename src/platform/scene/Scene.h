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
    const std::vector<std::unique_ptr<SceneObject>>& objects() const {
        if (holes_) closeHoles();
        return objects_;
    }
    size_t objectCount() const { return objects_.size() - holes_; }

private:
    friend class SceneObject;
    friend class Engine;

    std::string name_;
    std::string path_;
    int buildIndex_;
    // An object that leaves (freed, or moved to another scene) leaves a hole, closed once holes
    // are half the list or on the next look at the list: removing one is constant time.
    void add(std::unique_ptr<SceneObject> o);
    std::unique_ptr<SceneObject> take(SceneObject& o);
    void closeHoles() const;

    bool loaded_ = true;
    mutable std::vector<std::unique_ptr<SceneObject>> objects_;  // nulls where objects left
    mutable size_t holes_ = 0;
};

}  // namespace rut
