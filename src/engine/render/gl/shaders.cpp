/*
 * Builds the GLSL for both stages from one set of sources, in which a ProgramKey switches features
 * on and off through preprocessor defines. ProgramKey::Of reduces a look to those switches, and
 * Preamble writes them at the head of either stage. Since both stages get the same defines and the
 * same shared declarations, what the vertex stage writes matches what the fragment stage reads. A
 * custom shader's source goes in ahead of the fragment main, which calls its Shade function.
 */
#include "engine/render/gl/shaders.h"

#include <fmt/format.h>

#include "engine/glyphs/font.h"

namespace Corvendale::Engine {
namespace {

// The engine's own uniforms begin with "engine"; all others are filled from shader values.
constexpr std::string_view kCommon = R"(
precision highp float;
precision highp sampler2D;
VARYING vec2 uv;
VARYING vec4 fill;
#if CUSTOM
VARYING vec3 worldPosition;
#endif
#if CLIPPED
VARYING vec3 clipPosition;
#endif
#if FLAT
VARYING vec2 local;
VARYING vec4 box;
VARYING vec2 kind;
VARYING vec4 rim;
#elif CUSTOM
VARYING vec3 worldNormal;
VARYING vec4 extra;
#endif
)";

// Each column of inToWorldRows holds a row of the transform, so multiplying from the left gives
// three dot products. The matrix fills locations 5 to 7, hence the tint at 8. Dividing the normal
// by the squared scale of each axis before transforming it keeps it upright on unevenly scaled
// surfaces; the floor avoids dividing by zero on a flattened axis. A lit face pointing straight up
// gets 0.58 + 0.1 + 0.4 * 0.8 = 1, one pointing down 0.48.
constexpr std::string_view kVertex = R"(
uniform mat4 engineViewProjection;
uniform mat4 engineToClipVolume;
uniform mat3 engineGrade;
invariant gl_Position;

layout(location = 0) in vec3 inPosition;
layout(location = 2) in vec2 inUv;
#if FLAT
layout(location = 1) in vec2 inLocal;
layout(location = 3) in vec4 inBox;
layout(location = 4) in vec2 inKind;
layout(location = 5) in vec4 inFill;
layout(location = 6) in vec4 inRim;
#else
layout(location = 1) in vec3 inNormal;
layout(location = 3) in vec4 inExtra;
layout(location = 4) in vec4 inColor;
layout(location = 5) in mat3x4 inToWorldRows;
layout(location = 8) in vec4 inTint;
layout(location = 9) in vec4 inTilingAndOffset;

const vec3 kToSun = vec3(0.36, 0.8, -0.48);
#endif

void main() {
#if FLAT
  vec4 world = vec4(inPosition, 1.0);
  uv = inUv;
  fill = inFill;
  local = inLocal;
  box = inBox;
  kind = inKind;
  rim = inRim;
#else
  vec4 world = vec4(vec4(inPosition, 1.0) * inToWorldRows, 1.0);
  uv = inUv * inTilingAndOffset.xy + inTilingAndOffset.zw;
  fill = inColor * inTint;
  mat3 rows = mat3(inToWorldRows);
  vec3 squaredScale = rows[0] * rows[0] + rows[1] * rows[1] + rows[2] * rows[2];
  vec3 normal = normalize((inNormal / max(squaredScale, 1e-20)) * rows);
#if LIT
  fill.rgb *= 0.58 + 0.1 * normal.y + 0.4 * max(dot(normal, kToSun), 0.0);
#endif
#if CUSTOM
  worldNormal = normal;
  extra = inExtra;
#endif
#endif

#if GRADES_VERTICES
  fill.rgb = engineGrade * fill.rgb;
#if FLAT
  rim.rgb = engineGrade * rim.rgb;
#endif
#endif
#if CUSTOM
  worldPosition = world.xyz;
#endif
#if CLIPPED
  clipPosition = (engineToClipVolume * world).xyz;
#endif
  gl_Position = engineViewProjection * world;
}
)";

// The two defines are the names under which a custom source can read the eye and the time.
constexpr std::string_view kFragmentHead = R"(
uniform sampler2D engineTexture;
uniform sampler2D engineAtlas;
uniform mat3 engineGrade;
uniform float engineClipIsBox;
uniform vec3 engineEye;
uniform float engineTime;
#define eyePosition engineEye
#define time engineTime
out vec4 fragment;
)";

