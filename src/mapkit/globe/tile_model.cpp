/*
 * Decodes a tile's content into surfaces ready to draw and finds where a line first hits them.
 * DecodeTileModel takes off the b3dm wrapper if there is one, builds the matrix from the file's
 * space to the globe's, and has a ModelReader walk the scene's nodes. Each primitive with
 * triangles passes through Shape and, at full detail, through Dress. The first of them fixes the
 * model's local frame, which the later ones and FirstHit share. Count sums the bytes on the way
 * and stops the decoding above the limit.
 */
#include "mapkit/globe/tile_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "mapkit/globe/gltf_buffers.h"

namespace Corvendale::MapKit {
namespace {

using Engine::Vec2;
using Engine::Vec3;
using Engine::Vec4;

// Measured as decoded, since a small compressed picture can unpack to many times its size.
constexpr std::size_t kLargestModelBytes = 256 << 20;
// What one tile's picture can show on the largest map; larger ones are left out, and the shape is drawn plain.
constexpr int kLargestTextureSide = 2048;
// Bounds the recursion in AddNode, which a long chain of nodes could drive deep without repeating
// one.
constexpr int kDeepestNode = 64;
// Given by columns: (1, 2, 3) becomes (1, -3, 2), so y, which is up in glTF, ends as z.
const glm::dmat4 kYUpToZUp{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};

// A glTF file and the point that its coordinates are relative to.
struct Wrapped {
  std::string_view glb;
  glm::dvec3 centre{0};
};

Wrapped UnwrapB3dm(std::string_view bytes) {
  constexpr std::size_t kLengthsAt = 12;  // of the feature table's and the batch table's JSON and binary parts
  constexpr std::size_t kHeaderBytes = 28;
  const auto lengths = ReadAt<std::array<std::uint32_t, 4>>(bytes, kLengthsAt);
  const std::size_t tablesEnd = kHeaderBytes + lengths[0] + lengths[1] + lengths[2] + lengths[3];
  // Slice throws if the tables run past the file, so substr starts within it.
  Wrapped wrapped{bytes.substr(Slice(bytes, 0, tablesEnd).size())};
  if (lengths[0] == 0) return wrapped;
  const Json features = ReadJson(Slice(bytes, kHeaderBytes, lengths[0]));
  const Json& centre = Member(features, "RTC_CENTER");
  // An object gives the byte offset of three floats in the table's binary part; otherwise the
  // value is the three numbers themselves, or absent for zero.
  if (centre.is_object()) {
    const std::string_view binary = Slice(bytes, kHeaderBytes + lengths[0], lengths[1]);
    wrapped.centre = glm::make_vec3(ReadAt<std::array<float, 3>>(binary, centre.at("byteOffset")).data());
  } else {
    wrapped.centre = VectorOr(centre, 0);
  }
  return wrapped;
}

// The extension that gives a glTF file a centre of its own has a vendor's prefix and ends in "_RTC".
glm::dvec3 OwnCentre(const Json& document) {
  for (const auto& [name, extension] : Member(document, "extensions").items()) {
    if (name.ends_with("_RTC")) return VectorOr(Member(extension, "center"), 0);
  }
  return glm::dvec3(0);
}

// A matrix wins over the separate parts. Those apply from right to left: scale, rotation,
// translation.
glm::dmat4 NodeTransform(const Json& node) {
  if (node.contains("matrix")) return MatrixOrIdentity(node["matrix"]);
  // glTF stores w last, while the quaternion's constructor below takes it first.
  const auto [x, y, z, w] = ValueOr(Member(node, "rotation"), Numbers<4>{0, 0, 0, 1});
  return glm::translate(glm::dmat4(1), VectorOr(Member(node, "translation"), 0)) *
         glm::mat4_cast(glm::dquat(w, x, y, z)) * glm::scale(glm::dmat4(1), VectorOr(Member(node, "scale"), 1));
}

// Approximates the sRGB curve with a power: 0.5 becomes 0.73. Clamping keeps negative values out
// of pow; alpha is not encoded.
Engine::Color FromLinear(const Vec4& linear) {
  const auto encode = [](float value) { return std::pow(std::clamp(value, 0.0F, 1.0F), 1 / 2.2F); };
  return {encode(linear.r), encode(linear.g), encode(linear.b), linear.a};
}

// Walks a glTF scene and gathers its primitives into a model.
class ModelReader {
 public:
  ModelReader(const Glb& glb, ModelDetail detail, TileModel& model) : glb(glb), detail(detail), model(model) {}

  void AddNode(const Json& index, const glm::dmat4& parentToEcef, int depth = 0) {
    const Json& node = glb.Element("nodes", index);
    // Nodes are told apart by their address in the document, so a cycle and a node with two
    // parents both throw. The set is shared by all roots of the scene.
    if (depth > kDeepestNode || !visited.insert(&node).second) throw FormatError("The glTF nodes are not a tree");
    const glm::dmat4 toEcef = parentToEcef * NodeTransform(node);
    if (node.contains("mesh")) {
      for (const Json& primitive : glb.Element("meshes", node["mesh"]).at("primitives"))
        AddPrimitive(primitive, toEcef);
    }
    for (const Json& child : Member(node, "children")) AddNode(child, toEcef, depth + 1);
  }

