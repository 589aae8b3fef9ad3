#pragma once

#include <array>
#include <string_view>

#include <glm/gtc/type_ptr.hpp>

#include "core/records/json.h"
#include "mapkit/streaming.h"

// For the globe's readers only: this header is slow to compile.
namespace Corvendale::MapKit {

// Throws FormatError.
inline Json ReadJson(std::string_view text) try {
  return ParseJson(text.substr(0, text.find('\0')));  // some writers pad with zeros
} catch (const JsonError& failure) {
  throw FormatError(failure.what());
}

// Null if the member is absent. Null has no members, and no elements to loop over.
inline const Json& Member(const Json& object, const char* name) {
  static const Json absent;
  const auto found = object.find(name);
  return found == object.end() ? absent : *found;
}

template <class T>
T ValueOr(const Json& value, T fallback) {
  return value.is_null() ? fallback : value.get<T>();
}

template <std::size_t Count>
using Numbers = std::array<double, Count>;

inline glm::dvec3 VectorOr(const Json& value, double fallback) {
  return value.is_null() ? glm::dvec3(fallback) : glm::make_vec3(value.get<Numbers<3>>().data());
}

inline glm::dmat4 MatrixOrIdentity(const Json& value) {
  return value.is_null() ? glm::dmat4(1) : glm::make_mat4(value.get<Numbers<16>>().data());
}

}  // namespace Corvendale::MapKit
