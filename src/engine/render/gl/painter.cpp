/*
 * Draws a draw list through OpenGL and reads finished surfaces back. Upload streams the list's
 * quads, indices and instances into shared buffers and brings the meshes, textures and glyph atlas
 * it uses up to date; Draw then clears the surface and goes through the batches in order, setting
 * program, look and raster state for each. Batches refer to places in those buffers, so a list
 * must be uploaded before it is drawn, with no other list uploaded in between. Colours are blended
 * as premultiplied by their alpha throughout.
 */
#include "engine/render/gl/painter.h"

#include <cstddef>
#include <cstring>
#include <span>

#include <epoxy/gl.h>

#include "engine/render/preload.h"

namespace Corvendale::Engine {
namespace {

// Lets lines and labels that lie on a surface win against it.
constexpr float kFlatDepthSlope = -1;
// The slope part vanishes for a surface seen head on, so this constant part is what still pulls
// flat things nearer there.
constexpr float kFlatDepthUnits = -4;

const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

void Switch(GLenum capability, bool on) { on ? glEnable(capability) : glDisable(capability); }

// Giving the buffer new storage each time lets draws still under way finish with the old contents.
// An index buffer is attached to whichever vertex array is bound, so the right one must be bound
// first.
template <class T>
void Stream(GLenum target, GLuint buffer, std::span<const T> values) {
  glBindBuffer(target, buffer);
  glBufferData(target, static_cast<GLsizeiptr>(values.size_bytes()), values.data(), GL_STREAM_DRAW);
}

// Blocks of quads one after the other into one buffer, copied once: straight into the buffer where it can be mapped.
void StreamBlocks(GLuint buffer, std::span<const std::span<const FlatQuad>> blocks) {
  std::size_t total = 0;
  for (const auto block : blocks) total += block.size_bytes();
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, GL_STREAM_DRAW);
  // Mapping a range of no length is an error in OpenGL.
  if (total == 0) return;
  // The old contents may be thrown away because the loop writes each byte of the range.
  if (auto* into = static_cast<std::byte*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(total),
                                                            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT))) {
    for (const auto block : blocks) {
      // An empty block may have no memory at all, which memcpy must not be given.
      if (!block.empty()) std::memcpy(into, block.data(), block.size_bytes());
      into += block.size_bytes();
    }
    if (glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE) return;
  }
  // The buffer could not be mapped, or its contents were lost while it was: they are sent the slow way.
  std::size_t at = 0;
  for (const auto block : blocks) {
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(block.size_bytes()),
                    block.data());
    at += block.size_bytes();
  }
}

// Records the layout in the bound vertex array, together with the buffer bound at that moment, so
// later uploads into the same buffer need no new description. Byte inputs are normalised, 255
// arriving in the shader as 1.
void DescribeFlatVertex() {
  const auto describe = [](GLuint input, GLint count, GLenum type, std::size_t offset) {
    glEnableVertexAttribArray(input);
    glVertexAttribPointer(input, count, type, type == GL_UNSIGNED_BYTE, sizeof(FlatVertex), Offset(offset));
  };
  describe(FlatInput::Position, 3, GL_FLOAT, offsetof(FlatVertex, position));
  describe(FlatInput::Local, 2, GL_FLOAT, offsetof(FlatVertex, local));
  describe(FlatInput::Uv, 2, GL_FLOAT, offsetof(FlatVertex, uv));
  describe(FlatInput::Box, 4, GL_FLOAT, offsetof(FlatVertex, box));
  // Takes two floats from `isGlyph` on, so the member after it belongs to this input too and the
  // two must stay side by side.
  describe(FlatInput::Kind, 2, GL_FLOAT, offsetof(FlatVertex, isGlyph));
  describe(FlatInput::Fill, 4, GL_UNSIGNED_BYTE, offsetof(FlatVertex, color));
  describe(FlatInput::Rim, 4, GL_UNSIGNED_BYTE, offsetof(FlatVertex, rimColor));
}

