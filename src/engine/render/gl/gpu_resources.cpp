/*
 * Keeps the graphics device's copies of meshes, textures, framebuffers and the glyph atlas in step
 * with the program's own data. Binding a resource looks up its copy, makes the device objects if
 * their names are still zero, and uploads again when the version stored in the copy differs from
 * the resource's. Each copy is shared between the resource and the list held here, so a copy whose
 * resource is gone can be told by its use count and freed. The calls here work on the current
 * context and leave what they bind bound, which the drawing code builds on.
 */
#include "engine/render/gl/gpu_resources.h"

#include <bit>

#include <epoxy/gl.h>

#include "engine/glyphs/font.h"
#include "engine/render/gl/shaders.h"

namespace Corvendale::Engine {
namespace {

constexpr float kAnisotropy = 4;

// Resetting the copy to zero names matters beyond tidiness: a resource may outlive the
// GpuResources that served it and still hold this copy, and CopyOf takes a zero name as the sign
// to make a new one.
void Free(GpuCopy& copy) {
  switch (copy.kind) {
    case GpuCopy::Kind::Mesh:
      glDeleteVertexArrays(1, &copy.names[0]);
      glDeleteBuffers(2, &copy.names[1]);
      break;
    case GpuCopy::Kind::Texture:
      glDeleteTextures(1, &copy.names[0]);
      break;
    case GpuCopy::Kind::Framebuffer:
      glDeleteFramebuffers(1, &copy.names[0]);
      break;
  }
  copy = {};
}

template <class T>
GLsizeiptr BytesOf(const std::vector<T>& values) {
  return static_cast<GLsizeiptr>(values.size() * sizeof(T));
}

// Expects the mesh's vertex array and both its buffers to be bound, since the vertex array records
// the attribute layout. The arrays lie one after the other in a single buffer rather than
// interleaved: if the first holds four elements of 12 bytes, the second starts at byte 48.
void UploadMesh(const MeshData& data, GLenum usage) {
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, BytesOf(data.indices), data.indices.data(), usage);
  glBufferData(
      GL_ARRAY_BUFFER,
      BytesOf(data.positions) + BytesOf(data.normals) + BytesOf(data.uvs) + BytesOf(data.extras) + BytesOf(data.colors),
      nullptr, usage);
  GLintptr offset = 0;
  const auto upload = [&offset]<class T>(GLuint input, const std::vector<T>& values) {
    // An input without data must be switched off, as the vertex array may still have it on from an
    // earlier version of the mesh. It then reads the constant that the context holds for it, and
    // takes no room in the buffer.
    if (values.empty()) return glDisableVertexAttribArray(input);
    glBufferSubData(GL_ARRAY_BUFFER, offset, BytesOf(values), values.data());
    glEnableVertexAttribArray(input);
    glVertexAttribPointer(input, sizeof(T) / sizeof(float), GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(offset));
    offset += BytesOf(values);
  };
  upload(MeshInput::Position, data.positions);
  upload(MeshInput::Normal, data.normals);
  upload(MeshInput::Uv, data.uvs);
  upload(MeshInput::Extra, data.extras);
  upload(MeshInput::VertexColor, data.colors);
}

void SetSampling(const TextureSettings& settings) {
  const auto wrap = [](TextureWrap mode) { return mode == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE; };
  const GLint enlarging = settings.filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
  const bool mipmapped = settings.filter == TextureFilter::Mipmapped;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, enlarging);
  // Mip levels come into play only when a texture is shrunk, so the enlarging filter has no
  // mipmapped form.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : enlarging);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(settings.wrapU));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(settings.wrapV));
  if (mipmapped && !IsSoftwareRenderer() && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, kAnisotropy);
  }
  if (settings.format != TextureFormat::Bgra) return;
  // The bytes are uploaded as if they were RGBA, so red and blue trade places when sampled, and
  // the fourth byte is ignored in favour of full opacity.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
}

void AllocateTexture(const Texture& texture) {
  const TextureSettings& settings = texture.Settings();
  const auto longerSide = static_cast<unsigned>(std::max(texture.Width(), texture.Height()));
  // The storage cannot change its size, format or level count afterwards. The bit width of the
  // longer side counts the levels down to a single texel: 300 gives 9, for 300, 150, 75, 37, 18,
  // 9, 4, 2 and 1.
  glTexStorage2D(GL_TEXTURE_2D, settings.filter == TextureFilter::Mipmapped ? std::bit_width(longerSide) : 1,
                 settings.format == TextureFormat::Depth ? GL_DEPTH_COMPONENT24 : GL_RGBA8, texture.Width(),
                 texture.Height());
  SetSampling(settings);
}

}  // namespace

bool IsSoftwareRenderer() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name != nullptr && std::string_view(name).starts_with("llvmpipe");
}

GpuResources::~GpuResources() {
  for (const auto& copy : copies) Free(*copy);
  glDeleteTextures(1, &atlas);
}

