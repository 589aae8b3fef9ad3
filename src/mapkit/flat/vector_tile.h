#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mapkit/triangulation.h"

namespace Corvendale::MapKit {

// An area on a vector tile.
struct VectorFeature {
  using Value = std::variant<double, std::string>;  // a truth value is 0 or 1

  // (0, 0) is the tile's south-west corner and (1, 1) its north-east one. Outlines run counter-clockwise, holes
  // clockwise.
  std::vector<Rings> polygons;
  // Of "height", "min_height" and their "render_" forms, the plain name stands for both.
  std::map<std::string, Value, std::less<>> properties;

  bool Has(std::string_view property) const { return properties.contains(property); }
  // Nothing if the property is absent, or is no finite number and no text of one.
  std::optional<float> Number(std::string_view property) const;
};

// The areas in one layer of a vector tile, plain or gzipped. Throws FormatError.
std::vector<VectorFeature> DecodeVectorTile(std::string_view bytes, std::string_view layerName);

}  // namespace Corvendale::MapKit
