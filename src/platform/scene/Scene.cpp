/*
 * Holds a scene's objects in a list that tolerates gaps: an object remembers its own slot, so it
 * can leave without shifting the others. Departures are counted as holes, and closing them
 * renumbers the objects that remain.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/core/Assert.h"
#include "platform/scene/SceneObject.h"

namespace rut {

Scene::~Scene() = default;

std::vector<SceneObject*> Scene::rootObjects() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o && !o->transform().parent()) out.push_back(o.get());
    return out;
}

void Scene::add(std::unique_ptr<SceneObject> o) {
    o->sceneSlot_ = objects_.size();
    objects_.push_back(std::move(o));
}

std::unique_ptr<SceneObject> Scene::take(SceneObject& o) {
    RUT_ASSERT(o.sceneSlot_ < objects_.size() && objects_[o.sceneSlot_].get() == &o,
               "an object leaves the scene that holds it, from its own slot");
    if (o.sceneSlot_ >= objects_.size() || objects_[o.sceneSlot_].get() != &o) return nullptr;
    std::unique_ptr<SceneObject> out = std::move(objects_[o.sceneSlot_]);
    ++holes_;
    while (!objects_.empty() && !objects_.back()) {
        objects_.pop_back();
        --holes_;
    }
    // Squeezing walks the whole list, so it waits for more than 64 holes that also outnumber the
    // objects: 65 holes in 129 entries trigger it (130 > 129), in 130 entries they don't.
    if (holes_ > 64 && holes_ * 2 > objects_.size()) closeHoles();
    return out;
}

void Scene::closeHoles() const {
    RUT_ASSERT(static_cast<size_t>(std::count(objects_.begin(), objects_.end(), nullptr)) == holes_,
               "a scene counts the holes in its list of objects");
    std::erase(objects_, nullptr);
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->sceneSlot_ = i;
    holes_ = 0;
}

}  // namespace rut
