#include "client/RenderShaders.h"

namespace sc::client::shaders {

// The frame's values, for every program of the scene (std140: a vec3 and the float after it share
// a row of four).
const char* const kFrameBlock = R"(
layout(std140) uniform Frame {
  mat4 uViewProj;
  mat4 uShadowMat;
  mat4 uInvViewProj;
  vec3 uSunDir;
  float uFogDensity;
  vec3 uSunColor;
  float uDrawDistance;
  vec3 uAmbient;
  float uShadowTexel;
  vec3 uEye;
  float uShadowBias;  // the depth bias's scale: a map smaller than the level's has wider texels
  vec3 uFogColor;
  float uPad1;
  vec3 uZenith;
  float uPad2;
  vec2 uViewport;
  vec2 uPad3;
};
)";

// Lighting is worked out per vertex (flat faces get the same result as per pixel), since a software
// rasteriser pays for every instruction of the pixel shader on every pixel. World-space vertices
// arrive as they are; a moving thing's are placed here by its renderer's matrix, as the processor
// would have placed them.
const char* const kMainVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aNormal;  // w: the texture layer
#if MOVING
layout(location = 2) in vec3 aUV;      // z: the renderer's number in its group (the bone block)
#else
layout(location = 2) in vec2 aUV;
#endif
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aEmission;
out vec4 vColor;
out vec3 vEmission;
out vec3 vAmbient;
out vec3 vSun;
out vec3 vUV;
out vec3 vShadow;
out float vAccent;
out vec3 vWorld;
out vec3 vFogGlow;
out vec3 vNormal;
out float vFog;
out vec4 vMul;
out vec3 vAdd;
void main() {
#if MOVING
  mat3 m;
  vec3 pos = placed(aUV.z, aPos, m);
  // Rotation times scale: a normal goes through M * S^-2.
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vec3 n = m * (aNormal.xyz / max(s2, vec3(1e-12)));
  float len = length(n);
  vec3 normal = len > 1e-12 ? n / len : vec3(0.0, 1.0, 0.0);
#else
  vec3 pos = aPos;
  vec3 normal = aNormal.xyz;
#endif
  float accent = aEmission.a;
  float ndl = max(dot(normal, uSunDir), 0.0);
#if DETAIL
  // Sky light: bluer from above, a warm bounce from the ground below; faces low down and facing
  // sideways or down get less of it (what an occlusion pass would find near the ground).
  vec3 sky = uAmbient * vec3(1.04, 1.08, 1.2);
  vec3 ground = uAmbient * vec3(0.78, 0.7, 0.6);
  float up = normal.y * 0.5 + 0.5;
  float low = clamp(pos.y / 1.8, 0.0, 1.0);
  float occlusion = mix(1.0, 0.62 + 0.38 * low, 1.0 - max(normal.y, 0.0));
  vAmbient = mix(ground, sky, up) * occlusion;
#else
  vAmbient = uAmbient * (0.78 + 0.22 * normal.y);
#endif
  vSun = uSunColor * ndl;
#if SHADOWS == 0
  // Nothing shades the sun: one light a vertex, one fewer value to carry to every pixel.
  vAmbient += vSun;
#endif
  vUV = vec3(aUV.xy, aNormal.w);
  vColor = aColor;
  vEmission = aEmission.rgb;
  vAccent = accent;
  // The light's box is orthographic: w stays 1. Faces turned from the sun get more bias.
  vec4 sp = uShadowMat * vec4(pos, 1.0);
  vShadow = sp.xyz * 0.5 + 0.5;
  vShadow.z -= (0.00015 + 0.0006 * (1.0 - ndl)) * uShadowBias;
  vWorld = pos;
  // The fog takes the sky's glow round the sun, so far things melt into the sky behind them.
  float s = max(dot(normalize(pos - uEye), uSunDir), 0.0);
  vFogGlow = uSunColor * (pow(s, 24.0) * 0.18);
#if !PIXEL_FOG
  // Kept as what is left of the colour and what the fog adds: a multiply and an add a pixel.
  float fog = fogAt(length(pos - uEye));
  vFog = 1.0 - fog;
  vFogGlow = (uFogColor + vFogGlow) * fog;
#endif
#if GLOSS
  vNormal = normal;
#endif
#if FOLD
  // No shadow, no gloss, fog by the vertex: all but the texture is known here, so a pixel pays
  // one multiply and one add, and a triangle carries two values instead of seven.
  vec3 surface = aColor.rgb * (1.0 - accent) * vAmbient;
  vec3 extra = vec3(0.80, 0.82, 0.85) * accent * vAmbient + aEmission.rgb;
  vMul = vec4(surface * vFog, aColor.a);
  vAdd = extra * vFog + vFogGlow;
#if !TEXTURED
  vMul.rgb += vAdd;
#endif
#endif
  gl_Position = uViewProj * vec4(pos, 1.0);
}
)";