void SetRasterState(const Look& look) {
  const bool solid = look.blend == Blend::Opaque || look.blend == Blend::DepthOnly;
  const bool flat = look.mesh == nullptr;
  // Quads are blended even when their look is opaque, so that their smoothed edges can mix with
  // what lies behind.
  Switch(GL_BLEND, !solid || flat);
  if (look.blend == Blend::Additive) {
    // Adds the colour but leaves the alpha of the surface as it was.
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  } else {
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  const bool colored = look.blend != Blend::DepthOnly;
  glColorMask(colored, colored, colored, colored);
  Switch(GL_DEPTH_TEST, look.depthTest != DepthTest::Always);
  // Hidden draws just the parts that lie behind what is in the depth buffer. Otherwise equal depth
  // passes too, so a mesh can be drawn again over its own depth.
  glDepthFunc(look.depthTest == DepthTest::Hidden ? GL_GREATER : GL_LEQUAL);
  glDepthMask(solid && look.depthTest == DepthTest::Normal);
  Switch(GL_POLYGON_OFFSET_FILL, flat);
  Switch(GL_CULL_FACE, look.cull != Cull::None);
  glCullFace(look.cull == Cull::Front ? GL_FRONT : GL_BACK);
}

// The masks must be opened first, since clearing obeys them and the last batch drawn may have left
// them shut. The framebuffer and viewport set here stay in force for the batches that follow.
void Clear(const Surface& surface, Color color) {
  glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
  glViewport(0, 0, surface.width, surface.height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  // Premultiplied like all that is blended over it: white at alpha 0.5 clears to 0.5 in all four
  // channels.
  glClearColor(color.r * color.a, color.g * color.a, color.b * color.a, color.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

Painter::Painter() {
  // FlatPen lists an area's corners clockwise with y upwards, which makes that side the front.
  glFrontFace(GL_CW);
  glDisable(GL_DITHER);
  glPolygonOffset(kFlatDepthSlope, kFlatDepthUnits);
  glGenBuffers(BufferCount, buffers.data());
  glGenVertexArrays(1, &quadArray);
  glBindVertexArray(quadArray);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[QuadVertices]);
  DescribeFlatVertex();

  // For meshes without these arrays.
  glVertexAttrib3f(MeshInput::Normal, 0, 1, 0);
  // These constants belong to the context and not to a vertex array, so setting them once is
  // enough for the inputs that UploadMesh switches off.
  glVertexAttrib4f(MeshInput::Extra, 0, 0, 0, 0);
  glVertexAttrib4f(MeshInput::VertexColor, 1, 1, 1, 1);
}

Painter::~Painter() {
  glDeleteVertexArrays(1, &quadArray);
  glDeleteBuffers(BufferCount, buffers.data());
}

void Painter::Upload(const Preload& preload) {
  for (const MeshPtr& mesh : preload.meshes) resources.Bind(*mesh);
  // Sending the given mip levels ahead of drawing also preserves them: later binds find the
  // version unchanged and do not generate others.
  for (const auto& [texture, smallerLevels] : preload.pictures) {
    resources.Bind(texture.get(), ShaderProgram::kTextureUnit, smallerLevels);
  }
}

void Painter::Upload(const DrawList& list) {
  resources.FreeOrphans();
  // Must come before the indices are streamed, or their buffer would replace that of the mesh
  // whose vertex array was bound last.
  glBindVertexArray(quadArray);
  Stream(GL_ELEMENT_ARRAY_BUFFER, buffers[QuadIndices], list.QuadIndices());
  StreamBlocks(buffers[QuadVertices], list.QuadBlocks());
  Stream(GL_ARRAY_BUFFER, buffers[Instances], list.Instances());
  resources.BindGlyphAtlas(ShaderProgram::kAtlasUnit);
  for (const Batch& batch : list.Batches()) {
    if (batch.look.mesh != nullptr) resources.Bind(*batch.look.mesh);
    if (batch.look.texture != nullptr) resources.Bind(batch.look.texture, ShaderProgram::kTextureUnit);
  }
}

void Painter::Draw(const DrawList& list, const Surface& surface, const ViewUniforms& view, Color background) {
  Clear(surface, background);
  const ShaderProgram* inUse = nullptr;
  for (const Batch& batch : list.Batches()) {
    const ShaderProgram& program = ProgramFor(batch.look);
    if (!program.IsUsable()) continue;
    // Consecutive batches that share a program set the view once: programs A, A, B call Use twice.
    if (std::exchange(inUse, &program) != &program) program.Use(view);
    program.SetLook(batch.look, resources);
    SetRasterState(batch.look);
    if (batch.look.mesh != nullptr) {
      DrawMeshes(batch);
    } else {
      glBindVertexArray(quadArray);
      // `first` counts indices, so a batch that starts at index 6 begins at byte 24.
      glDrawElements(GL_TRIANGLES, batch.count, GL_UNSIGNED_INT, Offset(batch.first * sizeof(std::uint32_t)));
    }
  }
}

void Painter::DrawMeshes(const Batch& batch) {
  resources.Bind(*batch.look.mesh);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[Instances]);
  // The instance is passed as a row of Vec4 inputs that advance once per instance. The pointers
  // are set anew for each batch because its first instance is part of the offset: with `first` at
  // 3, input 2 starts 32 bytes into the fourth instance.
  for (GLuint i = 0; i < sizeof(MeshInstance) / sizeof(Vec4); ++i) {
    const GLuint input = MeshInput::FirstOfInstance + i;
    glEnableVertexAttribArray(input);
    glVertexAttribDivisor(input, 1);
    glVertexAttribPointer(input, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          Offset(batch.first * sizeof(MeshInstance) + i * sizeof(Vec4)));
  }
  const auto indexCount = static_cast<GLsizei>(batch.look.mesh->Data().indices.size());
  glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, batch.count);
}

// Looks with equal keys share a program, made on first need. One that turned out unusable is kept
// as well, so it is not built again each frame. The programs are held by pointer, so that
// references to them, such as the one Draw remembers, survive the list growing.
const ShaderProgram& Painter::ProgramFor(const Look& look) {
  const ProgramKey key = ProgramKey::Of(look);
  const auto found = std::ranges::find(programs, key, &ShaderProgram::Key);
  return found != programs.end() ? **found : *programs.emplace_back(std::make_unique<ShaderProgram>(key));
}

// The surface carries just the framebuffer's name, which FreeOrphans may delete once the target is
// gone.
Surface Painter::SurfaceOf(const RenderTarget& target) {
  return {resources.FramebufferOf(target), target.Width(), target.Height()};
}

Bitmap Painter::Read(const Surface& surface) {
  Bitmap bitmap{surface.width, surface.height};
  bitmap.pixels.resize(static_cast<std::size_t>(surface.width) * surface.height);
  glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
  glReadPixels(0, 0, surface.width, surface.height, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.pixels.data());
  // The alpha left by blending says nothing about the finished picture, so the image is made
  // opaque.
  for (Pixel& pixel : bitmap.pixels) pixel.a = UINT8_MAX;
  // OpenGL returns the bottom row first.
  bitmap.FlipVertically();
  return bitmap;
}

}  // namespace Corvendale::Engine
