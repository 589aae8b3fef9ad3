/*
 * Compiles and links the program for one ProgramKey, then feeds its uniforms while drawing. The
 * constructor looks up uniform locations only once linking has succeeded; IsUsable tells whether
 * it did. Use makes the program current and sets what holds for a whole view. SetLook then sets
 * what differs from look to look, custom values included, and writes to whichever program is
 * current, so it has to follow Use. All of it needs a current GL context.
 */
#include "engine/render/gl/shader_program.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "core/logging/logger.h"
#include "engine/render/gl/gpu_resources.h"

namespace Corvendale::Engine {
namespace {

const Logger kLog("ShaderProgram");

// Units 0 and 1 hold the engine's texture and atlas, so custom samplers count up from here.
constexpr int kFirstCustomUnit = 2;
constexpr GLsizei kLongestReport = 2048;

// Gives the compiler's remarks.
std::string AttachStage(GLuint program, GLenum stage, const std::string& source) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  // The compile status is not asked for: a stage that failed makes the link fail too, which the
  // constructor checks.
  glCompileShader(shader);
  std::array<char, kLongestReport> report{};
  glGetShaderInfoLog(shader, kLongestReport, nullptr, report.data());
  glAttachShader(program, shader);
  // Only marks the shader: GL keeps it for as long as it is attached to the program.
  glDeleteShader(shader);
  return report.data();
}

}  // namespace

ShaderProgram::ShaderProgram(const ProgramKey& key) : key(key), name(glCreateProgram()) {
  std::string remarks = AttachStage(name, GL_VERTEX_SHADER, VertexSource(key));
  remarks += AttachStage(name, GL_FRAGMENT_SHADER, FragmentSource(key));
  glLinkProgram(name);
  GLint linked = GL_FALSE;
  glGetProgramiv(name, GL_LINK_STATUS, &linked);
  usable = linked == GL_TRUE;
  if (usable) {
    FindUniforms();
    return;
  }
  std::array<char, kLongestReport> report{};
  glGetProgramInfoLog(name, kLongestReport, nullptr, report.data());
  kLog.Error("Shader {} does not compile: {}{}", key.shader != nullptr ? key.shader->name : "Standard", remarks,
             report.data());
}

ShaderProgram::~ShaderProgram() { glDeleteProgram(name); }

void ShaderProgram::FindUniforms() {
  // Gives -1 for a uniform that is not active in this variant. The glUniform calls ignore that
  // location, so Use can set every uniform without asking which exist.
  const auto find = [this](const char* uniform) { return glGetUniformLocation(name, uniform); };
  viewProjection = find("engineViewProjection");
  eye = find("engineEye");
  grade = find("engineGrade");
  time = find("engineTime");
  toClipVolume = find("engineToClipVolume");
  clipIsBox = find("engineClipIsBox");
  // The glUniform calls write to the current program. These two units never change, so setting
  // them once is enough.
  glUseProgram(name);
  glUniform1i(find("engineTexture"), kTextureUnit);
  glUniform1i(find("engineAtlas"), kAtlasUnit);

  GLint count = 0;
  glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    std::array<char, kLongestReport> uniform{};
    GLint length = 0;
    GLenum type = 0;
    glGetActiveUniform(name, i, kLongestReport, nullptr, &length, &type, uniform.data());
    if (!std::string_view(uniform.data()).starts_with("engine")) {
      customUniforms.push_back({uniform.data(), find(uniform.data()), type});
    }
  }
}

void ShaderProgram::Use(const ViewUniforms& view) const {
  glUseProgram(name);
  glUniformMatrix4fv(viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniformMatrix3fv(grade, 1, GL_FALSE, glm::value_ptr(view.grade));
  glUniform3fv(eye, 1, glm::value_ptr(view.eye));
  glUniform1f(time, view.timeSeconds);
}

void ShaderProgram::SetLook(const Look& look, GpuResources& resources) const {
  if (look.texture != nullptr) resources.Bind(look.texture, kTextureUnit);
  if (look.clip != nullptr) {
    Mat4 toUnit = look.clip->WorldToUnit();
    // Clears the row that gives y, so height no longer counts: a point at (0.6, 5, 0.6) becomes
    // (0.6, 0, 0.6), whose squared length 0.72 is within 1, and is kept.
    if (look.clip->form == ClipVolume::Form::Disc) toUnit[0].y = toUnit[1].y = toUnit[2].y = toUnit[3].y = 0;
    glUniformMatrix4fv(toClipVolume, 1, GL_FALSE, glm::value_ptr(toUnit));
    glUniform1f(clipIsBox, look.clip->form == ClipVolume::Form::Box ? 1 : 0);
  }
  if (look.values != nullptr) SetCustomValues(*look.values, resources);
}

void ShaderProgram::SetCustomValues(const ShaderValues& own, GpuResources& resources) const {
  int unit = kFirstCustomUnit;
  for (const auto& [uniform, location, type] : customUniforms) {
    // Chosen for each uniform by itself, so a look may set some and leave the rest to the global
    // values.
    const ShaderValues& values = own.Find(uniform) != nullptr ? own : GlobalShaderValues();
    const Vec4 vector = values.Get<Vec4>(uniform);
    switch (type) {
      case GL_FLOAT:
      case GL_BOOL:
        glUniform1f(location, values.Get<float>(uniform));
        break;
      case GL_FLOAT_VEC2:
        glUniform2fv(location, 1, glm::value_ptr(vector));
        break;
      case GL_FLOAT_VEC3:
        glUniform3fv(location, 1, glm::value_ptr(vector));
        break;
      case GL_FLOAT_VEC4:
        glUniform4fv(location, 1, glm::value_ptr(vector));
        break;
      case GL_FLOAT_MAT4:
        glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(values.Get<Mat4>(uniform)));
        break;
      case GL_SAMPLER_2D:
        resources.Bind(values.Get<TexturePtr>(uniform).get(), unit);
        // Two samplers thus get units 2 and 3.
        glUniform1i(location, unit++);
        break;
      default:
        break;
    }
  }
}

}  // namespace Corvendale::Engine
