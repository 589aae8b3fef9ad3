/*
 * Turns subtree files into tile nodes in two steps, since a file may name buffers that have to be
 * fetched in between. ReadSubtree checks lengths and references and keeps the availability as
 * constants or views of buffers. ExpandSubtree takes the bytes fetched from ExternalUrls, in that
 * order, and an Expansion walks down from the root, making a node where the bit is set. Below the
 * deepest level it ends in nodes from SubtreeTile, which serve as holders for the next expansion.
 */
#include "mapkit/globe/implicit_tiling.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "mapkit/globe/gltf_buffers.h"
#include "mapkit/globe/json_values.h"

namespace Corvendale::MapKit {
namespace {

// A constant availability of 1 takes no space in the file, so the file's size sets no bound on the
// tree. A full quadtree of 9 levels has 87381 tiles and fits; one of 10 has 349525 and throws.
constexpr std::size_t kMostTilesPerSubtree = 1 << 17;
constexpr std::size_t kBytesPerTile = 512;  // of the tree, with its addresses

// Works in fractions of the root's volume: x = 3 at level 2 covers 0.75 to 1. A quadtree does not
// divide the height, so its tiles get the whole of it.
BoundingVolume VolumeOf(const ImplicitTiling& tiling, const TileCoordinates& at) {
  const double parts = std::ldexp(1.0, at.level);
  glm::dvec3 low = glm::dvec3(at.x, at.y, at.z) / parts;
  glm::dvec3 high = low + 1 / parts;
  if (!tiling.octree) {
    low.z = 0;
    high.z = 1;
  }
  if (tiling.region) {
    const auto [west, south, east, north, lowest, highest] = *tiling.region;
    // From west = 3 to east = -3 the plain difference is -6, and a full turn makes it 0.28.
    // Longitudes counted on from west may then exceed pi.
    const double width = east - west + (east < west ? 2 * std::numbers::pi : 0);  // across the date line
    const auto along = [](double from, double length, double fraction) { return from + length * fraction; };
    return BoundingVolume::Region({along(west, width, low.x), along(south, north - south, low.y),
                                   along(west, width, high.x), along(south, north - south, high.y),
                                   along(lowest, highest - lowest, low.z), along(lowest, highest - lowest, high.z)});
  }
  // x = 0 at level 1 spans 0 to 0.5, which puts its middle at -0.5 and halves the axis.
  const glm::dvec3 middle = low + high - 1.0;  // from -1 to 1 along each half axis
  const glm::dvec3 size = high - low;
  const glm::dmat3 halfAxes{tiling.halfAxes[0] * size.x, tiling.halfAxes[1] * size.y, tiling.halfAxes[2] * size.z};
  return BoundingVolume::Box(tiling.centre + tiling.halfAxes * middle, halfAxes);
}

std::string Expand(std::string_view pattern, const TileCoordinates& at) {
  const std::array<std::pair<std::string_view, std::uint64_t>, 4> names{
      {{"{level}", static_cast<std::uint64_t>(at.level)}, {"{x}", at.x}, {"{y}", at.y}, {"{z}", at.z}}};
  std::string url;
  for (std::size_t i = 0; i < pattern.size();) {
    const auto name = std::ranges::find_if(
        names, [rest = pattern.substr(i)](const auto& entry) { return rest.starts_with(entry.first); });
    if (name == names.end()) {
      url += pattern[i++];
      continue;
    }
    url += std::to_string(name->second);
    i += name->first.size();
  }
  return url;
}

TileNode Describe(const ImplicitTiling& tiling, const TileCoordinates& at, int depth) {
  return {.volume = VolumeOf(tiling, at),
          .transform = tiling.transform,
          .geometricError = std::ldexp(tiling.geometricError, -at.level),
          .addsToParent = tiling.addsToParent,
          .zIsUp = tiling.zIsUp,
          .depth = depth};
}

std::size_t Count(const Json& value) {
  // Read as signed, so that a negative number is caught here and does not wrap round to a huge
  // length.
  const auto count = value.get<std::int64_t>();
  if (count < 0) throw FormatError("A subtree has a negative length");
  return static_cast<std::size_t>(count);
}

// A constant wins if both are given. The view's index is checked here because Bits looks it up
// without a check.
SubtreeFile::Availability ReadAvailability(const Json& value, std::size_t views) {
  if (value.contains("constant")) {
    const int constant = value["constant"].get<int>();
    if (constant != 0 && constant != 1) throw FormatError("A subtree's availability is neither 0 nor 1");
    return {.constant = constant == 1};
  }
  const std::size_t view = Count(value.at("bitstream"));
  if (view >= views) throw FormatError("A subtree's availability refers to no buffer view");
  return {.view = view};
}

// One bit for each tile or subtree, first the lowest bit of the first byte.
class Bits {
 public:
  Bits() = default;
  Bits(const SubtreeFile::Availability& availability, std::span<const std::string_view> views, std::uint64_t count)
      : constant(availability.constant) {
    if (!availability.view) return;
    bytes = views[*availability.view];
    // Rounds up to whole bytes: 85 tiles need 11. For a count of 1 or more, a view without bytes
    // throws here, which lets operator[] take empty bytes to mean the constant.
    if (bytes.size() < (count + 7) / 8) throw FormatError("A subtree's bitstream is too short");
  }

