/*
 * Builds meshes and images in memory and checks what is accepted, kept and refused. Meshes are
 * judged by triangle winding and by arrays that fit together; images go through EncodePng and
 * DecodeImage, with a PNG put together by hand for the case of oversized data.
 */
#include <gmock/gmock.h>
#define ZLIB_CONST
#include <zlib.h>

#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace Corvendale::Engine {
namespace {

TEST(Mesh, PrimitivesWindTowardsTheirNormals) {
  using namespace Primitives;
  for (const MeshData& mesh : {Quad(), Grid({2, 3}, 2, 3), Disc(), Box(), Sphere(), Cylinder(), Cone()}) {
    ASSERT_GT(Mesh(mesh).TriangleCount(), 0);
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
      const auto corner = [&](int n) { return mesh.positions[mesh.indices[i + n]]; };
      const Vec3 front = Cross(corner(1) - corner(0), corner(2) - corner(0));
      const Vec3 normal = mesh.normals[mesh.indices[i]];
      // Corners (0,0,0), (1,0,0), (0,1,0) give a front of (0,0,1); swapping the last two gives
      // (0,0,-1), which fails against a normal of (0,0,1). The small negative bound leaves room
      // for rounding and for triangles without area.
      ASSERT_GT(Dot(front, normal), -1e-6F) << "of " << mesh.indices.size();
      // Catches a shape turned inside out, whose winding and normals are both reversed and so
      // still agree with each other.
      ASSERT_GT(Dot(corner(0), normal), -1e-6F) << "of " << mesh.indices.size();
    }
  }
}

TEST(Mesh, RefusesArraysThatDisagree) {
  EXPECT_THROW(Mesh({.positions = {kZero, kUp}, .indices = {0, 1, 2}}), std::invalid_argument);
  Mesh mesh(Primitives::Quad());
  EXPECT_THROW(mesh.Edit([](MeshData& data) { data.uvs.pop_back(); }), std::invalid_argument);
  // The throwing edit leaves the mesh with no triangles, not with those it had before.
  EXPECT_EQ(mesh.TriangleCount(), 0);
}

TEST(Bitmap, SurvivesPngAndRejectsDamage) {
  const Bitmap picture{1, 2, {{255, 0, 0, 255}, {0, 0, 255, 128}}};
  const std::string png = EncodePng(picture);
  EXPECT_EQ(DecodeImage(png).value().pixels, picture.pixels);
  // Rows are turned over: row 1 of the texture is row 0 of this two-row bitmap.
  EXPECT_EQ(Texture(picture).At(0, 1), picture.At(0, 0));
  EXPECT_FALSE(DecodeImage(png.substr(0, png.size() / 2)));
  EXPECT_FALSE(DecodeImage("<html>"));
  EXPECT_FALSE(DecodeImage(""));
}

// A PNG file of a small picture whose data unpacks to far more than the picture's rows.
std::string PngWithEndlessData(std::uint32_t side, std::size_t unpackedBytes) {
  const auto bigEndian = [](std::uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
  };
  const auto chunk = [&](std::string_view type, const std::string& data) {
    const std::string typed = std::string(type) + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size());
    return bigEndian(data.size()) + typed + bigEndian(crc);
  };
  const std::string zeros(unpackedBytes, '\0');
  std::string packed(compressBound(zeros.size()), '\0');
  // Goes in as the room available and comes back as the bytes used, to which packed is then cut.
  uLongf packedSize = packed.size();
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(zeros.data()),
            zeros.size(), Z_BEST_COMPRESSION);
  packed.resize(packedSize);
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", bigEndian(side) + bigEndian(side) + std::string("\x08\x06\0\0\0", 5)) +
         chunk("IDAT", packed) + chunk("IEND", "");
}

TEST(Bitmap, DecodesOnlyPicturesWithinTheSizeItsUseCanShow) {
  const Bitmap wide{9, 2, std::vector<Pixel>(18, {10, 200, 30, 255})};
  const std::string png = EncodePng(wide);
  EXPECT_EQ(DecodeImage(png, 9).value().pixels, wide.pixels);
  EXPECT_FALSE(DecodeImage(png, 8));
  // The same 18 pixels as 2 by 9, so the height is held to the limit too.
  EXPECT_FALSE(DecodeImage(EncodePng({2, 9, wide.pixels}), 8));

  // Rows of a filter byte and four zero bytes a pixel.
  EXPECT_EQ(DecodeImage(PngWithEndlessData(4, 4 * 17)).value().pixels, std::vector<Pixel>(16));
  // The header still says 4 by 4, which needs 68 bytes, while 64 << 20 is 67,108,864: the surplus
  // data must cause the refusal, not the stated size.
  EXPECT_FALSE(DecodeImage(PngWithEndlessData(4, 64 << 20)));
}

}  // namespace
}  // namespace Corvendale::Engine
