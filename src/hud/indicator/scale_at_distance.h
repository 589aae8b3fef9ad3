#pragma once

namespace Corvendale::Hud {

// Turns a distance from the user, in metres, into the scale that keeps a marker readable there.
class IScaleAtDistanceAlgorithm {
 public:
  virtual ~IScaleAtDistanceAlgorithm() = default;
  virtual float GetScaleAtDistance(float distance) const = 0;
};

// A fixed size in the world up to the split point, a fixed apparent size beyond.
class ScaleAtDistanceAlgorithm_FixedAbsoluteToFixedRelative final : public IScaleAtDistanceAlgorithm {
 public:
  ScaleAtDistanceAlgorithm_FixedAbsoluteToFixedRelative(float absoluteRelativeSplitPoint, float fixedRelativeScale)
      : AbsoluteRelativeSplitPoint(absoluteRelativeSplitPoint), FixedRelativeScale(fixedRelativeScale) {}

  float AbsoluteRelativeSplitPoint;
  float FixedRelativeScale;  // per metre

  float GetScaleAtDistance(float distance) const override;
};

// A fixed size in the world nearby, a fixed apparent size far off, and between them a blend of two curves that meet
// both. Relative scales are per metre.
class ScaleAtDistanceAlgorithm_ThreePartCustomScale final : public IScaleAtDistanceAlgorithm {
 public:
  float Part1To2SplitPoint = 0;
  float Part1To2SplitPointRelativeScale = 0;
  float Part2LinearAbsoluteRelativeMix = 0;  // 0: the scale changes linearly; 1: the relative scale does
  float Part2To3SplitPoint = 0;
  float Part3FixedRelativeScale = 0;

  float GetScaleAtDistance(float distance) const override;
};

}  // namespace Corvendale::Hud
