#pragma once

#include <string>
#include <vector>

#include "engine/render/gl/shaders.h"

namespace Corvendale::Engine {

class GpuResources;

// What is the same for everything in one view.
struct ViewUniforms {
  Mat4 viewProjection;
  Vec3 eye;
  glm::mat3 grade;
  float timeSeconds = 0;
};

// One linked shader program. If it does not compile, that is logged and it is not usable.
class ShaderProgram {
 public:
  static constexpr int kTextureUnit = 0;
  static constexpr int kAtlasUnit = 1;

  explicit ShaderProgram(const ProgramKey& key);
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  const ProgramKey& Key() const { return key; }
  bool IsUsable() const { return usable; }
  void Use(const ViewUniforms& view) const;
  // While it is in use.
  void SetLook(const Look& look, GpuResources& resources) const;

 private:
  struct CustomUniform {
    std::string name;
    int location;
    unsigned type;
  };

  void FindUniforms();
  void SetCustomValues(const ShaderValues& own, GpuResources& resources) const;

  ProgramKey key;
  unsigned name;
  bool usable = false;
  int viewProjection = -1;
  int eye = -1;
  int grade = -1;
  int time = -1;
  int toClipVolume = -1;
  int clipIsBox = -1;
  std::vector<CustomUniform> customUniforms;
};

}  // namespace Corvendale::Engine
