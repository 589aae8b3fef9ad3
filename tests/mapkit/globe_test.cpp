#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>

#include "engine/assets/assets.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "mapkit/demo_area.h"
#include "mapkit/globe/tile_model.h"
#include "mapkit/globe/tileset.h"
#include "mapkit/streaming.h"
#include "tests/engine/support/scene_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/tasks.h"
#include "tests/support/web/web_server.h"

namespace Corvendale::MapKit {
namespace {

using Engine::Vec3;
using testing::ElementsAre;
using Testing::IsNear;

constexpr GlobePosition kTakeOff{DemoArea::kLongitude, DemoArea::kLatitude,
                                 DemoArea::kElevationMetres + DemoArea::kGeoidHeightMetres};

// At 0°, 0° the globe's x is up, y is east and z is north, which glTF calls x, -z and y. This triangle faces up, and
// reaches from 100 m west and south to 300 m east and north.
constexpr std::array<std::array<float, 3>, 3> kTriangle{{{0, -100, 100}, {0, -100, -300}, {0, 300, 100}}};

std::string Word(std::uint32_t value) { return {reinterpret_cast<const char*>(&value), sizeof value}; }

std::string Glb(const std::string& binary, std::string_view primitive, std::string_view accessors, double lift) {
  const std::string json =
      fmt::format(R"({{"scenes":[{{"nodes":[0]}}],"nodes":[{{"translation":[{},0,0],"children":[1]}},{{"mesh":0}}],)"
                  R"("meshes":[{{"primitives":[{{"attributes":{{"POSITION":0}}{}}}]}}],"accessors":[{}],)"
                  R"("buffers":[{{}}],"bufferViews":[{{"buffer":0,"byteLength":{}}}]}})",
                  lift, primitive, accessors, binary.size());
  return "glTF" + Word(2) + Word(0) + Word(json.size()) + "JSON" + json + Word(binary.size()) + "BIN" + '\0' + binary;
}

std::string PlainGlb(double lift, std::string_view count = "3") {
  return Glb({reinterpret_cast<const char*>(&kTriangle), sizeof kTriangle}, "",
             fmt::format(R"({{"bufferView":0,"componentType":5126,"count":{},"type":"VEC3"}})", count), lift);
}

std::string DracoGlb(double lift) {
  draco::TriangleSoupMeshBuilder builder;
  builder.Start(1);
  const int positions = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
  builder.SetAttributeValuesForFace(positions, draco::FaceIndex(0), &kTriangle[0], &kTriangle[1], &kTriangle[2]);
  draco::EncoderBuffer packed;
  EXPECT_TRUE(draco::Encoder().EncodeMeshToBuffer(*builder.Finalize(), &packed).ok());
  return Glb({packed.data(), packed.size()},
             R"(,"indices":1,"extensions":{"KHR_draco_mesh_compression":{"bufferView":0,"attributes":{"POSITION":0}}})",
             R"({"componentType":5126,"count":3,"type":"VEC3"},{"componentType":5123,"count":3,"type":"SCALAR"})",
             lift);
}

std::string B3dm(const std::string& glb) {
  const std::string features = R"({"BATCH_LENGTH":0,"RTC_CENTER":[6378137,0,0]})";
  return "b3dm" + Word(1) + Word(0) + Word(features.size()) + Word(0) + Word(2) + Word(0) + features + "{}" + glb;
}

std::string Tile(std::string_view uri, double error = 0, std::string_view more = "") {
  return fmt::format(R"({{"boundingVolume":{{"region":[-5e-5,-5e-5,5e-5,5e-5,0,50]}},"geometricError":{},)"
                     R"("content":{{"uri":"{}"}}{}}})",
                     error, uri, more);
}

std::string Family(std::string_view refine, const std::string& children) {
  return R"({"root":)" + Tile("5.b3dm", 10, fmt::format(R"(,"refine":"{}","children":[{}])", refine, children)) + "}";
}

TEST(TileModel, PlacesPlainAndDracoContentOnTheGlobeFacingUp) {
  TileNode lifted;
  lifted.transform[3].x = 6378137;
  for (const TileModel& model : {DecodeTileModel(B3dm(PlainGlb(7)), {}), DecodeTileModel(B3dm(DracoGlb(7)), {}),
                                 DecodeTileModel(PlainGlb(7), lifted)}) {
    const Engine::MeshData& mesh = model.surfaces.at(0).mesh->Data();
    std::vector<Vec3> corners;
    for (const auto index : mesh.indices) {
      corners.push_back(LocalFrame({0, 0, 0}).ToLocal(model.frame.ToEcef(mesh.positions[index])));
    }
    ASSERT_THAT(corners,
                testing::UnorderedElementsAre(IsNear({-100, 7, -100}), IsNear({300, 7, -100}), IsNear({-100, 7, 300})));
    EXPECT_GT(Engine::Cross(corners[1] - corners[0], corners[2] - corners[0]).y, 0);
  }
}

TEST(TileModel, RejectsDamagedAndForeignContent) {
  const std::string good = B3dm(PlainGlb(0));
  for (std::size_t size = 0; size < good.size(); size += 7) {
    EXPECT_THROW(DecodeTileModel(good.substr(0, size), {}), FormatError) << size;
  }
  for (const std::string& bytes :
       {PlainGlb(0, "4"), PlainGlb(0, "-1"), PlainGlb(0, "\"3\""), "pnts" + good.substr(4)}) {
    EXPECT_THROW(DecodeTileModel(bytes, {}), FormatError);
  }
}

TEST(TileTree, AppliesTransformsToBoxesAndSpheresButNotToRegions) {
  const TileNodePtr root = ParseTileset(R"({"root":{"refine":"ADD","geometricError":4,
      "transform":[0,2,0,0, -2,0,0,0, 0,0,2,0, 100,0,0,1], "boundingVolume":{"box":[0,0,0, 10,0,0, 0,1,0, 0,0,0]},
      "children":[{"geometricError":0,"boundingVolume":{"sphere":[5,0,0,3]},"contents":[{"uri":"a"},{"url":"b"}]},
                  {"geometricError":0,"boundingVolume":{"region":[2,-1.5,-2,1.5,0,100]}}]}})",
                                        "http://host/set/tileset.json");
  EXPECT_EQ(root->geometricError, 8);
  EXPECT_NEAR(root->volume.DistanceTo({100, 25, 0}), 5, 1e-9);
  EXPECT_NEAR(root->volume.DistanceTo({105, 0, 4}), 5, 1e-9);
  const TileNode& sphere = *root->children.at(0);
  EXPECT_TRUE(sphere.addsToParent);
  EXPECT_NEAR(sphere.volume.DistanceTo({100, 10, 10}), 4, 1e-9);
  EXPECT_THAT(sphere.contentUrls, ElementsAre("http://host/set/a", "http://host/set/b"));
  const BoundingVolume& acrossDateLine = root->children.at(1)->volume;
  EXPECT_EQ(acrossDateLine.DistanceTo(GlobePosition{-163, 11, 100}.ToEcef()), 0);
  EXPECT_GT(acrossDateLine.DistanceTo(GlobePosition{0, 0, 0}.ToEcef()), 1e6);
}

