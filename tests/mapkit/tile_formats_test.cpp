/*
 * Builds tiny vector tiles, gzip data and a height picture, then checks what the decoders and the
 * building mesher make of them. The helpers write inputs whose right answers can be worked out by
 * hand, and the tests feed them through DecodeVectorTile, Unpacked and Relief::Decode, and on into
 * BuildBuildings or a height modifier. The same yard and shed serve for reading, damage, volume
 * and filtering, so changing that geometry changes the expected numbers in several tests.
 */
#include <gmock/gmock.h>
#include <protozero/pbf_writer.hpp>
#include <zlib.h>

#include "mapkit/flat/buildings.h"
#include "mapkit/streaming.h"
#include "tests/engine/support/scene_test.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace Corvendale::MapKit {
namespace {

using Engine::Vec2;
using Engine::Vec3;
using testing::ElementsAre;
using Testing::IsNear;

// On a grid of 10: a square of 8 with a hole of 2, and a triangle beside it.
const std::vector<std::uint32_t> kYardAndShed{9, 0,  0,  26, 16, 0, 0, 16, 15, 0, 15,  //
                                              9, 4,  11, 26, 0,  4, 4, 0,  0,  3, 15,  //
                                              9, 10, 3,  18, 2,  0, 0, 2,  15};

// Both layers carry the same geometry, so a reader that ignored the layer's name would find two
// features instead of one. The default tags 0, 0 pair the first key, render_height, with the first
// value, 12, which the decoder hands out as height.
std::string VectorTile(const std::vector<std::uint32_t>& geometry, std::vector<std::uint32_t> tags = {0, 0}) {
  std::string bytes;
  protozero::pbf_writer tile(bytes);
  for (const char* name : {"water", "building"}) {
    protozero::pbf_writer layer(tile, 3);
    {
      protozero::pbf_writer feature(layer, 2);
      feature.add_packed_uint32(2, tags.begin(), tags.end());
      feature.add_enum(3, 3);
      feature.add_packed_uint32(4, geometry.begin(), geometry.end());
    }
    layer.add_string(1, name);
    layer.add_string(3, "render_height");
    protozero::pbf_writer(layer, 4).add_sint64(6, 12);
    layer.add_uint32(5, 10);
  }
  return bytes;
}

std::string Gzipped(const std::string& bytes) {
  const Testing::TemporaryFolder folder;
  gzFile file = gzopen((folder / "packed").c_str(), "wb");
  gzwrite(file, bytes.data(), bytes.size());
  gzclose(file);
  return Testing::ReadFile(folder / "packed");
}

// Heights of 100 m at the north-west corner, rising by 8 m to the east edge and falling by 16 m to the south edge.
std::string SlopeTile() {
  Engine::Bitmap picture{8, 8, std::vector<Engine::Pixel>(64)};
  for (int i = 0; i < 64; ++i) {
    // One step is 0.1 m, so 10 steps a column make 8 m over eight columns. The 5 and 10 put each
    // sample at its pixel's centre: the first holds 101000 + 5 - 10 = 100995, or 99.5 m, and the
    // corner's 100 m must be extrapolated.
    const int steps = 101000 + (i % 8 * 10 + 5) - (i / 8 * 20 + 10);
    picture.pixels[i] = {std::uint8_t(steps >> 16), std::uint8_t(steps >> 8), std::uint8_t(steps), 255};
  }
  return Engine::EncodePng(picture);
}

const Rings kSquare{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

TEST(TileId, FollowsTheSlippyMapScheme) {
  const ChartPoint berlin = ChartPoint::At(52.5200, 13.4050);
  EXPECT_EQ(TileId::Containing(berlin, 14).Address("t/{z}/{x}/{y}?z={z}"), "t/14/8802/5373?z=14");
  EXPECT_NEAR(berlin.Latitude(), 52.52, 1e-10);
  EXPECT_EQ(TileId::Containing(ChartPoint::At(90, 0), 3), (TileId{3, 4, 0}));
  EXPECT_EQ((TileId{3, -1, 2}).Address("{x}"), "7");
}

TEST(VectorTile, ReadsPolygonsWithHolesFromTheNamedLayerPlainOrGzipped) {
  for (const std::string& bytes : {VectorTile(kYardAndShed), Gzipped(VectorTile(kYardAndShed))}) {
    const auto features = DecodeVectorTile(bytes, "building");
    ASSERT_EQ(features.size(), 1U);
    EXPECT_EQ(features[0].Number("height"), 12);
    const auto& polygons = features[0].polygons;
    ASSERT_THAT(polygons, ElementsAre(testing::SizeIs(2), testing::SizeIs(1)));
    // 8 by 8 on the grid of 10 gives 0.64 and the 2 by 2 hole -0.04: outer rings are positive,
    // holes negative. The tile's top left origin becomes (0, 1), since decoded y grows northwards.
    EXPECT_NEAR(SignedArea(polygons[0][0]), 0.64, 1e-6);
    EXPECT_NEAR(SignedArea(polygons[0][1]), -0.04, 1e-6);
    EXPECT_THAT(polygons[0][0], testing::Contains(Vec2(0, 1)));
  }
}

// In turn: bytes cut off the end, a cut gzip stream, a move without its y, a line before any move,
// a move that claims 536870911 points but brings one, a tag naming a value that isn't there, and a
// key without a value.
TEST(VectorTile, RejectsDamagedTiles) {
  const std::string good = VectorTile(kYardAndShed);
  for (const std::string& bytes :
       {good.substr(0, good.size() - 3), Gzipped(good).substr(0, 30), VectorTile({9, 0}), VectorTile({10, 2, 2}),
        VectorTile({0xFFFFFFF9, 2, 2}), VectorTile(kYardAndShed, {0, 1}), VectorTile(kYardAndShed, {0})}) {
    EXPECT_THROW(DecodeVectorTile(bytes, "building"), FormatError);
  }
}

// A ring that zigzags between two corners, so that none is dropped as a repeat.
std::vector<std::uint32_t> Zigzag(std::uint32_t corners) {
  // A command keeps its kind in the low three bits and its repeat count above them: 9 is one move,
  // and the 2 marks lines, corners - 1 of them. The steps 2 and 1 mean +1 and -1.
  std::vector<std::uint32_t> geometry{9, 0, 0, (corners - 1) << 3U | 2U};
  for (std::uint32_t i = 1; i < corners; ++i) geometry.insert(geometry.end(), {i % 2 == 1 ? 2U : 1U, 0});
  return geometry;
}

TEST(VectorTile, RefusesTilesThatUnpackOrSpreadBeyondAnyTown) {
  // Both layers hold the ring, 180000 corners together, so passing here shows that the limit of
  // 100000 does not apply to their sum.
  EXPECT_EQ(DecodeVectorTile(VectorTile(Zigzag(90'000)), "building").size(), 0U);  // has no area, but was read whole
  for (const auto& [bytes, reason] :
       {std::pair{Gzipped(std::string(17 << 20, '\0')), "The gzip data unpacks to too much"},
        std::pair{VectorTile(Zigzag(100'001)), "The vector tile has more than 100000 corners"}}) {
    try {
      DecodeVectorTile(bytes, "building");
      ADD_FAILURE() << reason;
    } catch (const FormatError& failure) {
      EXPECT_STREQ(failure.what(), reason);
    }
  }
}

TEST(Unpacking, StopsAtTheLimitAndHoldsNoMoreThanIt) {
  const std::string plain(3 << 20, 'x');
  EXPECT_EQ(Unpacked(Gzipped(plain), plain.size()), plain);
  // A buffer that grew by doubling could end up larger than the limit; the equal capacity rules
  // that out.
  EXPECT_EQ(Unpacked(Gzipped(plain), plain.size()).capacity(), plain.size());
  EXPECT_THROW(Unpacked(Gzipped(plain), plain.size() - 1), FormatError);
  EXPECT_THROW(Unpacked(plain, plain.size() - 1), FormatError);
}

TEST(Relief, DecodesHeightsOutToTheEdgesAndFromAnAncestor) {
  const Relief whole = Relief::Decode(SlopeTile());
  EXPECT_NEAR(whole.HeightAt({0, 1}), 100, 0.01);
  EXPECT_NEAR(whole.HeightAt({1, 0}), 92, 0.01);
  EXPECT_THAT(whole.BuildMesh(10).positions.front(), IsNear({-5, 84, -5}, 0.01F));

  // Column 3 and row 7 are both odd, so one level up this tile is the south-east quarter. Its
  // north-west corner is the middle of the slope, 100 + 4 - 8 = 96 m, doubled by the last
  // argument.
  const Relief southEast = Relief::Decode(SlopeTile(), TileWindow::Of({5, 3, 7}, 1), 2);
  EXPECT_NEAR(southEast.HeightAt({0, 1}), 2 * 96, 0.01);
  EXPECT_THROW(Relief::Decode("no picture"), FormatError);
}

// By the divergence theorem the faces enclose the right volume only if all face outwards and the yard is open.
TEST(Buildings, FaceOutwardsAroundAnOpenYard) {
  const auto features = DecodeVectorTile(VectorTile(kYardAndShed), "building");
  const Engine::MeshData mesh = BuildBuildings(features, {}, {}, 10, {});
  float volume = 0;
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    const Vec3 a = mesh.positions[mesh.indices[i]];
    const Vec3 normal = Engine::Cross(mesh.positions[mesh.indices[i + 1]] - a, mesh.positions[mesh.indices[i + 2]] - a);
    EXPECT_THAT(mesh.normals[mesh.indices[i]], IsNear(Engine::Normalized(normal)));
    // Each face adds the signed volume of the tetrahedron it spans with the origin. The mesh has
    // no floor, but the buildings stand at y = 0, in the origin's plane, where a floor would add
    // nothing.
    volume += Engine::Dot(a, normal) / 6;
  }
  EXPECT_NEAR(volume, (64 - 4 + 0.5) * 12, 0.01);
}

TEST(Buildings, BelongToOneQuarterOfAnAncestorEachAndObeyTheFilter) {
  const auto features = DecodeVectorTile(VectorTile(kYardAndShed), "building");
  const auto corners = [&](TileWindow window, BuildingShaping shaping = {}) {
    return BuildBuildings(features, window, {}, 10, shaping).positions.size();
  };
  // A corner yields five vertices: one in the roof and two in each of the walls meeting there. The
  // square reaches beyond 0.5 both ways, yet counts whole in this quarter and not at all in the
  // one at (0, 0.5).
  EXPECT_EQ(corners({0, 0, 0.5}), 8U * 5);
  EXPECT_EQ(corners({0.5, 0, 0.5}), 3U * 5);
  EXPECT_EQ(corners({0, 0.5, 0.5}), 0U);
  EXPECT_EQ(corners({}, {BuildingHeightKnowledgeFilter{PassType::BuildingsOfKnownHeight}}), 11U * 5);
  EXPECT_EQ(corners({}, {BuildingHeightKnowledgeFilter{PassType::BuildingsOfUnknownHeight}}), 0U);
}

TEST(Buildings, RiseFromTheSlopeByTheirProperties) {
  struct Case {
    decltype(VectorFeature::properties) properties;
    float unitsPerMetre;
    float roof, foot;
    std::string logged;
  };
  // The ground runs from 84 m to 108 m.
  for (const Case& row : std::vector<Case>{
           {{{"height", 12.0}}, 1, 120, 84},
           {{{"height", "12"}, {"min_height", 4.0}}, 1, 120, 112},
           {{{"height", 12.0}, {"min_height", 4.0}}, 2, 132, 116},
           {{{"height", 3.0}, {"min_height", 2.0}}, 1, 138, 84},
           {{}, 1, 138, 84},
           {{{"height", "tall"}}, 1, 138, 84, "Property: 'height' must contain a numerical value."},
           {{{"height", 12.0}, {"min_height", "x"}}, 1, 120, 84, "'min_height' must contain a numerical value for"}}) {
    const Testing::LogCapture log;
    const VectorFeature feature{{kSquare}, row.properties};
    // Roofs are measured from the highest ground under the footprint, 108 + 12 = 120, and walls
    // reach down to the lowest, 84, unless min_height lifts the foot to 108 + 4 = 112. With a
    // missing or unreadable height, or one of just 3 m, the roof comes out 30 m above the highest
    // ground and the foot stays at 84.
    FeatureMesh mesh = FeatureMesh::Footprint(kSquare, Relief::Decode(SlopeTile()), 10);
    WorldSizeBuildingHeightModifier().Run(&feature, mesh, row.unitsPerMetre);
    EXPECT_NEAR(mesh.vertices.front().y, row.roof, 0.01);
    EXPECT_NEAR(mesh.vertices.back().y, row.foot, 0.01);
    EXPECT_TRUE(row.logged.empty() ? log.Text().empty() : log.Contains(row.logged));
  }
}

TEST(Buildings, TellRoofsFromWallsInTheirTextureChannels) {
  const VectorFeature feature{{kSquare}, {{"height", 12.0}}};
  FeatureMesh mesh = FeatureMesh::Footprint(kSquare, {}, 10);
  WorldSizeBuildingHeightModifier().Run(&feature, mesh);
  EXPECT_EQ(mesh.uvs[0][0], Vec2(5, -5));  // (-5, -5) turned by 90°, as the first edge leads east
  EXPECT_EQ(mesh.uvs[2][0], Vec2(std::numeric_limits<float>::max()));
  // Vertex 7 belongs to the first wall, as the four roof vertices come first. Its third channel
  // holds the wall's width and height, 10 by 12.
  EXPECT_THAT((std::array{mesh.uvs[0][7], mesh.uvs[1][7], mesh.uvs[2][7]}),
              ElementsAre(Vec2(10, -12), Vec2(1, 1), Vec2(10, 12)));
  EXPECT_THAT(mesh.submeshes, ElementsAre(testing::SizeIs(6), testing::SizeIs(24)));
}

TEST(Triangulation, SurvivesPolygonsThatCannotBeFilled) {
  EXPECT_THAT(Triangulate({{{0, 0}, {1, 1}}}), testing::IsEmpty());
  EXPECT_THAT(Triangulate({{{0, 0}, {1, 0}, {NAN, 1}}}), testing::IsEmpty());
  EXPECT_THAT(Triangulate({{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}), testing::Each(testing::Lt(4U)));
  EXPECT_THAT(Triangulate({kSquare[0], {{5, 5}, {6, 5}, {6, 6}}}), testing::Each(testing::Lt(7U)));
}

}  // namespace
}  // namespace Corvendale::MapKit