// SHADOWS is 0 (none), 1 (one tap), 2 (four taps) or 3 (four over a wider disc), TEXTURED 0 or
// 1, DETAIL 0 or 1 (sky light), FOLD 1 where the vertex works out all but the texture. A software
// rasteriser runs both sides of a branch, so these are chosen when the shader is built, not by
// uniforms. Every pattern is a layer of one texture array.
const char* const kMainFs = R"(
in vec4 vColor;
in vec3 vEmission;
in vec3 vAmbient;
in vec3 vSun;
in vec3 vUV;
in vec3 vShadow;
in float vAccent;
in vec3 vWorld;
in vec3 vFogGlow;
in vec3 vNormal;
in float vFog;
uniform sampler2DArray uTex;
uniform sampler2DShadow uShadow;
out vec4 oColor;
#if FOLD
in vec4 vMul;
in vec3 vAdd;
void main() {
#if TEXTURED
  vec4 t = texture(uTex, vUV);
  oColor = vec4(grade(t.rgb * vMul.rgb + vAdd), t.a * vMul.a);
#else
  oColor = vec4(grade(vMul.rgb), vMul.a);
#endif
}
#else
float shadowAt(vec3 sc) {
#if SHADOWS == 0
  return 1.0;
#else
  // Outside the map is lit.
  float inside = step(0.0, sc.x) * step(sc.x, 1.0) * step(0.0, sc.y) * step(sc.y, 1.0) * step(sc.z, 1.0);
#if SHADOWS == 1
  float s = texture(uShadow, sc);
#elif SHADOWS == 2
  float t = uShadowTexel;
  float s = 0.25 * (texture(uShadow, sc + vec3(-t, -t, 0.0)) + texture(uShadow, sc + vec3(t, -t, 0.0)) +
                    texture(uShadow, sc + vec3(-t, t, 0.0)) + texture(uShadow, sc + vec3(t, t, 0.0)));
#else
  // Four filtered taps over a wider square: a softer edge for the price of the narrow one.
  float t = uShadowTexel * 1.75;
  float s = 0.25 * (texture(uShadow, sc + vec3(-t, -0.35 * t, 0.0)) + texture(uShadow, sc + vec3(t, 0.35 * t, 0.0)) +
                    texture(uShadow, sc + vec3(-0.35 * t, t, 0.0)) + texture(uShadow, sc + vec3(0.35 * t, -t, 0.0)));
#endif
  return mix(1.0, s, inside);
#endif
}
void main() {
#if TEXTURED
  vec4 base = texture(uTex, vUV) * vColor;
#else
  vec4 base = vColor;
#endif
  base.rgb = mix(base.rgb, vec3(0.80, 0.82, 0.85), vAccent);
  float shadow = shadowAt(vShadow);
#if SHADOWS == 0
  vec3 lit = base.rgb * vAmbient + vEmission;
#else
  vec3 lit = base.rgb * (vAmbient + vSun * shadow) + vEmission;
#endif
#if GLOSS
  // A glint where the sun's reflection meets the eye, and the sky's sheen on faces seen at a
  // slant (roads and glass far ahead, the sides of the vehicles).
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  // Powers by multiplying: a software GL works pow out as exp2(log2), far dearer a pixel.
  float h = max(dot(n, normalize(v + uSunDir)), 0.0);
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
  float glint = h8 * h8 * h8;
  float r = 1.0 - max(dot(n, v), 0.0);
  float sheen = r * r * r;
  lit = mix(lit, uFogColor, sheen * 0.45) + uSunColor * (glint * 0.5 * shadow);
#endif
#if PIXEL_FOG
  float fog = fogAt(length(vWorld - uEye));
  oColor = vec4(grade(mix(lit, uFogColor + vFogGlow, fog)), base.a);
#else
  oColor = vec4(grade(lit * vFog + vFogGlow), base.a);
#endif
}
#endif
)";