  bool operator[](std::uint64_t index) const {
    return bytes.empty() ? constant : ((static_cast<unsigned char>(bytes[index / 8]) >> (index % 8)) & 1) != 0;
  }

 private:
  bool constant = false;
  std::string_view bytes;
};

// Walks the subtree's levels in Morton order, where a tile's children follow from its index times the branching.
class Expansion {
 public:
  // The bits point into `file` and `externalBuffers`, and `holder` is kept by reference, so all
  // three must outlive this object.
  Expansion(const SubtreeFile& file, const std::vector<Bytes>& externalBuffers, const TileNode& holder)
      : holder(holder), tiling(*holder.tiling), branchBits(tiling.octree ? 3 : 2) {
    std::vector<std::string_view> buffers;
    auto external = externalBuffers.begin();
    for (const SubtreeFile::Buffer& buffer : file.buffers) {
      if (!buffer.url.empty() && external == externalBuffers.end()) throw FormatError("A subtree's buffer is missing");
      const std::string_view bytes =
          buffer.url.empty() ? std::string_view(file.binary) : std::string_view(**external++);
      if (bytes.size() < buffer.length) throw FormatError("A subtree's buffer is shorter than it says");
      // Cut to the declared length, the one that ReadSubtree checked the views against.
      buffers.push_back(bytes.substr(0, buffer.length));
    }
    std::vector<std::string_view> views;
    views.reserve(file.views.size());
    for (const SubtreeFile::View& view : file.views)
      views.push_back(buffers[view.buffer].substr(view.offset, view.length));

    // A quadtree subtree of 4 levels has 256 places for child subtrees and 255 / 3 = 85 tiles,
    // which is 1 + 4 + 16 + 64. An octree of kMostSubtreeLevels shifts by 48, still within 64
    // bits.
    const std::uint64_t deepest = std::uint64_t(1) << (branchBits * tiling.subtreeLevels);
    const std::uint64_t tileCount = (deepest - 1) / ((std::uint64_t(1) << branchBits) - 1);
    tiles = Bits(file.tiles, views, tileCount);
    // Addresses and availabilities are paired by position; a surplus on either side is ignored.
    for (std::size_t i = 0; i < tiling.contentUrls.size() && i < file.contents.size(); ++i) {
      contents.emplace_back(file.contents[i], views, tileCount);
    }
    childSubtrees = Bits(file.childSubtrees, views, deepest);
  }

  Subtree Run() {
    TileNodePtr root = Build(0, 0, 0, holder.depth + 1);
    return {std::move(root), made * kBytesPerTile};
  }

 private:
  // Of the tile at `index` in the subtree's level `level`, whose first tile has the bit at `levelStart`.
  TileNodePtr Build(int level, std::uint64_t index, std::uint64_t levelStart, int depth) {
    // A cleared bit drops the whole branch, whatever the bits of the tiles below it say.
    if (!tiles[levelStart + index]) return nullptr;
    if (++made > kMostTilesPerSubtree) throw FormatError("A subtree holds too many tiles");
    const TileCoordinates at = Place(level, index);
    auto tile = std::make_shared<TileNode>(Describe(tiling, at, depth));
    for (std::size_t i = 0; i < contents.size(); ++i) {
      if (contents[i][levelStart + index]) tile->contentUrls.push_back(Expand(tiling.contentUrls[i], at));
    }
    // Levels count from 0 at the tiling's root, so with 6 available levels the tiles at level 5
    // are the last, and their child subtrees are not looked at.
    if (at.level + 1 >= tiling.availableLevels) return tile;
    // In a quadtree the levels start at bits 0, 1, 5 and 21, and tile 2 of a level has children 8
    // to 11 in the next.
    const std::uint64_t nextStart = levelStart + (std::uint64_t(1) << (branchBits * level));
    for (std::uint64_t part = 0; part < (std::uint64_t(1) << branchBits); ++part) {
      const std::uint64_t child = (index << branchBits) | part;
      if (level + 1 < tiling.subtreeLevels) {
        if (TileNodePtr built = Build(level + 1, child, nextStart, depth + 1)) tile->children.push_back(built);
      } else if (childSubtrees[child]) {
        // The child subtrees' bits cover a single level, so they are indexed without a level
        // start.
        tile->children.push_back(SubtreeTile(holder.tiling, Place(level + 1, child), depth + 1));
      }
    }
    return tile;
  }

