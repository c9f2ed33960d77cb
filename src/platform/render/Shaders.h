#pragma once

namespace rut::shaders {

// Written to the common ground of GLSL 3.30 core and GLSL ES 3.00: explicit attribute and output
// locations, default precisions, no geometry stages, no doubles. The first line comes from
// glplatform::shaderVersionLine(), "#version 300 es" in the browser.

// The world's shader comes in variants chosen by these lines before it, so no pixel pays for what
// its draw does not use (a software rasteriser runs both sides of a branch): SUN_SHADOW samples the
// shadow map, RIPPLE moves light over water, STREAM takes the three texture modes of particles,
// sprites and world text (meshes only take a colour texture).
inline constexpr const char* kWorldVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform;  // scale in xy, offset in zw
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
#if SUN_SHADOW
uniform mat4 uShadowMatrix;  // world to the sun's shadow map, 0..1 in every axis
uniform float uShadowNormalOffset;
out vec3 vShadow;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    vColor = aColor;
#if SUN_SHADOW
    // Looked up a little off the surface, along its normal, so a face never shadows itself.
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0);
    vShadow = (uShadowMatrix * vec4(world.xyz + n * uShadowNormalOffset, 1.0)).xyz;
#endif
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kWorldFragment = R"(
precision mediump float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform int uLit;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on
layout(location = 0) out vec4 fragColor;
#if STREAM
uniform int uTextureMode;  // 0 colour texture, 1 coverage in red (glyphs), 2 a soft round dot
#endif
#if RIPPLE
uniform float uRipple;
uniform float uTime;
#endif
#if SUN_SHADOW
uniform highp sampler2DShadow uShadowMap;
uniform vec2 uShadowFade;  // from the camera: where the shadow starts fading out, and is gone
in highp vec3 vShadow;

// The share of the sun that reaches this point, from one filtered tap (a 2 x 2 blend of texels),
// fading out toward the end of the map's reach.
float sunLight(float d) {
    highp vec3 p = vShadow;
    float s = texture(uShadowMap, p);
    float outside = step(1.0, max(max(p.x, p.y), p.z)) + step(max(p.x, p.y), 0.0);
    return mix(s, 1.0, clamp(outside + (d - uShadowFade.x) / max(uShadowFade.y - uShadowFade.x, 0.001), 0.0, 1.0));
}
#endif

void main() {
    vec4 c = uColor * vColor;
#if RIPPLE
    // Two crossing swells and a finer chop, moving with time: light playing on water.
    vec2 p = vWorld.xz;
    float w = sin(p.x * 1.9 + uTime * 1.6) * sin(p.y * 1.5 - uTime * 1.2) +
              0.5 * sin((p.x + p.y) * 4.1 + uTime * 2.7);
    c.rgb *= 1.0 + uRipple * 0.16 * w;
    c.rgb += vec3(uRipple * 0.35 * smoothstep(1.05, 1.45, w));
#endif
#if STREAM
    if (uTextureMode == 0) {
        c *= texture(uTexture, vUv);
    } else if (uTextureMode == 1) {
        c.a *= texture(uTexture, vUv).r;
    } else {
        float s = clamp(1.0 - length(vUv * 2.0 - 1.0), 0.0, 1.0);
        c.a *= min(1.0, 1.6 * s * s);
    }
    if (c.a <= 0.002) discard;
#else
    c *= texture(uTexture, vUv);
#endif
    float d = distance(vWorld, uCameraPosition);
    if (uLit != 0) {
        vec3 n = normalize(vNormal);
        float diffuse = max(dot(n, uToSun), 0.0);
#if SUN_SHADOW
        diffuse *= sunLight(d);
#endif
        c.rgb *= uAmbient + uSunColor * diffuse;
    }
    if (uFog.z > 0.5) {
        float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
        c.rgb = mix(c.rgb, uFogColor, f);
    }
    fragColor = c;
}
)";

// The sun's shadow map: depth only, from the sun.
inline constexpr const char* kDepthVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * (uModel * vec4(aPosition, 1.0));
}
)";

inline constexpr const char* kDepthFragment = R"(
precision mediump float;
void main() {}
)";

inline constexpr const char* kUiVertex = R"(
precision highp float;
layout(location = 0) in vec2 aPosition;  // drawable pixels, origin top left
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
uniform float uDepth;  // the sky behind the world stands at the far plane
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreenSize.y * 2.0, uDepth, 1.0);
}
)";

// The texture multiplies the colour in mode 0, so a plain coloured quad needs a white texture
// bound.
inline constexpr const char* kUiFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uTextureMode;  // 0 colour texture, 1 coverage in red (glyphs)
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    fragColor = uTextureMode == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

}  // namespace rut::shaders
