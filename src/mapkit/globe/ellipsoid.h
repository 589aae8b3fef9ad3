#pragma once

#include "engine/math/vector.h"

namespace Corvendale::MapKit {

// Earth-centred, earth-fixed metres.
using Ecef = glm::dvec3;

// A place by the WGS84 ellipsoid: degrees, and metres above it.
struct GlobePosition {
  double longitude = 0;
  double latitude = 0;
  double height = 0;

  static GlobePosition FromEcef(const Ecef& point);
  Ecef ToEcef() const;
  // Finite, and between the poles.
  bool IsValid() const;

  bool operator==(const GlobePosition&) const = default;
};

// Metres around a place with the scene's axes: x east, y up, z north.
struct LocalFrame {
  LocalFrame() = default;
  explicit LocalFrame(const GlobePosition& place);

  Ecef ToEcef(const glm::dvec3& local) const { return origin + axes * local; }
  glm::dvec3 ToLocal(const Ecef& point) const { return (point - origin) * axes; }

  Ecef origin{0};
  glm::dmat3 axes{1};  // east, up and north as columns: a mirror image, as the scene is left-handed
};

}  // namespace Corvendale::MapKit
