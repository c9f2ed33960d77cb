#pragma once

namespace rut::shaders {

// Written to the common ground of GLSL 3.30 core and GLSL ES 3.00: explicit attribute and output
// locations, default precisions, no geometry stages, no doubles. A phone port swaps the first
// line for "#version 300 es".
inline constexpr const char* kVersion = "#version 330 core\n";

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
uniform mat4 uShadowMatrix;  // world to the sun's shadow map, 0..1 in every axis
uniform float uShadowNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vShadow;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    vColor = aColor;
    // Looked up a little off the surface, along its normal, so a face never shadows itself.
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0);
    vShadow = (uShadowMatrix * vec4(world.xyz + n * uShadowNormalOffset, 1.0)).xyz;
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
uniform int uTextureMode;  // 0 colour texture, 1 coverage in red (glyphs), 2 a soft round dot
uniform int uLit;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on
uniform float uRipple;
uniform float uTime;
uniform highp sampler2DShadow uShadowMap;
uniform vec4 uShadow;  // on, half a texel, fade start, fade end (distance from the camera)
in highp vec3 vShadow;
layout(location = 0) out vec4 fragColor;

// The share of the sun that reaches this point: four filtered taps (a small tent of 3 x 3 texels).
float sunLight() {
    if (uShadow.x < 0.5) return 1.0;
    highp vec3 p = vShadow;
    if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float d = distance(vWorld, uCameraPosition);
    if (d >= uShadow.w) return 1.0;
    highp float t = uShadow.y;
    float s = texture(uShadowMap, vec3(p.x - t, p.y - t, p.z)) + texture(uShadowMap, vec3(p.x + t, p.y - t, p.z)) +
              texture(uShadowMap, vec3(p.x - t, p.y + t, p.z)) + texture(uShadowMap, vec3(p.x + t, p.y + t, p.z));
    return mix(s * 0.25, 1.0, clamp((d - uShadow.z) / max(uShadow.w - uShadow.z, 0.001), 0.0, 1.0));
}

void main() {
    vec4 c = uColor * vColor;
    if (uRipple > 0.0) {
        // Two crossing swells and a finer chop, moving with time: light playing on water.
        vec2 p = vWorld.xz;
        float w = sin(p.x * 1.9 + uTime * 1.6) * sin(p.y * 1.5 - uTime * 1.2) +
                  0.5 * sin((p.x + p.y) * 4.1 + uTime * 2.7);
        c.rgb *= 1.0 + uRipple * 0.16 * w;
        c.rgb += vec3(uRipple * 0.35 * smoothstep(1.05, 1.45, w));
    }
    if (uTextureMode == 0) {
        c *= texture(uTexture, vUv);
    } else if (uTextureMode == 1) {
        c.a *= texture(uTexture, vUv).r;
    } else {
        float s = clamp(1.0 - length(vUv * 2.0 - 1.0), 0.0, 1.0);
        c.a *= min(1.0, 1.6 * s * s);
    }
    if (c.a <= 0.002) discard;
    if (uLit != 0) {
        vec3 n = normalize(vNormal);
        float diffuse = max(dot(n, uToSun), 0.0);
        if (diffuse > 0.0) diffuse *= sunLight();
        c.rgb *= uAmbient + uSunColor * diffuse;
    }
    if (uFog.z > 0.5) {
        float f = clamp((distance(vWorld, uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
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
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreenSize.y * 2.0, 0.0, 1.0);
}
)";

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
