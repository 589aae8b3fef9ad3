/*
 * Computes marker scales from distance, with curves that stay continuous at their split points.
 */
#include "hud/indicator/scale_at_distance.h"

#include <algorithm>

#include "engine/math/scalar.h"

namespace Corvendale::Hud {

using namespace Engine;

float ScaleAtDistanceAlgorithm_FixedAbsoluteToFixedRelative::GetScaleAtDistance(float distance) const {
  return FixedRelativeScale * std::max(distance, AbsoluteRelativeSplitPoint);
}

float ScaleAtDistanceAlgorithm_ThreePartCustomScale::GetScaleAtDistance(float distance) const {
  const float nearScale = Part1To2SplitPoint * Part1To2SplitPointRelativeScale;
  // These two returns also keep equal split points from reaching InverseLerp with an empty range.
  if (distance <= Part1To2SplitPoint) return nearScale;
  if (distance >= Part2To3SplitPoint) return Part3FixedRelativeScale * distance;

  const float way = InverseLerp(Part1To2SplitPoint, Part2To3SplitPoint, distance);
  const float absolute = Lerp(nearScale, Part3FixedRelativeScale * Part2To3SplitPoint, way);
  const float relative = Lerp(Part1To2SplitPointRelativeScale, Part3FixedRelativeScale, way) * distance;
  // With splits 2 and 10 and relative scales 0.1 and 0.05, distance 6 gives 0.35 and 0.45, so a
  // mix of 0.5 returns 0.4.
  return Lerp(absolute, relative, Part2LinearAbsoluteRelativeMix);
}

}  // namespace Corvendale::Hud
