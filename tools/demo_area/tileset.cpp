/*
 * Builds a 3D Tiles quadtree of binary glTF tiles, the tileset.json that indexes it and a
 * catalogue of the files. AddTileset walks the whole tree at once in the calling thread and writes
 * the index and catalogue itself, while the costly work for each tile is only queued as a job.
 * Mesh vertices and bounding volumes both pass through ToFrame, so they share one local frame, and
 * the transform on the root tile carries that frame to its place on the globe.
 */
#include <cmath>
#include <limits>

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/exponential.hpp>
#include <glm/vec4.hpp>

#include "mapkit/demo_area.h"
#include "tools/demo_area/writers.h"
#include "tools/town/painting.h"
#include "tools/town/solids.h"

namespace Corvendale::Town {
namespace {

namespace DemoArea = MapKit::DemoArea;

// Halving keeps the edges exact: level 1 is 4096 m and the finest level, 6, is 128 m.
constexpr float kRootMetres = 8192;
constexpr int kFinestLevel = 6;
constexpr int kGroundCells = 24;
constexpr int kTexturePixels = 512;
// The root gets an error of 8192 / 64 = 128 m, a level 5 tile that has children 256 / 64 = 4 m.
constexpr float kErrorsPerTile = 64;      // a tile's edge in its own geometric errors
// A 128 m tile leaves out structures below about 1.7 m, the root those below about 109 m.
constexpr float kStructuresPerTile = 75;  // a tile's edge in the smallest structures it shows
constexpr float kOverhangMetres = 45;     // of a building beyond the tile that holds its middle
constexpr float kTallestMetres = 72;

// The tileset's frame: metres east, north and up from the sea level under the take-off point.
const GeographicLib::LocalCartesian kFrame(DemoArea::kLatitude, DemoArea::kLongitude, DemoArea::kGeoidHeightMetres);

// Goes by way of latitude and longitude to a plane that touches the earth at the frame's origin,
// so the ground curves away below it: 4 km out, a point at sea level has a z of about -1.3 m.
// GeographicLib counts heights from the ellipsoid, hence the geoid height on top of the height
// above the sea.
glm::vec3 ToFrame(glm::vec3 position) {
  const MapKit::ChartPoint place = ToChart(Point(position));
  glm::dvec3 result;
  kFrame.Forward(place.Latitude(), place.Longitude(), position.z + DemoArea::kGeoidHeightMetres, result.x, result.y,
                 result.z);
  return result;
}

// A corner-to-corner box that grows around what it is given.
struct Box {
  // Starts inside out, so that the first point added becomes both corners.
  glm::vec3 low{std::numeric_limits<float>::max()};
  glm::vec3 high{std::numeric_limits<float>::lowest()};

  void Add(glm::vec3 point) {
    low = glm::min(low, point);
    high = glm::max(high, point);
  }
};

// Collects unlit, textured solids into a binary glTF file.
class GlbWriter {
 public:
  // Each solid becomes one primitive with its own material, texture and image. All four lists grow
  // together, so a single index serves for them all.
  void Add(const Solid& solid, std::string_view image, std::string_view mimeType, bool repeats) {
    // A tile may hold no structures, and glTF forbids accessors without elements. Returning before
    // anything is pushed keeps the lists in step.
    if (solid.indices.empty()) return;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec<4, std::uint16_t>> colours;
    Box box;
    for (const Solid::Vertex& vertex : solid.vertices) {
      // East, north, up becomes x, -z, y. 3D Tiles turns glTF content back to z up on loading,
      // which undoes this. The box takes the turned values because glTF wants the bounds of
      // POSITION as stored.
      const glm::vec3 local = ToFrame(vertex.position);
      box.Add(positions.emplace_back(local.x, local.z, -local.y));  // glTF has y up
      uvs.push_back(vertex.uv);
      // glTF takes vertex colours as linear light. A channel of 128 becomes about 0.22, stored as
      // roughly 14,400 of 65,535; the cap at 1 keeps brighter input from overflowing the 16 bits.
      const glm::vec3 linear = glm::pow(glm::min(vertex.colour / 255.0F, 1.0F), glm::vec3(kGamma));
      colours.emplace_back(glm::vec4(linear, 1) * static_cast<float>(std::numeric_limits<std::uint16_t>::max()));
    }
    // The four accessors below must be added in this order, since the primitive finds them as
    // first to first + 3.
    const std::size_t first = accessors.size();
    AddAccessor(positions, kFloat, "VEC3",
                fmt::format(R"(,"min":[{},{},{}],"max":[{},{},{}])", box.low.x, box.low.y, box.low.z, box.high.x,
                            box.high.y, box.high.z));
    AddAccessor(uvs, kFloat, "VEC2");
    AddAccessor(colours, kUnsignedShort, "VEC4", R"(,"normalized":true)");
    AddAccessor(solid.indices, kUnsignedInt, "SCALAR");
    const std::size_t index = primitives.size();
    primitives.push_back(
        fmt::format(R"({{"attributes":{{"POSITION":{},"TEXCOORD_0":{},"COLOR_0":{}}},"indices":{},"material":{}}})",
                    first, first + 1, first + 2, first + 3, index));
    materials.push_back(fmt::format(R"({{"pbrMetallicRoughness":{{"baseColorTexture":{{"index":{}}}}},)"
                                    R"("extensions":{{"KHR_materials_unlit":{{}}}}}})",
                                    index));
    // Sampler 1 is left empty in the JSON and so takes glTF's default, which repeats the image.
    // Sampler 0 sets its own wrap modes.
    textures.push_back(fmt::format(R"({{"source":{},"sampler":{}}})", index, repeats ? 1 : 0));
    images.push_back(fmt::format(R"({{"bufferView":{},"mimeType":"{}"}})", AddView(image), mimeType));
  }

