#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>

#include "engine/assets/assets.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "mapkit/demo_area.h"
#include "mapkit/globe/content_loader.h"
#include "mapkit/globe/implicit_tiling.h"
#include "mapkit/globe/tile_model.h"
#include "mapkit/globe/tileset.h"
#include "mapkit/streaming.h"
#include "tests/engine/support/scene_test.h"
#include "tests/support/files.h"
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

template <class T>
std::string Raw(T value) {
  return {reinterpret_cast<const char*>(&value), sizeof value};
}
std::string Word(std::uint32_t value) { return Raw(value); }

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

// Hidden, it loads what the view needs and shows none of it, not even to rays; shown, it has it all at once.
TEST_F(GlobeTest, AHiddenTilesetGetsReadyToBeShown) {
  const auto shownTiles = [this] {
    return std::ranges::count_if(tileset.Owner().Children(), &Engine::Object::IsActiveSelf);
  };
  tileset.SetHidden(true);
  ShowTown();
  EXPECT_GT(tileset.Owner().ChildCount(), 1U);
  EXPECT_EQ(shownTiles(), 0);
  EXPECT_THAT(Surfaces(), testing::IsEmpty());

  tileset.SetHidden(false);
  RunFrames();
  EXPECT_THAT(Surfaces(), ElementsAre(0));
  const auto loaded = tileset.Owner().ChildCount();
  Settle();
  EXPECT_EQ(tileset.Owner().ChildCount(), loaded) << "it had more to load once shown";

  tileset.SetHidden(true);
  EXPECT_EQ(shownTiles(), 0) << "hiding waits for no frame";
}

TEST_F(GlobeTest, LowersTheDetailToStayWithinItsMemory) {
  tileset.maximumBytes = 12 << 20;
  ShowTown();
  EXPECT_TRUE(RunUntil([this] { return tileset.LoadedBytes() <= tileset.maximumBytes; }));
  EXPECT_THAT(Surfaces(), testing::SizeIs(1));
}

// A binary subtree, each chunk padded to eight bytes.
std::string BinarySubtree(std::string json, std::string binary) {
  json.resize((json.size() + 7) / 8 * 8, ' ');
  binary.resize((binary.size() + 7) / 8 * 8, '\0');
  return "subt" + Word(1) + Raw<std::uint64_t>(json.size()) + Raw<std::uint64_t>(binary.size()) + json + binary;
}

// A bitstream of `bytes` bytes with these bits set.
std::string Bitstream(std::size_t bytes, std::initializer_list<int> set) {
  std::string bits(bytes, '\0');
  for (const int bit : set) bits.at(bit / 8) = static_cast<char>(bits.at(bit / 8) | (1 << (bit % 8)));
  return bits;
}

void ExpectVolume(const BoundingVolume& actual, const BoundingVolume& expected) {
  EXPECT_LT(glm::distance(actual.centre, expected.centre), 1e-6);
  EXPECT_LT(glm::distance(actual.halfSize, expected.halfSize), 1e-6);
  EXPECT_LT(glm::distance(glm::abs(actual.axes[0]), glm::abs(expected.axes[0])), 1e-9);
}

