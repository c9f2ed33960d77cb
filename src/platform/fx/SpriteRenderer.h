#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/data/Sprite.h"
#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"

namespace rut {

// An image in the world: a quad of `size` on the object's x/y plane (facing its back, so a camera
// looking down +z sees its front), or turned to the camera.
class SpriteRenderer : public Component {
    RUT_COMPONENT(SpriteRenderer)
public:
    Sprite sprite;
    Color color = Color::white();
    Vector2 size{1, 1};
    bool faceCamera = false;

    const Color& getColor() const { return color; }
    void setColor(const Color& c) { color = c; }
};

// Text in the world, with the UI's markup. characterSize is the em height in world units.
class TextMesh : public Component {
    RUT_COMPONENT(TextMesh)
public:
    std::string text;
    float characterSize = 1;
    Color color = Color::white();
    TextAlign alignment = TextAlign::Center;
    bool faceCamera = true;

    const Color& getColor() const { return color; }
    void setColor(const Color& c) { color = c; }
    void setText(const std::string& t) { text = t; }
};

}  // namespace rut