  // Puts a 12-byte header before a JSON chunk and a binary chunk. Each chunk's length must be a
  // multiple of four: AddView has already padded the buffer, and the JSON is padded here with
  // spaces, which parsers ignore.
  std::string Bytes() const {
    std::string json = fmt::format(
        R"({{"asset":{{"version":"2.0"}},"extensionsUsed":["KHR_materials_unlit"],"scene":0,"scenes":[{{"nodes":[0]}}],)"
        R"("nodes":[{{"mesh":0}}],"meshes":[{{"primitives":[{}]}}],"materials":[{}],"textures":[{}],"images":[{}],)"
        R"("samplers":[{{"wrapS":33071,"wrapT":33071}},{{}}],"accessors":[{}],"bufferViews":[{}],)"
        R"("buffers":[{{"byteLength":{}}}]}})",
        fmt::join(primitives, ","), fmt::join(materials, ","), fmt::join(textures, ","), fmt::join(images, ","),
        fmt::join(accessors, ","), fmt::join(views, ","), buffer.size());
    Align(json, ' ');
    // The sizes are read after the padding, so they include it. The chunk type is four bytes long,
    // and the zero is added by itself because appending a literal drops its terminator.
    const std::string chunks = Word(json.size()) + "JSON" + json + Word(buffer.size()) + "BIN" + '\0' + buffer;
    return "glTF" + Word(2) + Word(kHeaderBytes + chunks.size()) + chunks;
  }

 private:
  enum ComponentType { kUnsignedShort = 5123, kUnsignedInt = 5125, kFloat = 5126 };
  static constexpr std::size_t kHeaderBytes = 12;
  static constexpr float kGamma = 2.2F;

  // Copies the value in the machine's own byte order. GLB is little-endian, so the tool has to run
  // on a little-endian machine.
  static std::string Word(std::uint32_t value) { return {reinterpret_cast<const char*>(&value), sizeof value}; }
  // Rounds the length up to a multiple of four: 5 becomes 8, and 8 stays 8.
  static void Align(std::string& bytes, char filler) { bytes.resize((bytes.size() + 3) / 4 * 4, filler); }

  // The offset is noted before the bytes go in, and the length leaves out the padding. Padding
  // afterwards lets the next view start on a multiple of four, as floats and 32-bit indices
  // require.
  std::size_t AddView(std::string_view bytes) {
    views.push_back(fmt::format(R"({{"buffer":0,"byteOffset":{},"byteLength":{}}})", buffer.size(), bytes.size()));
    Align(buffer += bytes, '\0');
    return views.size() - 1;
  }

  // The component type is not derived from T, so the caller must pass the one that matches the
  // elements' layout in memory.
  template <class T>
  void AddAccessor(const std::vector<T>& values, int componentType, std::string_view type, std::string_view more = "") {
    const std::size_t view = AddView({reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)});
    accessors.push_back(fmt::format(R"({{"bufferView":{},"componentType":{},"count":{},"type":"{}"{}}})", view,
                                    componentType, values.size(), type, more));
  }