// A quadtree of four levels over the tile of Family(), whose root subtree has three. Bits of a subtree number its tiles
// level by level, each level in Morton order: level 1 from 1 and level 2 from 5. Its tiles are the root, all of level
// 1, and (2, 2) and (3, 3) below (1, 1) at level 2. The root, (1, 1) and (2, 2) have content, and one child subtree
// lies below (2, 2) at (3, 4, 4), which holds just its root, with content.
class ImplicitTilingTest : public GlobeTest {
 protected:
  ImplicitTilingTest() {
    Write("tileset.json", R"({"asset":{"version":"1.1"},"geometricError":100,"root":{
        "boundingVolume":{"region":[-5e-5,-5e-5,5e-5,5e-5,0,50]},"geometricError":80,"refine":"REPLACE",
        "content":{"uri":"content/{level}/{x}/{y}.b3dm"},
        "implicitTiling":{"subdivisionScheme":"QUADTREE","subtreeLevels":3,"availableLevels":4,
                          "subtrees":{"uri":"subtrees/{level}/{x}/{y}.subtree"}}}})");
    Write("subtrees/0/0/0.subtree", RootSubtree(R"({"buffer":0,"byteOffset":16,"byteLength":8})"));
    for (const auto& [tile, height] : {std::pair{"0/0/0", 5}, {"1/1/1", 10}, {"2/2/2", 20}, {"3/4/4", 30}}) {
      Write(fmt::format("content/{}.b3dm", tile), B3dm(PlainGlb(height)));
    }
  }

  static std::string RootSubtree(std::string_view childrenView) {
    return BinarySubtree(
        fmt::format(R"({{"buffers":[{{"byteLength":24}}],"bufferViews":[{{"buffer":0,"byteLength":3}},)"
                    R"({{"buffer":0,"byteOffset":8,"byteLength":3}},{}],"tileAvailability":{{"bitstream":0}},)"
                    R"("contentAvailability":[{{"bitstream":1}}],"childSubtreeAvailability":{{"bitstream":2}}}})",
                    childrenView),
        Bitstream(8, {0, 1, 2, 3, 4, 17, 20}) + Bitstream(8, {0, 4, 17}) + Bitstream(8, {48}));
  }
  void WriteChildSubtree() {
    Write("subtrees/3/4/4.subtree", R"({"buffers":[{"uri":"../../../4-4.bin","byteLength":3}],
        "bufferViews":[{"buffer":0,"byteLength":3}],"tileAvailability":{"constant":1},
        "contentAvailability":[{"bitstream":0}],"childSubtreeAvailability":{"constant":0}})");
    Write("4-4.bin", Bitstream(3, {0}));
  }
  void Write(const std::string& file, std::string_view bytes) const { Testing::WriteFile(folder / file, bytes); }
  std::string Url(std::string_view file) const { return FileUrl(folder / file); }

  // Of the tileset at the top, or the tree of a subtree.
  TileNodePtr Read(const TileNodePtr& tile) {
    const TileContent content = Testing::Await(ContentLoader::Load(loader, tile, ModelDetail::ShapeOnly, false));
    EXPECT_THAT(content.tilesets, testing::SizeIs(1));
    return content.tilesets.at(0);
  }
  // Of the tile that the region of Family() has at this place.
  static BoundingVolume Quadrant(int level, int x, int y) {
    const double size = 1e-4 / (1 << level);
    return BoundingVolume::Region(
        {-5e-5 + x * size, -5e-5 + y * size, -5e-5 + (x + 1) * size, -5e-5 + (y + 1) * size, 0, 50});
  }

  Testing::TemporaryFolder folder;
  std::shared_ptr<ContentLoader> loader = std::make_shared<ContentLoader>(Url("tileset.json"));
};

TEST_F(ImplicitTilingTest, ReadsAQuadtreeFromBitstreamsAndAChildSubtree) {
  const TileNodePtr holder = Read(loader->Top());
  EXPECT_THAT(holder->contentUrls, ElementsAre(Url("subtrees/0/0/0.subtree")));
  const TileNodePtr root = Read(holder);
  EXPECT_EQ(root->geometricError, 80);
  EXPECT_THAT(root->contentUrls, ElementsAre(Url("content/0/0/0.b3dm")));
  ExpectVolume(root->volume, Quadrant(0, 0, 0));
  ASSERT_THAT(root->children, testing::SizeIs(4));
  for (int i = 0; i < 4; ++i) {
    const TileNode& child = *root->children[i];
    EXPECT_EQ(child.geometricError, 40);
    EXPECT_FALSE(child.addsToParent);
    ExpectVolume(child.volume, Quadrant(1, i % 2, i / 2));
    EXPECT_EQ(child.contentUrls.size(), i == 3 ? 1U : 0U) << i;
    EXPECT_EQ(child.children.size(), i == 3 ? 2U : 0U) << i;
  }

  const TileNode& withContent = *root->children[3]->children.at(0);
  EXPECT_THAT(withContent.contentUrls, ElementsAre(Url("content/2/2/2.b3dm")));
  ExpectVolume(withContent.volume, Quadrant(2, 2, 2));
  EXPECT_THAT(root->children[3]->children.at(1)->contentUrls, testing::IsEmpty());
  EXPECT_THAT(root->children[3]->children.at(1)->children, testing::IsEmpty());
  ASSERT_THAT(withContent.children, testing::SizeIs(1));
  const TileNodePtr& child = withContent.children[0];
  EXPECT_THAT(child->contentUrls, ElementsAre(Url("subtrees/3/4/4.subtree")));
  EXPECT_THAT(child->children, testing::IsEmpty());  // until it is read

  WriteChildSubtree();
  const TileNodePtr deepest = Read(child);
  EXPECT_EQ(deepest->geometricError, 10);
  EXPECT_THAT(deepest->contentUrls, ElementsAre(Url("content/3/4/4.b3dm")));
  EXPECT_THAT(deepest->children, testing::IsEmpty());  // beyond the available levels
  ExpectVolume(deepest->volume, Quadrant(3, 4, 4));
}

