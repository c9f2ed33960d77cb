/*
 * Binds the data fields of the material and of the mesh, road, terrain and blob shadow components
 * to names through reflection, and samples terrain height. The reflect functions only pair strings
 * with members, so a renamed string changes the key a data file must use. The one calculation is
 * heightAt, which reads the same heights, columns, rows and size that reflection exposes.
 */
#include "platform/fx/MeshRenderer.h"

#include <algorithm>

#include "platform/data/Reflect.h"

namespace rut {

void Material::reflect(TypeBuilder<Material>& t) {
    t.field("color", &Material::color)
        .field("tint", &Material::tint)
        .field("texture", &Material::texture)
        .field("textureScale", &Material::textureScale)
        .field("textureOffset", &Material::textureOffset)
        .field("unlit", &Material::unlit)
        .field("transparent", &Material::transparent)
        .field("ripple", &Material::ripple);
}

static const std::pair<PrimitiveType, const char*> kPrimitives[] = {
    {PrimitiveType::None, "none"},       {PrimitiveType::Box, "box"},
    {PrimitiveType::Sphere, "sphere"},   {PrimitiveType::Cylinder, "cylinder"},
    {PrimitiveType::Capsule, "capsule"}, {PrimitiveType::Plane, "plane"}};
// The argument only selects the overload by type; its value is ignored. The table is static, so
// the returned span stays valid.
std::span<const std::pair<PrimitiveType, const char*>> enumNames(PrimitiveType) { return kPrimitives; }

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
    t.field("primitive", &MeshRenderer::primitive)
        .field("model", &MeshRenderer::model)
        .field("material", &MeshRenderer::material);
}

void RoadRenderer::reflect(TypeBuilder<RoadRenderer>& t) {
    t.field("points", &RoadRenderer::points)
        .field("width", &RoadRenderer::width)
        .field("textureLength", &RoadRenderer::textureLength)
        .field("lift", &RoadRenderer::lift)
        .field("material", &RoadRenderer::material);
}

void TerrainRenderer::reflect(TypeBuilder<TerrainRenderer>& t) {
    t.field("heights", &TerrainRenderer::heights)
        .field("columns", &TerrainRenderer::columns)
        .field("rows", &TerrainRenderer::rows)
        .field("size", &TerrainRenderer::size)
        .field("heightScale", &TerrainRenderer::heightScale)
        .field("textureRepeat", &TerrainRenderer::textureRepeat)
        .field("material", &TerrainRenderer::material);
}

float TerrainRenderer::heightAt(float localX, float localZ) const {
    // valid() guarantees two samples each way, so columns - 2 and rows - 2 below cannot go
    // negative, and the size test keeps the divisions from hitting zero.
    if (!valid() || size.x <= 0 || size.y <= 0) return 0;
    // Converts to grid units: with 3 columns over a size.x of 10, localX 2.5 gives 0.25 * 2 = 0.5,
    // halfway between the first two samples.
    const float fx = localX / size.x * static_cast<float>(columns - 1);
    const float fz = localZ / size.y * static_cast<float>(rows - 1);
    // Written as !(fx >= 0) so that NaN is rejected too, before the cast to int.
    if (!(fx >= 0) || !(fz >= 0) || fx > static_cast<float>(columns - 1) || fz > static_cast<float>(rows - 1))
        return 0;
    // On the far edge fx equals columns - 1, so the clamp falls back to the last cell: with 3
    // columns, fx 2 gives x0 1 and tx 1. Without it x0 + 1 would read past the row.
    const int x0 = std::min(static_cast<int>(fx), columns - 2), z0 = std::min(static_cast<int>(fz), rows - 2);
    const float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
    const auto h = [&](int x, int z) { return heights[static_cast<size_t>(z * columns + x)]; };
    const float nearRow = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx;
    const float farRow = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx;
    return (nearRow + (farRow - nearRow) * tz) * heightScale;
}

void BlobShadow::reflect(TypeBuilder<BlobShadow>& t) {
    t.field("size", &BlobShadow::size)
        .field("opacity", &BlobShadow::opacity)
        .field("maxHeight", &BlobShadow::maxHeight);
}

}  // namespace rut
