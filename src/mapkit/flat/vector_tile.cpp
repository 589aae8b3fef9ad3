/*
 * Decodes the polygons of one named layer of a vector tile, with their properties.
 * DecodeVectorTile unpacks the bytes and collects each layer's parts unread; ReadFeature then
 * looks tags up in the layer's keys and values and turns drawing commands into rings, which
 * GroupRings sorts into polygons. Views and readers point into the unpacked string, so it has to
 * outlive them, while the features own copies. One budget of corners is passed by reference
 * through the features it reads.
 */
#include "mapkit/flat/vector_tile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <protozero/pbf_reader.hpp>

#include "mapkit/streaming.h"

namespace Corvendale::MapKit {
namespace {

using protozero::pbf_reader;
using protozero::pbf_wire_type;
using Integers = protozero::iterator_range<pbf_reader::const_uint32_iterator>;

// A field is known by its number together with its wire type, so one of the wrong type is skipped.
constexpr std::uint32_t Block(int field) { return protozero::tag_and_type(field, pbf_wire_type::length_delimited); }
constexpr std::uint32_t Varint(int field) { return protozero::tag_and_type(field, pbf_wire_type::varint); }

enum TileField { kLayers = Block(3) };
enum LayerField { kName = Block(1), kFeatures = Block(2), kKeys = Block(3), kValues = Block(4), kExtent = Varint(5) };
enum FeatureField { kTags = Block(2), kType = Varint(3), kGeometry = Block(4) };
enum ValueField {
  kText = Block(1),
  kFloat = protozero::tag_and_type(2, pbf_wire_type::fixed32),
  kDouble = protozero::tag_and_type(3, pbf_wire_type::fixed64),
  kInteger = Varint(4),
  kUnsigned = Varint(5),
  kZigzag = Varint(6),
  kTruth = Varint(7),
};
enum Command { kMoveTo = 1, kLineTo = 2, kClosePath = 7 };
constexpr int kPolygon = 3;
constexpr std::uint32_t kDefaultExtent = 4096;
constexpr std::size_t kLongestText = 256;  // features share texts on the wire, but each keeps its own copy
// Some times what the densest town puts on one tile. Past it, a tile is refused before it takes more memory.
constexpr std::size_t kLargestUnpackedBytes = 16 << 20;
constexpr std::size_t kMostCorners = 100'000;

// Fields of a layer may arrive in any order, so values and features stay unread until the keys,
// the values and the extent are all known.
struct Layer {
  std::string_view name;
  std::uint32_t extent = kDefaultExtent;
  std::vector<std::string_view> keys;
  std::vector<pbf_reader> values;
  std::vector<pbf_reader> features;
};

std::string_view ReadText(pbf_reader& message) {
  const protozero::data_view view = message.get_view();
  return std::string_view(view.data(), view.size()).substr(0, kLongestText);
}

Layer ReadLayer(pbf_reader message) {
  Layer layer;
  while (message.next()) {
    switch (message.tag_and_type()) {
      case kName:
        layer.name = ReadText(message);
        break;
      case kFeatures:
        layer.features.push_back(message.get_message());
        break;
      case kKeys:
        layer.keys.push_back(ReadText(message));
        break;
      case kValues:
        layer.values.push_back(message.get_message());
        break;
      case kExtent:
        layer.extent = message.get_uint32();
        break;
      default:
        message.skip();
    }
  }
  return layer;
}

// The first field of a known kind decides, and an empty message gives empty text. Integers need
// the casts, since the variant refuses a narrowing conversion; beyond 2^53 they are rounded.
VectorFeature::Value ReadValue(pbf_reader message) {
  while (message.next()) {
    switch (message.tag_and_type()) {
      case kText:
        return std::string(ReadText(message));
      case kFloat:
        return message.get_float();
      case kDouble:
        return message.get_double();
      case kInteger:
        return static_cast<double>(message.get_int64());
      case kUnsigned:
      case kTruth:
        return static_cast<double>(message.get_uint64());
      case kZigzag:
        return static_cast<double>(message.get_sint64());
      default:
        message.skip();
    }
  }
  return std::string();
}

// Shortens the caller's range. An odd count of tags, or a command that promises more points than
// follow, ends in this exception.
std::uint32_t Take(Integers& integers) {
  if (integers.empty()) throw FormatError("A feature of the vector tile is cut short");
  const std::uint32_t first = integers.front();
  integers.drop_front();
  return first;
}

void ReadProperties(Integers tags, const Layer& layer, VectorFeature& feature) {
  while (!tags.empty()) {
    // Tags come in pairs of indexes: 0 2 1 0 means keys[0] with values[2], then keys[1] with
    // values[0]. A key that comes twice keeps its first value.
    const std::uint32_t key = Take(tags);
    const std::uint32_t value = Take(tags);
    if (key >= layer.keys.size() || value >= layer.values.size()) throw FormatError("Unknown vector tile property");
    feature.properties.emplace(layer.keys[key], ReadValue(layer.values[value]));
  }
  // emplace leaves an existing entry alone, so a "render_" form fills in the plain name only where
  // there is none yet.
  for (const std::string name : {"height", "min_height"}) {
    const auto other = feature.properties.find("render_" + name);
    if (other != feature.properties.end()) feature.properties.emplace(name, other->second);
  }
}

// `cornersLeft` is what the rest of the tile may still have.
std::vector<Ring> ReadRings(Integers commands, double extent, std::size_t& cornersLeft) {
  std::vector<Ring> rings;
  glm::dvec2 pen{0, 0};
  while (!commands.empty()) {
    const std::uint32_t word = Take(commands);
    // The low three bits are the command and the rest is its count: 26 is 3 * 8 + 2, three LineTo
    // points.
    const std::uint32_t command = word & 7U;
    if (command == kClosePath) continue;
    if (command != kMoveTo && (command != kLineTo || rings.empty())) throw FormatError("Bad vector tile command");
    for (std::uint32_t count = word >> 3U; count > 0; --count) {
      // Each point is a step from the last one, and the pen is carried over from ring to ring.
      pen.x += protozero::decode_zigzag32(Take(commands));
      pen.y += protozero::decode_zigzag32(Take(commands));
      // Repeated corners use up the budget too. Exactly kMostCorners pass; the next finds 0 and
      // throws.
      if (cornersLeft-- == 0) throw FormatError(fmt::format("The vector tile has more than {} corners", kMostCorners));
      if (command == kMoveTo) rings.emplace_back();
      // Tile rows run southwards, so y is flipped: with an extent of 4096, (1024, 1024) becomes
      // (0.25, 0.75).
      const Engine::Vec2 corner(pen.x / extent, 1 - pen.y / extent);
      if (rings.back().empty() || rings.back().back() != corner) rings.back().push_back(corner);
    }
  }
  return rings;
}

// A ring that turns the way of the first one begins a polygon; the others are holes in it.
std::vector<Rings> GroupRings(std::vector<Ring> rings) {
  std::vector<Rings> polygons;
  double firstArea = 0;
  for (Ring& ring : rings) {
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    const double area = SignedArea(ring);
    if (area == 0) continue;
    // `polygons` is empty until the first ring with an area, which sets the sign and, by matching
    // it, opens a polygon, so back() below has something to return.
    if (polygons.empty()) firstArea = area;
    if ((area > 0) == (firstArea > 0)) polygons.emplace_back();
    // If the first outline has a negative area, every ring kept is turned round, so outlines end
    // up positive and holes negative.
    if (firstArea < 0) std::ranges::reverse(ring);
    polygons.back().push_back(std::move(ring));
  }
  return polygons;
}

// Geometry is held back to the end, as the type may follow it. DecodeVectorTile drops a feature
// that gets no polygons here.
VectorFeature ReadFeature(pbf_reader message, const Layer& layer, std::size_t& cornersLeft) {
  VectorFeature feature;
  Integers geometry;
  int type = 0;
  while (message.next()) {
    switch (message.tag_and_type()) {
      case kTags:
        ReadProperties(message.get_packed_uint32(), layer, feature);
        break;
      case kType:
        type = message.get_enum();
        break;
      case kGeometry:
        geometry = message.get_packed_uint32();
        break;
      default:
        message.skip();
    }
  }
  if (type == kPolygon) feature.polygons = GroupRings(ReadRings(geometry, layer.extent, cornersLeft));
  return feature;
}

}  // namespace

std::optional<float> VectorFeature::Number(std::string_view property) const {
  const auto found = properties.find(property);
  if (found == properties.end()) return std::nullopt;
  double number = 0;
  if (const auto* text = std::get_if<std::string>(&found->second)) {
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, number);
    // Text has to be a number to its very end: "12.5" passes, while "12 m" stops at the space and
    // gives nothing.
    if (error != std::errc() || stop != end) return std::nullopt;
  } else {
    number = std::get<double>(found->second);
  }
  // from_chars also accepts "inf" and "nan". Both fail this comparison, as does 1e39, which a
  // float cannot hold.
  return std::abs(number) <= std::numeric_limits<float>::max() ? std::optional<float>(number) : std::nullopt;
}

std::vector<VectorFeature> DecodeVectorTile(std::string_view bytes, std::string_view layerName) try {
  const std::string plain = Unpacked(bytes, kLargestUnpackedBytes);
  std::vector<VectorFeature> features;
  std::size_t cornersLeft = kMostCorners;
  for (pbf_reader tile(plain); tile.next();) {
    if (tile.tag_and_type() != kLayers) {
      tile.skip();
      continue;
    }
    const Layer layer = ReadLayer(tile.get_message());
    // The name can stand anywhere in a layer, so it is compared only after the whole layer is
    // read.
    if (layer.name != layerName) continue;
    if (layer.extent == 0) throw FormatError("The vector tile has no extent");
    for (const pbf_reader& message : layer.features) {
      VectorFeature feature = ReadFeature(message, layer, cornersLeft);
      if (!feature.polygons.empty()) features.push_back(std::move(feature));
    }
  }
  return features;
} catch (const protozero::exception& failure) {
  throw FormatError(std::string("Damaged vector tile: ") + failure.what());
}

}  // namespace Corvendale::MapKit
