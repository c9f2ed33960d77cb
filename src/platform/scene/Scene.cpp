/*
 * Lists a scene's parentless objects, and destroys its objects where SceneObject is a complete
 * type.
 */
#include "platform/scene/Scene.h"

#include "platform/scene/SceneObject.h"

namespace rut {

Scene::~Scene() = default;

std::vector<SceneObject*> Scene::rootObjects() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->transform().parent()) out.push_back(o.get());
    return out;
}

}  // namespace rut