GpuCopy& GpuResources::CopyOf(const GpuBacked& resource, GpuCopy::Kind kind) {
  // A copy returned with a zero name tells the caller to make the device objects itself.
  if (!resource.gpuCopy || resource.gpuCopy->names[0] == 0) {
    resource.gpuCopy = copies.emplace_back(std::make_shared<GpuCopy>(GpuCopy{kind}));
  }
  return *resource.gpuCopy;
}

void GpuResources::Bind(const Mesh& mesh) {
  GpuCopy& copy = CopyOf(mesh, GpuCopy::Kind::Mesh);
  auto& [vertexArray, vertices, indices] = copy.names;
  const bool isNew = vertexArray == 0;
  if (isNew) {
    glGenVertexArrays(1, &vertexArray);
    // Fills `vertices` and `indices` together, as the two are neighbours in the copy's array of
    // names.
    glGenBuffers(2, &vertices);
  }
  glBindVertexArray(vertexArray);
  // Stores the new version while comparing the old one. The vertex array is already bound by now,
  // so an unchanged mesh is ready to draw, and the index buffer bound below is recorded in the
  // right one.
  if (std::exchange(copy.version, mesh.Version()) == mesh.Version()) return;
  glBindBuffer(GL_ARRAY_BUFFER, vertices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
  UploadMesh(mesh.Data(), isNew ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
}

void GpuResources::Bind(const Texture* texture, int unit, std::span<const Bitmap> smallerLevels) {
  glActiveTexture(GL_TEXTURE0 + unit);
  if (texture == nullptr) return glBindTexture(GL_TEXTURE_2D, 0);
  GpuCopy& copy = CopyOf(*texture, GpuCopy::Kind::Texture);
  const bool isNew = copy.names[0] == 0;
  if (isNew) glGenTextures(1, &copy.names[0]);
  glBindTexture(GL_TEXTURE_2D, copy.names[0]);
  if (isNew) AllocateTexture(*texture);
  // A texture without pixels gets its storage but no upload.
  if (std::exchange(copy.version, texture->Version()) == texture->Version() || texture->Pixels().empty()) return;
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->Width(), texture->Height(), GL_RGBA, GL_UNSIGNED_BYTE,
                  texture->Pixels().data());
  // Given levels need a mipmapped texture, since others have storage for level 0 alone.
  for (int level = 1; const Bitmap& smaller : smallerLevels) {
    glTexSubImage2D(GL_TEXTURE_2D, level++, 0, 0, smaller.width, smaller.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    smaller.pixels.data());
  }
  if (smallerLevels.empty() && texture->Settings().filter == TextureFilter::Mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
}

void GpuResources::BindGlyphAtlas(int unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  const bool isNew = atlas == 0;
  if (isNew) glGenTextures(1, &atlas);
  glBindTexture(GL_TEXTURE_2D, atlas);
  if (isNew) {
    // Filtering reads a little past the last shelf, so that must be empty rather than undefined.
    const std::vector<std::uint8_t> empty(Fonts::kAtlasSide * Fonts::kAtlasSide);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Fonts::kAtlasSide, Fonts::kAtlasSide, 0, GL_RED, GL_UNSIGNED_BYTE,
                 empty.data());
    SetSampling({});
  }
  const Fonts& fonts = Fonts::Get();
  if (std::exchange(atlasImageCount, fonts.ImageCount()) == fonts.ImageCount()) return;
  // Rows above the last shelf are complete and are not sent again. If that shelf began at row 96
  // at the last upload, this one starts at row 96 and takes in whatever the shelf has gained
  // since.
  const auto rows = fonts.Atlas().subspan(static_cast<std::size_t>(atlasFinishedRows) * Fonts::kAtlasSide);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, atlasFinishedRows, Fonts::kAtlasSide,
                  static_cast<GLsizei>(rows.size() / Fonts::kAtlasSide), GL_RED, GL_UNSIGNED_BYTE, rows.data());
  atlasFinishedRows = fonts.LastShelfRow();
}

unsigned GpuResources::FramebufferOf(const RenderTarget& target) {
  // The reference stays good while attaching adds more copies to the list, because each copy has
  // its own allocation and only the pointers to it move.
  GLuint& framebuffer = CopyOf(target, GpuCopy::Kind::Framebuffer).names[0];
  if (framebuffer != 0) return framebuffer;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  const auto attach = [this](GLenum point, const Texture& texture) {
    // Binding comes first because it creates the texture whose name is attached next.
    Bind(&texture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture.gpuCopy->names[0], 0);
  };
  attach(GL_COLOR_ATTACHMENT0, *target.ColorTexture());
  attach(GL_DEPTH_ATTACHMENT, *target.DepthTexture());
  return framebuffer;
}

void GpuResources::FreeOrphans() {
  std::erase_if(copies, [](const std::shared_ptr<GpuCopy>& copy) {
    // A count of one means that the list here is the last holder.
    if (copy.use_count() > 1) return false;
    Free(*copy);
    return true;
  });
}

}  // namespace Corvendale::Engine