  // In the whole tiling: the bits of the Morton index alternate between x, y and, in an octree, z.
  TileCoordinates Place(int level, std::uint64_t index) const {
    TileCoordinates at{.level = holder.coordinates.level + level,
                       .x = holder.coordinates.x << level,
                       .y = holder.coordinates.y << level,
                       .z = holder.coordinates.z << level};
    // Quadtree index 6, binary 0110, at level 2 gives x = 2 and y = 1. The shifts above left these
    // low bits zero: if the holder's x is 1, the tile's is 4 | 2 = 6.
    for (int bit = 0; bit < level; ++bit) {
      at.x |= ((index >> (bit * branchBits)) & 1) << bit;
      at.y |= ((index >> (bit * branchBits + 1)) & 1) << bit;
      if (tiling.octree) at.z |= ((index >> (bit * branchBits + 2)) & 1) << bit;
    }
    return at;
  }

  const TileNode& holder;
  const ImplicitTiling& tiling;
  const int branchBits;
  Bits tiles;
  std::vector<Bits> contents;
  Bits childSubtrees;
  std::size_t made = 0;
};

}  // namespace

TileNodePtr SubtreeTile(std::shared_ptr<const ImplicitTiling> tiling, const TileCoordinates& at, int depth) {
  auto tile = std::make_shared<TileNode>(Describe(*tiling, at, depth));
  tile->contentUrls.push_back(Expand(tiling->subtreeUrl, at));
  // Moved last, since the lines above still read through the pointer.
  tile->tiling = std::move(tiling);
  tile->coordinates = at;
  return tile;
}

std::vector<std::string> SubtreeFile::ExternalUrls() const {
  std::vector<std::string> urls;
  // An address that occurs twice is listed twice, as Expansion takes one entry of bytes for each
  // such buffer.
  for (const Buffer& buffer : buffers) {
    if (!buffer.url.empty()) urls.push_back(buffer.url);
  }
  return urls;
}

SubtreeFile ReadSubtree(std::string_view bytes, std::string_view url) try {
  constexpr std::size_t kHeaderBytes = 24;
  constexpr std::uint32_t kVersion = 1;
  SubtreeFile file;
  std::string_view text = bytes;
  const bool binary = bytes.starts_with("subt");
  if (binary) {
    if (ReadAt<std::uint32_t>(bytes, 4) != kVersion) throw FormatError("The subtree's version is not 1");
    const auto jsonLength = ReadAt<std::uint64_t>(bytes, 8);
    const auto binaryLength = ReadAt<std::uint64_t>(bytes, 16);
    // The JSON is sliced first: once it is known to lie within the file, adding its length to the
    // header's cannot overflow.
    text = Slice(bytes, kHeaderBytes, jsonLength);
    file.binary = Slice(bytes, kHeaderBytes + jsonLength, binaryLength);
  } else if (const std::size_t first = bytes.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
             first == bytes.npos || bytes[first] != '{') {
    throw FormatError("This is no subtree");
  }
  const Json json = ReadJson(text);

  bool chunkTaken = false;
  for (const Json& buffer : Member(json, "buffers")) {
    const Json& uri = Member(buffer, "uri");
    // One buffer may lack an address and stands for the binary chunk. A second finds the flag
    // already set, and a JSON subtree has no chunk to give.
    if (uri.is_null() && (!binary || std::exchange(chunkTaken, true))) {
      throw FormatError("A subtree's buffer has no address");
    }
    file.buffers.push_back(
        {uri.is_null() ? "" : ResolveUrl(url, uri.get<std::string>()), Count(buffer.at("byteLength"))});
  }
  for (const Json& view : Member(json, "bufferViews")) {
    const Json& offset = Member(view, "byteOffset");
    const SubtreeFile::View& read = file.views.emplace_back(SubtreeFile::View{
        Count(view.at("buffer")), offset.is_null() ? 0 : Count(offset), Count(view.at("byteLength"))});
    if (read.buffer >= file.buffers.size()) throw FormatError("A buffer view refers to no buffer");
    const std::size_t length = file.buffers[read.buffer].length;
    // Subtracts rather than adds, so that huge values cannot wrap: in a buffer of 100, offset 90
    // leaves 10, and a length of 20 throws.
    if (read.offset > length || read.length > length - read.offset)
      throw FormatError("A buffer view lies past its buffer");
  }
  file.tiles = ReadAvailability(json.at("tileAvailability"), file.views.size());
  for (const Json& content : Member(json, "contentAvailability")) {
    file.contents.push_back(ReadAvailability(content, file.views.size()));
  }
  file.childSubtrees = ReadAvailability(json.at("childSubtreeAvailability"), file.views.size());
  return file;
} catch (const Json::exception& failure) {
  // Absent members and wrong types arrive as the JSON library's exceptions and leave as the type
  // that the header promises.
  throw FormatError(std::string("Damaged subtree: ") + failure.what());
}

Subtree ExpandSubtree(const SubtreeFile& file, const std::vector<Bytes>& externalBuffers, const TileNode& holder) {
  if (!holder.tiling) throw FormatError("The tile has no implicit tiling");
  return Expansion(file, externalBuffers, holder).Run();
}

}  // namespace Corvendale::MapKit
