#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/texture.h"

namespace Corvendale::Engine {

// A custom look: GLSL ES 3.00 that declares its uniforms and defines `vec4 Shade(vec4 color)`, which is given the
// colour that the fragment would have had (alpha not premultiplied) and may discard. It can read `worldPosition`,
// `uv`, `eyePosition` and `time` (seconds); on a mesh also `worldNormal` and `extra`. Keep it in a constant:
//
//   constexpr Shader kGrey{"Grey", "vec4 Shade(vec4 color) { return vec4(vec3(color.g), color.a); }"};
struct Shader {
  std::string_view name;
  std::string_view source;
};

// Values for the uniforms of custom shaders, by name. A switch is a float that is 0 or 1.
class ShaderValues {
 public:
  using Value = std::variant<float, Vec4, Mat4, TexturePtr>;

  // Allocates only for a new name.
  void Set(std::string_view name, Value value);
  void Set(std::string_view name, Vec3 value) { Set(name, Value(Vec4(value, 0))); }
  void Set(std::string_view name, Color value) { Set(name, Value(Vec4(value.r, value.g, value.b, value.a))); }
  const Value* Find(std::string_view name) const;
  // Zero or empty unless set with this type.
  template <class T>
  T Get(std::string_view name) const {
    const T* value = std::get_if<T>(Find(name));
    return value ? *value : T{};
  }

  bool operator==(const ShaderValues&) const = default;

 private:
  std::vector<std::pair<std::string, Value>> values;
};

// What a shader reads where its material has no value of that name. Main thread.
ShaderValues& GlobalShaderValues();

enum class Blend : std::uint8_t {
  Auto,       // a mesh is opaque while its colour is; everything else blends by alpha
  Opaque,     // alpha is ignored
  Alpha,      // for transparency that comes from a texture, vertex colours or a shader
  Additive,   // adds light, scaled by alpha
  DepthOnly,  // invisible, but hides what is behind it
};

enum class DepthTest : std::uint8_t {
  Normal,
  Always,  // shows through nearer surfaces
  Hidden,  // shows only where a nearer surface covers it
};

enum class Cull : std::uint8_t { Back, Front, None };

// How a surface looks. It is a value: every renderer has its own, and those that differ only in colour, tiling and
// offset are still drawn together.
struct Material {
  Color color;
  TexturePtr texture;
  Vec2 tiling{1, 1};
  Vec2 offset{0, 0};
  bool lit = false;  // meshes: shaded by a fixed sun
  Blend blend = Blend::Auto;
  DepthTest depthTest = DepthTest::Normal;
  Cull cull = Cull::Back;          // meshes; flat things show both sides
  const Shader* shader = nullptr;  // must live as long as the program
  ShaderValues values;
};

}  // namespace Corvendale::Engine