 private:
  void AddPrimitive(const Json& primitive, const glm::dmat4& toEcef) {
    GltfGeometry geometry = glb.ReadGeometry(primitive);
    if (geometry.indices.empty()) return;
    Engine::MeshData mesh = Shape(geometry, toEcef);
    Engine::Material material;
    if (detail == ModelDetail::Full) {
      static const Json plain;
      const Json& look = primitive.contains("material") ? glb.Element("materials", primitive["material"]) : plain;
      material = Dress(mesh, geometry, look, toEcef);
    }
    // Counted before the move below empties the vectors.
    Count(mesh.indices.size() * sizeof(std::uint32_t) + (mesh.positions.size() + mesh.normals.size()) * sizeof(Vec3) +
          mesh.uvs.size() * sizeof(Vec2) + mesh.colors.size() * sizeof(Engine::Color) + sizeof(Engine::Mesh));
    model.surfaces.push_back({Engine::Mesh::Create(std::move(mesh)), std::move(material)});
  }

  Engine::MeshData Shape(GltfGeometry& geometry, const glm::dmat4& toEcef) {
    const auto place = [&](const Vec4& position) -> Ecef { return toEcef * glm::dvec4(Vec3(position), 1); };
    // Coordinates from the globe's centre run to millions of metres, where neighbouring floats are
    // half a metre apart; measured from a vertex of the model they stay small. `surfaces` is empty
    // just for the first primitive with triangles, so the frame is set once.
    if (model.surfaces.empty()) model.frame = LocalFrame(GlobePosition::FromEcef(place(geometry.positions.front())));
    Engine::MeshData mesh{.indices = std::move(geometry.indices)};
    for (const Vec4& position : geometry.positions) {
      if (!Engine::IsFinite(mesh.positions.emplace_back(model.frame.ToLocal(place(position))))) {
        throw FormatError("A glTF position is not finite");
      }
    }
    // glTF winds front faces counter-clockwise, so swapping two corners, (0, 1, 2) to (1, 0, 2),
    // turns them. A mirroring matrix has a negative determinant and has reversed them already.
    if (glm::determinant(glm::dmat3(toEcef)) > 0) {  // the scene's front faces run clockwise
      for (std::size_t i = 0; i < mesh.indices.size(); i += 3) std::swap(mesh.indices[i], mesh.indices[i + 1]);
    }
    return mesh;
  }

  Engine::Material Dress(Engine::MeshData& mesh, const GltfGeometry& geometry, const Json& look,
                         const glm::dmat4& toEcef) {
    const Json& surface = Member(look, "pbrMetallicRoughness");
    const Json& picture = Member(surface, "baseColorTexture");
    const Json& shift = Member(Member(picture, "extensions"), "KHR_texture_transform");
    const auto offset = ValueOr(Member(shift, "offset"), Numbers<2>{0, 0});
    const auto scale = ValueOr(Member(shift, "scale"), Numbers<2>{1, 1});
    // Flips v, which glTF counts from the top of the picture: without a transform, 0.25 becomes
    // 0.75.
    for (const Vec4& uv : geometry.uvs)
      mesh.uvs.emplace_back(offset[0] + uv.x * scale[0], 1 - offset[1] - uv.y * scale[1]);
    for (const Vec4& color : geometry.colors) mesh.colors.push_back(FromLinear(color));

    Engine::Material material;
    material.color =
        FromLinear(glm::make_vec4(ValueOr(Member(surface, "baseColorFactor"), Numbers<4>{1, 1, 1, 1}).data()));
    if (!picture.is_null() && !mesh.uvs.empty()) material.texture = TextureOf(picture.at("index"));
    material.blend = Member(look, "alphaMode") == "BLEND" ? Engine::Blend::Alpha : Engine::Blend::Opaque;
    material.cull = Member(look, "doubleSided") == true ? Engine::Cull::None : Engine::Cull::Back;
    // A photograph without normals has its light in it already.
    material.lit =
        !Member(look, "extensions").contains("KHR_materials_unlit") && !(material.texture && geometry.normals.empty());
    if (!material.lit) return material;

    // Normals need the inverse transpose, or uneven scaling would tilt them: with x doubled, (1,
    // 1, 0) has to become (0.5, 1, 0) before it is normalized. Transposing the whole product also
    // turns the result into the local frame.
    const Engine::Mat4 turn = glm::mat3(glm::transpose(glm::inverse(glm::dmat3(toEcef)) * model.frame.axes));
    for (const Vec4& normal : geometry.normals)
      mesh.normals.push_back(Engine::Normalized(turn * Vec4(Vec3(normal), 0)));
    if (mesh.normals.empty()) mesh.RecalculateNormals();
    return material;
  }