  std::vector<std::string> primitives, materials, textures, images, accessors, views;
  std::string buffer;
};

// Runs inside a job and changes nothing but its own locals. The ground image covers the tile just
// once, so it must not repeat at the edges, whereas the facade is tiled over the walls.
std::string TileContent(const Model& town, Square area) {
  GlbWriter glb;
  glb.Add(BuildGround(area, kGroundCells), EncodeJpeg(PaintImagery(town, area, kTexturePixels)), "image/jpeg", false);
  glb.Add(BuildStructures(town, area, area.size / kStructuresPerTile), EncodePng(PaintFacade()), "image/png", true);
  return glb.Bytes();
}

// GeographicLib fills the rotation row by row, but 3D Tiles reads a matrix column by column, hence
// the order 0, 3, 6, then 1, 4, 7. The origin forms the last column. With REPLACE, children are
// shown instead of their parent, so every tile has to be complete in itself.
std::string RootTransform() {
  std::vector<double> axes(9);  // row by row; the columns are east, north and up
  glm::dvec3 origin;
  GeographicLib::Geocentric::WGS84().Forward(DemoArea::kLatitude, DemoArea::kLongitude, DemoArea::kGeoidHeightMetres,
                                             origin.x, origin.y, origin.z, axes);
  return fmt::format(R"("transform":[{},{},{},0,{},{},{},0,{},{},{},0,{},{},{},1],"refine":"REPLACE",)", axes[0],
                     axes[3], axes[6], axes[1], axes[4], axes[7], axes[2], axes[5], axes[8], origin.x, origin.y,
                     origin.z);
}

// A quadtree that grows finer towards the take-off point.
struct TreeWriter {
  Jobs& jobs;
  const Model& town;
  std::filesystem::path folder;
  // The index is listed here because AddTile adds only the tiles' own files.
  std::string catalog = "tileset.json\n";

  // The tile's JSON. Its volume is added to the parent's.
  std::string AddTile(int level, int x, int y, Box& parent) {
    const float size = kRootMetres / (1 << level);
    // Tile 0, 0 has its corner in the south-west. At level 1, x = 1 starts at 4096 - 4096 = 0, the
    // middle of the root.
    const Square area{Point(x, y) * size - kRootMetres / 2, size};
    const std::string file = fmt::format("{}/{}/{}.glb", level, x, y);
    catalog += file + "\n";
    // Binds to the model itself and copies the rest, since this writer is gone by the time the job
    // may run.
    jobs.emplace_back([&town = town, area, path = folder / file] { WriteFile(path, TileContent(town, area)); });

    Box box;
    for (const Solid::Vertex& vertex : BuildGround(area, kGroundCells).vertices) {
      // Widens every ground vertex by the overhang on both sides and raises one copy by the
      // greatest height, so the volume also holds buildings that stick out of the tile.
      box.Add(ToFrame(vertex.position - glm::vec3(kOverhangMetres, kOverhangMetres, 0)));
      box.Add(ToFrame(vertex.position + glm::vec3(kOverhangMetres, kOverhangMetres, kTallestMetres)));
    }
    std::vector<std::string> children;
    const Point offCentre = glm::abs(area.Centre());
    // Splits a tile only if its centre is less than one edge from the origin on both axes. The
    // root and all of level 1 split, and from level 2 on just the four tiles around the origin do,
    // which makes 1 + 4 + 5 × 16 = 85 tiles.
    if (level < kFinestLevel && std::max(offCentre.x, offCentre.y) < size) {
      // Counts east first, then north: i = 2 is the north-west child. The children enlarge this
      // tile's box, so the box is not final until the loop is done.
      for (int i = 0; i < 4; ++i) children.push_back(AddTile(level + 1, 2 * x + i % 2, 2 * y + i / 2, box));
    }
    parent.Add(box.low);
    parent.Add(box.high);
    const glm::vec3 centre = (box.low + box.high) / 2.0F;
    const glm::vec3 half = box.high - centre;
    // The volume is a centre and three half axes, with zeros because the box lies along the
    // frame's axes. An error of 0 on a leaf says that nothing finer exists.
    return fmt::format(
        R"({{{}"boundingVolume":{{"box":[{},{},{},{},0,0,0,{},0,0,0,{}]}},"geometricError":{},"content":{{"uri":"{}"}}{}}})",
        level == 0 ? RootTransform() : "", centre.x, centre.y, centre.z, half.x, half.y, half.z,
        children.empty() ? 0 : size / kErrorsPerTile, file,
        children.empty() ? "" : fmt::format(",\"children\":[\n{}]", fmt::join(children, ",\n")));
  }
};

}  // namespace

// The index and the catalogue are on disk when this returns, but the tiles they name appear only
// once the jobs have run.
void AddTileset(Jobs& jobs, const Model& town, const std::filesystem::path& assets) {
  TreeWriter tree{jobs, town, assets / DemoArea::kTilesetFolder};
  Box all;
  const std::string root = tree.AddTile(0, 0, 0, all);
  // This outer error is for showing no tile at all, so it is far larger than the root's own 128 m.
  WriteFile(tree.folder / "tileset.json",
            fmt::format(R"({{"asset":{{"version":"1.1"}},"geometricError":{},"root":{}}})", kRootMetres, root));
  WriteFile(assets / DemoArea::kTilesetCatalog, tree.catalog);
}

}  // namespace Corvendale::Town
