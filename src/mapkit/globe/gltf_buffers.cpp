/*
 * Reads the geometry of glTF primitives, plain or Draco-compressed, into arrays of attributes and
 * a list of triangles. The constructor splits the bytes into the JSON document and the binary
 * chunk. ReadGeometry picks ReadPlain or ReadDraco, brings the indices into triangles and
 * validates the result. Chunks, views and accessors are cut out with Slice, which throws if one
 * would leave the bytes it lies in.
 */
#include "mapkit/globe/gltf_buffers.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include <draco/compression/decode.h>

namespace Corvendale::MapKit {
namespace {

using Engine::Vec4;

enum Mode { kTriangles = 4, kStrip = 5, kFan = 6 };

struct ComponentType {
  int code;
  std::size_t bytes;
  double largest;  // what stands for 1 in a normalized accessor
  double (*read)(const char*);
};

template <class T>
constexpr ComponentType Component(int code) {
  return {code, sizeof(T), std::is_integral_v<T> ? std::numeric_limits<T>::max() : 1.0, [](const char* bytes) {
            T value;
            // The bytes need not be aligned for T, so they are copied and not read through a cast
            // pointer.
            std::memcpy(&value, bytes, sizeof value);
            return static_cast<double>(value);
          }};
}

constexpr std::array kComponentTypes{Component<std::int8_t>(5120),   Component<std::uint8_t>(5121),
                                     Component<std::int16_t>(5122),  Component<std::uint16_t>(5123),
                                     Component<std::uint32_t>(5125), Component<float>(5126)};

struct Attribute {
  const char* name;
  std::vector<Vec4> GltfGeometry::*values;
};
constexpr std::array kAttributes{
    Attribute{"POSITION", &GltfGeometry::positions}, Attribute{"NORMAL", &GltfGeometry::normals},
    Attribute{"TEXCOORD_0", &GltfGeometry::uvs}, Attribute{"COLOR_0", &GltfGeometry::colors}};

const ComponentType& ComponentTypeOf(const Json& accessor) {
  const auto found = std::ranges::find(kComponentTypes, accessor.at("componentType").get<int>(), &ComponentType::code);
  if (found == kComponentTypes.end()) throw FormatError("Unknown glTF component type");
  return *found;
}

// Values are divided by this: in a normalized accessor of unsigned bytes, 255 becomes 1.
double UnitOf(const Json& accessor) {
  return Member(accessor, "normalized") == true ? ComponentTypeOf(accessor).largest : 1;
}

int ComponentCountOf(const Json& accessor) {
  constexpr std::array<std::string_view, 4> kTypes{"SCALAR", "VEC2", "VEC3", "VEC4"};
  const auto found = std::ranges::find(kTypes, accessor.at("type").get<std::string>());
  if (found == kTypes.end()) throw FormatError("Unexpected glTF accessor type");
  return static_cast<int>(found - kTypes.begin()) + 1;
}

std::vector<std::uint32_t> ToTriangles(std::vector<std::uint32_t> indices, int mode) {
  if (mode == kTriangles) {
    indices.resize(indices.size() / 3 * 3);
    return indices;
  }
  std::vector<std::uint32_t> triangles;
  for (std::size_t i = 2; i < indices.size(); ++i) {
    // Every other triangle of a strip swaps its first two corners, so that all face the same way:
    // 0 1 2 3 gives 0 1 2 and 2 1 3. As a fan it gives 0 1 2 and 0 2 3.
    const std::size_t odd = mode == kStrip ? i % 2 : 0;
    triangles.insert(triangles.end(), {indices[mode == kFan ? 0 : i - 2 + odd], indices[i - 1 - odd], indices[i]});
  }
  return triangles;
}

void Validate(const GltfGeometry& geometry) {
  const std::size_t count = geometry.positions.size();
  for (const Attribute& attribute : kAttributes) {
    const auto& values = geometry.*attribute.values;
    // An empty list stands for an absent attribute; any other needs one value for each position.
    if (!values.empty() && values.size() != count) throw FormatError("The glTF attributes differ in length");
  }
  if (std::ranges::any_of(geometry.indices, [count](std::uint32_t index) { return index >= count; })) {
    throw FormatError("A glTF index is out of range");
  }
}

}  // namespace

std::string_view Slice(std::string_view bytes, std::size_t offset, std::size_t length) {
  // The subtraction cannot wrap once the offset is checked, whereas offset + length could. Of 10
  // bytes, offset 8 and length 3 fail, as 3 is more than 2.
  if (offset > bytes.size() || length > bytes.size() - offset) throw FormatError("The tile's content is cut short");
  return bytes.substr(offset, length);
}

Glb::Glb(std::string_view bytes) {
  constexpr std::size_t kVersionAt = 4;
  constexpr std::size_t kFirstChunkAt = 12;
  constexpr std::size_t kChunkHeaderBytes = 8;
  if (!bytes.starts_with("glTF") || ReadAt<std::uint32_t>(bytes, kVersionAt) != 2) {
    throw FormatError("The content is neither b3dm nor glTF 2");
  }
  const auto chunkAt = [bytes](std::size_t offset) {
    // A chunk starts with its length, and its data follows 8 bytes on.
    return Slice(bytes, offset + kChunkHeaderBytes, ReadAt<std::uint32_t>(bytes, offset));
  };
  const std::string_view json = chunkAt(kFirstChunkAt);
  document = ReadJson(json);
  const std::size_t second = kFirstChunkAt + kChunkHeaderBytes + json.size();
  // The second chunk may be absent: 100 bytes of JSON put it at 120, and if the bytes end before
  // 128, `binary` is left as it was.
  if (second + kChunkHeaderBytes <= bytes.size()) binary = chunkAt(second);
}

const Json& Glb::Element(const char* list, const Json& index) const {
  // Negative, fractional and absent indexes are refused here; at() throws for one past the end of
  // the list.
  if (!index.is_number_unsigned()) throw FormatError("A glTF reference is no index");
  return document.at(list).at(index.get<std::size_t>());
}

std::string_view Glb::View(const Json& index) const {
  const Json& view = Element("bufferViews", index);
  if (Element("buffers", view.at("buffer")).contains("uri")) throw FormatError("The glTF buffer is in another file");
  return Slice(binary, ValueOr<std::size_t>(Member(view, "byteOffset"), 0), view.at("byteLength").get<std::size_t>());
}

std::vector<glm::dvec4> Glb::ReadAccessor(const Json& index) const {
  const Json& accessor = Element("accessors", index);
  const ComponentType& type = ComponentTypeOf(accessor);
  const int components = ComponentCountOf(accessor);
  const double unit = UnitOf(accessor);
  const std::string_view view = View(accessor.at("bufferView"));
  const std::size_t size = components * type.bytes;
  const auto stride =
      std::max(size, ValueOr<std::size_t>(Member(Element("bufferViews", accessor["bufferView"]), "byteStride"), 0));
  const auto count = accessor.at("count").get<std::size_t>();
  // Has to come before count - 1, which would wrap.
  if (count == 0) return {};
  // Keeps the product below from overflowing, and a false count from claiming memory for values
  // that the view cannot hold.
  if (count - 1 > view.size() / stride) throw FormatError("A glTF accessor overruns its view");
  // The last element needs its own size and not a whole stride: 3 elements of 12 bytes with a
  // stride of 16 take 44.
  const char* bytes =
      Slice(view, ValueOr<std::size_t>(Member(accessor, "byteOffset"), 0), (count - 1) * stride + size).data();

  // Parts that the accessor lacks stay 1, so a colour without alpha is opaque.
  std::vector<glm::dvec4> values(count, glm::dvec4(1));
  for (std::size_t i = 0; i < count; ++i) {
    for (int part = 0; part < components; ++part)
      values[i][part] = type.read(bytes + i * stride + part * type.bytes) / unit;
  }
  return values;
}

GltfGeometry Glb::ReadPlain(const Json& primitive) const {
  GltfGeometry geometry;
  for (const Attribute& attribute : kAttributes) {
    const Json& accessor = Member(primitive.at("attributes"), attribute.name);
    if (accessor.is_null()) continue;
    const auto values = ReadAccessor(accessor);
    (geometry.*attribute.values).assign(values.begin(), values.end());
  }
  if (!primitive.contains("indices")) {
    geometry.indices.resize(geometry.positions.size());
    std::iota(geometry.indices.begin(), geometry.indices.end(), 0);
    return geometry;
  }
  for (const glm::dvec4& index : ReadAccessor(primitive["indices"])) {
    // Written so that NaN fails as well, and ahead of the cast, which is undefined for values out
    // of range.
    if (!(index.x >= 0 && index.x < geometry.positions.size())) throw FormatError("A glTF index is out of range");
    geometry.indices.push_back(static_cast<std::uint32_t>(index.x));
  }
  return geometry;
}

GltfGeometry Glb::ReadDraco(const Json& primitive, const Json& extension) const {
  const std::string_view bytes = View(extension.at("bufferView"));
  draco::DecoderBuffer buffer;
  buffer.Init(bytes.data(), bytes.size());
  const auto decoded = draco::Decoder().DecodeMeshFromBuffer(&buffer);
  if (!decoded.ok()) throw FormatError("Damaged Draco mesh: " + decoded.status().error_msg_string());
  const draco::Mesh& mesh = *decoded.value();

  GltfGeometry geometry;
  for (const Attribute& attribute : kAttributes) {
    const Json& id = Member(extension.at("attributes"), attribute.name);
    if (id.is_null()) continue;
    const draco::PointAttribute* source = mesh.GetAttributeByUniqueId(id.get<std::uint32_t>());
    if (source == nullptr) throw FormatError("The Draco mesh lacks an attribute");
    // More components than a Vec4 has would be written past its end.
    const int components = std::min<int>(source->num_components(), Vec4::length());
    // Draco scales normalized values itself; otherwise the glTF accessor says by what to divide.
    const double unit =
        source->normalized() ? 1 : UnitOf(Element("accessors", primitive.at("attributes").at(attribute.name)));
    for (draco::PointIndex point(0); point < mesh.num_points(); ++point) {
      // Parts that Draco does not fill hold `unit`, which the division turns into 1.
      Vec4 value(unit);
      // Points may share a value, and mapped_index finds it. Each attribute thus gets one value
      // per point, which is what the corners of the faces refer to.
      if (!source->ConvertValue(source->mapped_index(point), components, &value.x)) {
        throw FormatError("Damaged Draco attribute");
      }
      (geometry.*attribute.values).push_back(value / static_cast<float>(unit));
    }
  }
  for (draco::FaceIndex face(0); face < mesh.num_faces(); ++face) {
    for (const draco::PointIndex& corner : mesh.face(face)) geometry.indices.push_back(corner.value());
  }
  return geometry;
}

GltfGeometry Glb::ReadGeometry(const Json& primitive) const {
  const int mode = ValueOr<int>(Member(primitive, "mode"), kTriangles);
  // Points and lines give an empty geometry and no error.
  if (mode < kTriangles || mode > kFan) return {};
  const Json& compressed = Member(Member(primitive, "extensions"), "KHR_draco_mesh_compression");
  GltfGeometry geometry = compressed.is_null() ? ReadPlain(primitive) : ReadDraco(primitive, compressed);
  // Draco yields separate faces whatever the mode says, so its indices are already triangles.
  // Validate comes after this, as it checks the final indices.
  geometry.indices = ToTriangles(std::move(geometry.indices), compressed.is_null() ? mode : kTriangles);
  Validate(geometry);
  return geometry;
}

}  // namespace Corvendale::MapKit