  // Null for a picture in another file, in another format than PNG and JPEG or too large: the shape is still worth
  // showing.
  Engine::TexturePtr TextureOf(const Json& index) {
    const Json& texture = glb.Element("textures", index);
    // The entry is made as null before decoding, so a picture that cannot be used is not tried
    // again for the next primitive.
    const auto [known, isNew] = textures.try_emplace(&texture);
    if (!isNew || !texture.contains("source")) return known->second;
    const Json& view = Member(glb.Element("images", texture["source"]), "bufferView");
    auto bitmap = view.is_null() ? std::nullopt : Engine::DecodeImage(glb.View(view), kLargestTextureSide);
    if (!bitmap) return nullptr;
    const auto wrap = [&](const char* axis) {
      constexpr int kClampToEdge = 33071;
      const bool clamps =
          texture.contains("sampler") && Member(glb.Element("samplers", texture["sampler"]), axis) == kClampToEdge;
      return clamps ? Engine::TextureWrap::Clamp : Engine::TextureWrap::Repeat;
    };
    Count(bitmap->pixels.size() * sizeof(Engine::Pixel));
    const Engine::TextureSettings settings{
        .filter = Engine::TextureFilter::Mipmapped, .wrapU = wrap("wrapS"), .wrapV = wrap("wrapT")};
    return known->second = std::make_shared<Engine::Texture>(std::move(*bitmap), settings);
  }

  void Count(std::size_t bytes) {
    model.bytes += bytes;
    if (model.bytes > kLargestModelBytes) throw FormatError("The tile's content is too large");
  }

  const Glb& glb;
  ModelDetail detail;
  TileModel& model;
  std::set<const Json*> visited;
  std::map<const Json*, Engine::TexturePtr> textures;
};

// How far along the line from `start` it meets the triangle.
std::optional<double> Meet(const glm::dvec3& start, const glm::dvec3& direction, const glm::dvec3& a,
                           const glm::dvec3& b, const glm::dvec3& c) {
  constexpr double kEdgeSlack = 1e-4;  // so that nothing slips between two tiles
  // Solves start + t * direction = a + u * (b - a) + v * (c - a). From (0.25, 0.25, 1) straight
  // down onto (0, 0, 0), (1, 0, 0), (0, 1, 0), the determinant is 1, u and v are 0.25, and t is 1.
  const glm::dvec3 across = glm::cross(direction, c - a);
  const double determinant = glm::dot(b - a, across);
  // The line runs parallel to the triangle, or the triangle has no area. The determinant's sign is
  // not looked at, so both sides can be hit.
  if (determinant == 0) return std::nullopt;
  const glm::dvec3 aside = glm::cross(start - a, b - a);
  const double u = glm::dot(start - a, across) / determinant;
  const double v = glm::dot(direction, aside) / determinant;
  if (u < -kEdgeSlack || v < -kEdgeSlack || u + v > 1 + kEdgeSlack) return std::nullopt;
  return glm::dot(c - a, aside) / determinant;
}

}  // namespace

std::optional<double> TileModel::FirstHit(const Segment& segment) const {
  const glm::dvec3 start = frame.ToLocal(segment.start);
  // A vector on the left multiplies by the transpose, giving the components along the frame's axes
  // without the shift that a point needs.
  const glm::dvec3 direction = segment.direction * frame.axes;
  std::optional<double> first;
  for (const Surface& surface : surfaces) {
    const Engine::MeshData& mesh = surface.mesh->Data();
    const auto corner = [&mesh](std::size_t i) { return mesh.positions[mesh.indices[i]]; };
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
      const auto distance = Meet(start, direction, corner(i), corner(i + 1), corner(i + 2));
      // Negative distances lie behind the start. The bound shrinks from the segment's length to
      // the nearest hit so far, so a later triangle must be as near or nearer.
      if (distance && *distance >= 0 && *distance <= first.value_or(segment.length)) first = distance;
    }
  }
  return first;
}

TileModel DecodeTileModel(std::string_view bytes, const TileNode& tile, ModelDetail detail) try {
  const Wrapped wrapped = bytes.starts_with("b3dm") ? UnwrapB3dm(bytes) : Wrapped{bytes};
  const Glb glb(wrapped.glb);
  const Json& document = glb.Document();
  for (const Json& extension : Member(document, "extensionsRequired")) {
    if (extension == "EXT_meshopt_compression") throw FormatError("Meshopt compression is not supported");
  }
  // Works from right to left: turn y up into z up unless the tile has it so already, move by the
  // centres, then apply the tile's transform. The centres are thus in z-up axes.
  const glm::dmat4 toEcef =
      glm::translate(tile.transform, wrapped.centre + OwnCentre(document)) * (tile.zIsUp ? glm::dmat4(1) : kYUpToZUp);
  TileModel model;
  // A file without scenes gives an empty model rather than an error.
  if (!document.contains("scenes")) return model;
  ModelReader reader(glb, detail, model);
  const Json& scene = glb.Element("scenes", ValueOr(Member(document, "scene"), Json(0U)));
  for (const Json& node : Member(scene, "nodes")) reader.AddNode(node, toEcef);
  return model;
} catch (const Json::exception& failure) {
  throw FormatError(std::string("Damaged tile content: ") + failure.what());
}

}  // namespace Corvendale::MapKit