TEST_F(ImplicitTilingTest, ReadsAnOctreeOfConstantAvailabilityInsideItsTransform) {
  Write("tileset.json", R"({"asset":{"version":"1.1"},"geometricError":100,"root":{"refine":"ADD",
      "boundingVolume":{"box":[0,0,0, 10,0,0, 0,20,0, 0,0,40]},"geometricError":8,
      "transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 1000,0,0,1],"contents":[{"uri":"{level}/{z}/{y}/{x}.glb"}],
      "implicitTiling":{"subdivisionScheme":"OCTREE","subtreeLevels":2,"availableLevels":2,"subtrees":{"uri":"s"}}}})");
  Write("s", R"({"tileAvailability":{"constant":1},"contentAvailability":[{"constant":1}],
      "childSubtreeAvailability":{"constant":1}})");
  const TileNodePtr root = Read(Read(loader->Top()));
  EXPECT_THAT(root->contentUrls, ElementsAre(Url("0/0/0/0.glb")));
  ExpectVolume(root->volume, BoundingVolume::Box({1000, 0, 0}, {{10, 0, 0}, {0, 20, 0}, {0, 0, 40}}));
  ASSERT_THAT(root->children, testing::SizeIs(8));
  for (int i = 0; i < 8; ++i) {
    const TileNode& child = *root->children[i];
    const glm::ivec3 at{i & 1, (i >> 1) & 1, (i >> 2) & 1};
    EXPECT_THAT(child.contentUrls, ElementsAre(Url(fmt::format("1/{}/{}/{}.glb", at.z, at.y, at.x))));
    EXPECT_EQ(child.geometricError, 4);
    EXPECT_TRUE(child.addsToParent);
    EXPECT_THAT(child.children, testing::IsEmpty());
    const glm::dvec3 centre = glm::dvec3(1000, 0, 0) + glm::dvec3(10, 20, 40) * (glm::dvec3(at) - 0.5);
    ExpectVolume(child.volume, BoundingVolume::Box(centre, {{5, 0, 0}, {0, 10, 0}, {0, 0, 20}}));
  }
}

TEST_F(ImplicitTilingTest, RefusesDamagedSubtreesAndUnsupportedVolumes) {
  const std::string good = RootSubtree(R"({"buffer":0,"byteOffset":16,"byteLength":8})");
  for (const std::string& bytes : {good.substr(0, good.size() - 4), "subx" + good.substr(4),
                                   RootSubtree(R"({"buffer":0,"byteOffset":20,"byteLength":8})"),
                                   RootSubtree(R"({"buffer":0,"byteOffset":16,"byteLength":1})")}) {
    Write("subtrees/0/0/0.subtree", bytes);
    loader = std::make_shared<ContentLoader>(Url("tileset.json"));
    EXPECT_THROW(Read(Read(loader->Top())), FormatError);
  }
  for (const std::string_view volume :
       {R"("sphere":[0,0,0,10])", R"("extensions":{"3DTILES_bounding_volume_S2":{}})"}) {
    Write("tileset.json", fmt::format(R"({{"root":{{"boundingVolume":{{{}}},"geometricError":8,
        "implicitTiling":{{"subdivisionScheme":"QUADTREE","subtreeLevels":2,"availableLevels":2,"subtrees":{{"uri":"s"}}}}}}}})",
                                      volume));
    loader = std::make_shared<ContentLoader>(Url("tileset.json"));
    EXPECT_THROW(Read(loader->Top()), FormatError);
  }
}

TEST_F(ImplicitTilingTest, LoadsSubtreesAndContentWhereTheViewReachesThem) {
  const Testing::LogCapture log;
  tileset.SetUrl(Url("tileset.json"));
  ViewFrom({0, 3000, 0});
  EXPECT_THAT(Surfaces(), ElementsAre(10));
  ViewFrom({0, 1500, 0});
  EXPECT_THAT(Surfaces(), ElementsAre(20));
  EXPECT_EQ(log.Count("[Tileset]"), 0U);  // the missing child subtree was not asked for

  WriteChildSubtree();
  ViewFrom({0, 1000, 0});
  EXPECT_THAT(Surfaces(), ElementsAre(30));
  EXPECT_NEAR(Sample({0, 0, 0}).positions[0].height, 30, 0.01);
}

TEST_F(ImplicitTilingTest, ADamagedSubtreeLeavesTheTilesetEmptyWithOneLine) {
  const Testing::LogCapture log;
  Write("subtrees/0/0/0.subtree", "subx");
  tileset.SetUrl(Url("tileset.json"));
  ViewFrom({0, 1000, 0});
  EXPECT_THAT(Surfaces(), testing::IsEmpty());
  EXPECT_EQ(log.Count("[Tileset]"), 1U);
}

}  // namespace
}  // namespace Corvendale::MapKit
