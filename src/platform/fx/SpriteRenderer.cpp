/*
 * Pairs the fields of the world-space image and text components with the names reflection uses for
 * them. Data keys follow the strings, so renaming a member alone leaves existing data readable.
 */
#include "platform/fx/SpriteRenderer.h"

#include "platform/data/Reflect.h"

namespace rut {

void SpriteRenderer::reflect(TypeBuilder<SpriteRenderer>& t) {
    t.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("size", &SpriteRenderer::size)
        .field("faceCamera", &SpriteRenderer::faceCamera);
}

void TextMesh::reflect(TypeBuilder<TextMesh>& t) {
    t.field("text", &TextMesh::text)
        .field("characterSize", &TextMesh::characterSize)
        .field("color", &TextMesh::color)
        .field("alignment", &TextMesh::alignment)
        .field("faceCamera", &TextMesh::faceCamera);
}

}  // namespace rut