// Fog thickens with distance and takes everything near the draw distance. PIXEL_FOG 1 works it
// out for each pixel, 0 for each vertex (a large face then fogs a little unevenly).
const char* const kFog = R"(
float fogAt(float d) {
  float fd = d * uFogDensity;
  return max(1.0 - exp(-fd * fd), clamp((d - uDrawDistance * 0.7) / (uDrawDistance * 0.3), 0.0, 1.0));
}
)";

// GRADE 1: a gentle contrast curve and a little more colour; 2: stronger, with a soft vignette.
// The scene and the sky take the same grade.
const char* const kGrade = R"(
vec3 grade(vec3 c) {
#if GRADE
#if GRADE == 1
  const float curve = 0.45, colour = 1.22;
#else
  const float curve = 0.75, colour = 1.4;
#endif
  c = clamp(c, 0.0, 1.0);
  c = mix(c, c * c * (3.0 - 2.0 * c), curve);
  float l = dot(c, vec3(0.3, 0.59, 0.11));
  c = clamp(mix(vec3(l), c, colour), 0.0, 1.0);
#if GRADE == 2
  vec2 p = gl_FragCoord.xy / uViewport - 0.5;
  c *= 1.0 - 0.5 * dot(p, p);
#endif
#endif
  return c;
}
)";

// Into the light's depth map: world positions, or a moving thing's placed by its matrix (w: its
// number in the bone texture).
const char* const kShadowVs = R"(
layout(location = 0) in vec4 aPos;
void main() {
#if MOVING
  mat3 m;
  vec3 pos = placed(aPos.w, aPos.xyz, m);
#else
  vec3 pos = aPos.xyz;
#endif
  gl_Position = uShadowMat * vec4(pos, 1.0);
}
)";

// A renderer's matrix from the bone block (three rows of its matrix a renderer, for the group of
// renderers drawn with it) and a point of it placed by it; m is the matrix's rotation and scale,
// by columns.
const char* const kBones = R"(
#if MOVING
layout(std140) uniform Bones {
  vec4 uBones[BONE_ROWS];
};
vec3 placed(float bone, vec3 p, out mat3 m) {
  int b = int(bone + 0.5) * 3;
  vec4 r0 = uBones[b];
  vec4 r1 = uBones[b + 1];
  vec4 r2 = uBones[b + 2];
  m = mat3(r0.x, r1.x, r2.x, r0.y, r1.y, r2.y, r0.z, r1.z, r2.z);
  vec4 local = vec4(p, 1.0);
  return vec3(dot(r0, local), dot(r1, local), dot(r2, local));
}
#endif
)";
const char* const kShadowFs = R"(
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// One triangle over the whole target; vUV runs 0..1 across it (the upscale and the post passes).
const char* const kUpscaleVs = R"(
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kUpscaleFs = R"(
in vec2 vUV;
uniform sampler2D uTex;
out vec4 oColor;
#ifdef UI
uniform sampler2D uUi;
#endif
void main() {
  vec3 c = texture(uTex, vUV).rgb;
#ifdef UI
  vec4 ui = texelFetch(uUi, ivec2(gl_FragCoord.xy), 0);  // premultiplied
  c = ui.rgb + c * (1.0 - ui.a);
#endif
  oColor = vec4(c, 1.0);
}
)";

const char* const kSkyVs = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFs = R"(
in vec2 vNdc;
out vec4 oColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 ray = normalize(far.xyz / far.w - uEye);
  float up = ray.y;
  vec3 sky = mix(uFogColor, uZenith, pow(clamp(up, 0.0, 1.0), 0.6));
  vec3 ground = uFogColor * 0.92;
  vec3 c = up >= 0.0 ? sky : mix(uFogColor, ground, clamp(-up * 6.0, 0.0, 1.0));
  float s = max(dot(ray, uSunDir), 0.0);
  c += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 24.0) * 0.18);
  oColor = vec4(grade(c), 1.0);
}
)";

}  // namespace sc::client::shaders