TEST(TileTree, ResolvesAddresses) {
  for (const auto& [base, reference, expected] : std::vector<std::array<std::string, 3>>{
           {"https://h/a/t.json?key=1/2", "b c.glb", "https://h/a/b%20c.glb?key=1/2"},
           {"https://h/a/t.json?key=1&s=2", "/b.json?s=3", "https://h/b.json?s=3&key=1"},
           {"https://h/t.json?key=1", "https://other/b.glb", "https://other/b.glb"},
           {"https://h/t.json?key=1", "//other/b.glb", "https://other/b.glb"},
           {"https://h", "b.glb", "https://h/b.glb"},
           {"file:///my maps?/t.json", "0/b.glb", "file:///my maps?/0/b.glb"}}) {
    EXPECT_EQ(ResolveUrl(base, reference), expected);
  }
  EXPECT_THROW(ResolveUrl("https://h/t.json", "file:///etc/passwd"), FormatError);
}

struct FarEastExcluder : TileExcluder {
  bool ShouldExclude(const Engine::Bounds& tile) const override { return tile.min.x > 100; }
};

class GlobeTest : public Testing::SceneTest {
 protected:
  GlobeTest() {
    for (const int height : {5, 10, 20}) server.Serve(fmt::format("/set/{}.b3dm", height), B3dm(PlainGlb(height)));
  }

  void Settle() {
    RunFrames();
    ASSERT_TRUE(RunInRealTimeUntil([this] { return tileset.LoadProgress() == 100; }));
  }
  void Show(const std::string& json) {
    server.Serve("/set/tileset.json", json);
    tileset.SetUrl(server.Url("/set/tileset.json"));
    Settle();
  }
  void ShowTown() {
    georeference.SetOrigin(kTakeOff);
    tileset.SetUrl(FileUrl(Engine::AssetPath(DemoArea::kTilesetFolder) / "tileset.json"));
    Settle();
  }
  void ViewFrom(Vec3 place) {
    Engine::Head().SetPosition(place);
    Settle();
  }
  // The heights of the drawn tiles over a place, from the top down.
  static std::vector<int> Surfaces(float east = 1, float north = 2) {
    std::vector<Engine::Hit> hits;
    Engine::SphereCastAll({{east, 500, north}, Engine::kDown}, 0, Engine::Layers::GlobeMap, 1000, hits);
    std::vector<int> heights;
    for (const Engine::Hit& hit : hits) heights.push_back(std::lround(hit.point.y));
    return heights;
  }
  SampleHeightResult Sample(GlobePosition place) { return Testing::Await(tileset.SampleHeightMostDetailed({place})); }

  Testing::WebServer server;
  Georeference& georeference = AddObject("Globe").Add<Georeference>();
  Tileset& tileset = georeference.Owner().AddChild("Tileset").Add<Tileset>();
};