// Coverage is 0.5 on an edge and fades over one pixel. With kind.y = 4 and box.x = 1, local.x from
// 1 to 3 of every 4 is inside, which makes dashes. A box's rim lies within its edge, a glyph's
// outside it. The cap on a glyph's pixel size lets coverage reach 0 where the field is 0. Coverage
// is taken before the discard, after which derivatives are undefined. The rim is blended in after
// the fill is premultiplied.
constexpr std::string_view kFragmentMain = R"(
#if FLAT
// How much of the pixel lies inside the outer edge, and how much inside the rim.
vec2 Coverage() {
  vec2 dx = dFdx(local);
  vec2 dy = dFdy(local);
  vec2 span = sqrt(dx * dx + dy * dy);

  vec2 at = vec2(kind.y > 0.0 ? mod(local.x, kind.y) - 0.5 * kind.y : local.x, local.y);
  vec2 q = abs(at) - box.xy + box.z;
  vec2 ofBox = vec2(length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - box.z,
                    q.x * span.y > q.y * span.x ? span.x : span.y);

  float field = textureLod(engineAtlas, local / ATLAS_SIDE, 0.0).r;
  vec2 ofGlyph = vec2((1.0 - 2.0 * field) * SPREAD - box.w, min(0.5 * (span.x + span.y), 2.0 * (SPREAD - box.w)));

  vec2 distanceAndPixel = kind.x > 0.5 ? ofGlyph : ofBox;
  return clamp(0.5 - (distanceAndPixel.x + vec2(0.0, box.w)) / max(distanceAndPixel.y, 1e-12), 0.0, 1.0);
}
#endif

void main() {
  vec4 color = fill;
#if TEXTURED
  color *= texture(engineTexture, uv);
#endif
#if FLAT
  vec2 coverage = Coverage();
#endif
#if CUSTOM
  color = Shade(color);
#endif
#if CLIPPED
  vec3 off = abs(clipPosition);
  if (mix(dot(off, off), max(off.x, max(off.y, off.z)), engineClipIsBox) > 1.0) discard;
#endif
#if OPAQUE
  color.a = 1.0;
#endif
  color.rgb *= color.a;
#if FLAT
  color = color * coverage.y + vec4(rim.rgb, 1.0) * (rim.a * (coverage.x - coverage.y));
#endif
#if !GRADES_VERTICES
  color.rgb = engineGrade * color.rgb;
#endif
  fragment = color;
}
)";

// The version line must come first in GLSL. Grading is linear, so it can be done per vertex unless
// a texture or custom code changes the colour per pixel. The ".0" makes the side a float literal,
// as GLSL ES does not convert integers.
std::string Preamble(const ProgramKey& key, std::string_view varying) {
  const bool custom = key.shader != nullptr;
  return fmt::format(
      "#version 300 es\n#define VARYING {}\n#define FLAT {:d}\n#define TEXTURED {:d}\n#define CLIPPED {:d}\n"
      "#define LIT {:d}\n#define OPAQUE {:d}\n#define CUSTOM {:d}\n#define GRADES_VERTICES {:d}\n"
      "#define ATLAS_SIDE {}.0\n#define SPREAD {:.1f}\n{}",
      varying, key.flat, key.textured, key.clipped, key.lit, key.opaque, custom, !key.textured && !custom,
      Fonts::kAtlasSide, Fonts::kSpreadTexels, kCommon);
}

}  // namespace

// Only whether there is a texture or clip counts, not which, so looks that differ just in those
// share a program.
ProgramKey ProgramKey::Of(const Look& look) {
  return {.flat = look.mesh == nullptr,
          .textured = look.texture != nullptr,
          .clipped = look.clip != nullptr,
          .lit = look.lit,
          .opaque = look.blend == Blend::Opaque,
          .shader = look.shader};
}

std::string VertexSource(const ProgramKey& key) { return Preamble(key, "out").append(kVertex); }

std::string FragmentSource(const ProgramKey& key) {
  const std::string_view custom = key.shader != nullptr ? key.shader->source : "";
  return fmt::format("{}{}\n{}\n{}", Preamble(key, "in"), kFragmentHead, custom, kFragmentMain);
}

}  // namespace Corvendale::Engine
