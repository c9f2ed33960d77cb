#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

namespace rut {

// How a surface looks. Every field may change at run time: the game tweens tints and scrolls
// texture offsets, and the renderer reads them each frame.
struct Material {
    RUT_RECORD(Material)
    Color color = Color::white();
    Color tint = Color::white();  // multiplies colour: flashes and fades without losing the base
    std::string texture;          // an image under the assets folder; empty for none
    Vector2 textureScale{1, 1};
    Vector2 textureOffset;
    bool unlit = false;
    bool transparent = false;  // alpha-blended, drawn after the opaque world
    float ripple = 0;          // water: moving ripples of light over the surface, 0 to 1

    Color finalColor() const { return color * tint; }
};

enum class PrimitiveType { None, Box, Sphere, Cylinder, Capsule, Plane };
std::span<const std::pair<PrimitiveType, const char*>> enumNames(PrimitiveType);

// Draws a built-in shape or a glTF model at the object's transform. The shapes are one unit across,
// matching the colliders' defaults: a box of 1, a sphere of diameter 1, a cylinder and a capsule
// of diameter 1 and height 2 (along y), a plane of 1 by 1 facing up.
class MeshRenderer : public Component {
    RUT_COMPONENT(MeshRenderer)
public:
    PrimitiveType primitive = PrimitiveType::Box;
    std::string model;  // a .gltf or .glb file under the assets folder; replaces the primitive
    Material material;

    const Color& getColor() const { return material.color; }
    void setColor(const Color& c) { material.color = c; }
    void setTextureOffset(const Vector2& o) { material.textureOffset = o; }
};

// A flat strip through a list of points (the object's local space), `width` across, lying on the
// ground's up. The texture runs along the strip, one repeat every `textureLength` units.
class RoadRenderer : public Component {
    RUT_COMPONENT(RoadRenderer)
public:
    std::vector<Vector3> points;
    float width = 6;
    float textureLength = 6;
    float lift = 0.02f;  // above the points, so it does not flicker against the ground under it
    Material material;

    const Color& getColor() const { return material.color; }
    void setColor(const Color& c) { material.color = c; }
};

// A heightfield laid out as TerrainCollider lays its own: columns x rows heights (row by row, x
// fastest) spread over size.x by size.y (z) from the object's origin, times heightScale.
class TerrainRenderer : public Component {
    RUT_COMPONENT(TerrainRenderer)
public:
    std::vector<float> heights;
    int32_t columns = 0;
    int32_t rows = 0;
    Vector2 size{1, 1};
    float heightScale = 1;
    Vector2 textureRepeat{1, 1};  // across the whole terrain
    Material material;

    bool valid() const {
        return columns >= 2 && rows >= 2 &&
               heights.size() == static_cast<size_t>(columns) * static_cast<size_t>(rows);
    }
    // The surface height at a local x/z, or 0 outside.
    float heightAt(float localX, float localZ) const;
};

// A soft dark disc on the ground under the object, fading as the object rises.
class BlobShadow : public Component {
    RUT_COMPONENT(BlobShadow)
public:
    float size = 2;  // diameter on the ground
    float opacity = 0.45f;
    float maxHeight = 8;  // gone at this height above the ground
};

}  // namespace rut