TEST_F(GlobeTest, AnchorsKeepTheirPlaceAndFollowTheirObject) {
  georeference.SetOrigin(kTakeOff);
  Engine::Object& marker = georeference.Owner().AddChild();
  marker.SetActive(false);
  auto& anchor = marker.Add<GlobeAnchor>();
  anchor.SetPosition({kTakeOff.longitude, kTakeOff.latitude + 0.001, kTakeOff.height + 5});
  EXPECT_THAT(marker.Position(), IsNear({0, 5, 111.42F}, 0.01F));

  georeference.SetScale(2);
  georeference.SetHeight(NAN);
  EXPECT_THAT(marker.Position(), IsNear({0, 10, 222.84F}, 0.02F));
  EXPECT_THAT(marker.LocalScale(), IsNear(Vec3(2)));

  marker.SetLocalPosition({20, 0, 0});
  georeference.SetOrigin({-70, -30, 0});  // far away, where floats would lose the place
  georeference.SetOrigin(kTakeOff);
  EXPECT_THAT(marker.Position(), IsNear({20, 0, 0}));
  EXPECT_NEAR(anchor.Position().longitude, kTakeOff.longitude + 0.00018, 1e-6);
}

TEST_F(GlobeTest, ReplacesThroughAnExternalTilesetByDistance) {
  server.Serve("/set/more/tileset.json", R"({"root":)" + Tile("../10.b3dm") + "}");
  Engine::Head().SetPosition({0, 700, 0});
  Show(Family("REPLACE", Tile("more/tileset.json")));
  EXPECT_THAT(Surfaces(), ElementsAre(5));
  EXPECT_NEAR(Sample({0, 0, 0}).positions[0].height, 10, 0.01);
  ViewFrom({0, 650, 0});
  EXPECT_THAT(Surfaces(), ElementsAre(10));
  ViewFrom({0, 700, 0});
  EXPECT_THAT(Surfaces(), ElementsAre(5));

  georeference.SetHeight(-100);
  EXPECT_THAT(Surfaces(), ElementsAre(105));
}

TEST_F(GlobeTest, AddsChildrenAndSkipsForeignContentWithOneLine) {
  const Testing::LogCapture log;
  server.Serve("/set/cloud", "pnts and so on");
  Show(Family("ADD", Tile("20.b3dm") + "," + Tile("cloud1") + "," + Tile("cloud2")));
  EXPECT_THAT(Surfaces(), ElementsAre(20, 5));
  EXPECT_EQ(log.Count("[Tileset]"), 1U);
}

TEST_F(GlobeTest, KeepsTheParentWhereAChildIsMissing) {
  Show(Family("REPLACE", Tile("gone.b3dm")));
  EXPECT_THAT(Surfaces(), ElementsAre(5));
  EXPECT_NEAR(Sample({0, 0, 0}).positions[0].height, 5, 0.01);
}

TEST_F(GlobeTest, ABadTilesetEndsLoadingAndFailsHeightQueries) {
  EXPECT_THAT(Sample({}).warnings, testing::SizeIs(1));
  server.Serve("/corrupt", R"({"root":{"geometricError":1}})");
  server.Serve("/endless", R"({"root":)" + Tile("endless") + "}");
  for (const std::string& url : {server.Url("/corrupt"), server.Url("/endless"), std::string("http://127.0.0.1:1/t")}) {
    tileset.SetUrl(url);
    Settle();
    EXPECT_THAT(Sample({}).sampleSuccess, ElementsAre(false)) << url;
  }
}

TEST_F(GlobeTest, AHeightQueryOutlastsItsTileset) {
  Show(Family("REPLACE", Tile("10.b3dm")));
  Testing::Running query(tileset.SampleHeightMostDetailed({{0, 0, 0}, {1, 1, 0}}));
  georeference.Owner().Destroy();
  RunFrames();
  EXPECT_THAT(query.Result().sampleSuccess, ElementsAre(true, false));
}

TEST_F(GlobeTest, ShowsTheDemoTownLessWhatIsExcluded) {
  auto& excluder = georeference.Owner().Add<FarEastExcluder>();
  tileset.excluders.push_back(excluder);
  ShowTown();
  EXPECT_THAT(Surfaces(), ElementsAre(0));
  EXPECT_NEAR(Sample(kTakeOff).positions[0].height, kTakeOff.height, 0.05);
  EXPECT_THAT(Surfaces(3000, 1500), testing::IsEmpty());
  excluder.SetEnabled(false);
  Settle();
  EXPECT_THAT(Surfaces(3000, 1500), testing::SizeIs(1));
}

TEST_F(GlobeTest, LowersTheDetailToStayWithinItsMemory) {
  tileset.maximumBytes = 12 << 20;
  ShowTown();
  EXPECT_TRUE(RunUntil([this] { return tileset.LoadedBytes() <= tileset.maximumBytes; }));
  EXPECT_THAT(Surfaces(), testing::SizeIs(1));
}

}  // namespace
}  // namespace Corvendale::MapKit
