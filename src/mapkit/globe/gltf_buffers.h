#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "mapkit/globe/json_values.h"

// The binary side of glTF. Every read is checked against the bytes there are, and throws FormatError.
namespace Corvendale::MapKit {

std::string_view Slice(std::string_view bytes, std::size_t offset, std::size_t length);

// Little-endian, as are the machines that the program runs on.
template <class T>
T ReadAt(std::string_view bytes, std::size_t offset) {
  T value;
  const std::string_view slice = Slice(bytes, offset, sizeof value);  // exactly sizeof value bytes, or it throws
  std::memcpy(&value, slice.data(), slice.size());
  return value;
}

// A primitive's vertices and triangles in the file's own space.
struct GltfGeometry {
  // Missing components are 1. All are as long as `positions`, or empty.
  std::vector<Engine::Vec4> positions, normals, uvs, colors;
  std::vector<std::uint32_t> indices;  // three to a triangle, counter-clockwise
};

// A binary glTF file. It refers to the bytes that it was made from.
class Glb {
 public:
  explicit Glb(std::string_view bytes);

  const Json& Document() const { return document; }
  // An element of one of the document's lists, such as "meshes".
  const Json& Element(const char* list, const Json& index) const;
  std::string_view View(const Json& index) const;
  // Plain or Draco. Points and lines have no triangles.
  GltfGeometry ReadGeometry(const Json& primitive) const;

 private:
  std::vector<glm::dvec4> ReadAccessor(const Json& index) const;
  GltfGeometry ReadPlain(const Json& primitive) const;
  GltfGeometry ReadDraco(const Json& primitive, const Json& extension) const;

  Json document;
  std::string_view binary;
};

}  // namespace Corvendale::MapKit
