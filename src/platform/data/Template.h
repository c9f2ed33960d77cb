#pragma once
#include <memory>
#include <string>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace rut {

class SceneObject;
class Transform;
struct TemplateDoc;

// An object tree kept as data, copied into a scene by instantiate().
struct Template {
    std::string path;
    std::shared_ptr<const TemplateDoc> doc;

    explicit operator bool() const { return doc != nullptr; }
};

// Reads a template file (cached). An unreadable or malformed file logs why and gives an empty one.
Template loadTemplate(const std::string& assetPath);

// Copies the template as a child of `parent` (or a root of the active scene), keeping the
// template's local placement, and runs the new objects' create and enable hooks at once. Returns
// null, with the errors logged, when the template is empty.
SceneObject* instantiate(const Template& t, Transform* parent = nullptr);
SceneObject* instantiate(const Template& t, const Vector3& position, const Quaternion& rotation,
                         Transform* parent = nullptr);

}  // namespace rut
