#pragma once

#include <optional>

#include "core/async/signal.h"
#include "engine/animation/curve.h"
#include "engine/scene/object.h"

namespace Corvendale::Engine {
class Element;
class Graphic;
class LineRenderer;
class SphereCollider;
}  // namespace Corvendale::Engine

// Components that size and place their object by something else. Distances are from the head, in metres.

namespace Corvendale::Ui {

// Scales its object by a curve over its distance.
class ScaleByDistanceCurve : public Engine::Component {
 public:
  explicit ScaleByDistanceCurve(Engine::Curve curve = {}) : ScalingCurve(std::move(curve)) {}

  Engine::Curve ScalingCurve;

  // -1 until the first frame.
  float DistanceToCam() const { return distanceToCam; }

 private:
  void Update() override;
  virtual void Apply(float value) { Owner().SetLocalScale(value); }

  float distanceToCam = -1;
};

// Sets the radius of its object's sphere collider instead.
class ScaleColliderByDistance : public ScaleByDistanceCurve {
 public:
  using ScaleByDistanceCurve::ScaleByDistanceCurve;

 private:
  void Start() override;
  void Apply(float value) override;

  Engine::Ref<Engine::SphereCollider> spCollider;
};

// Gives each point of its object's line the width that a curve has at that point's distance.
class ScaleByDistanceCurveLine : public Engine::Component {
 public:
  explicit ScaleByDistanceCurveLine(Engine::Curve curve = {}) : ScalingCurve(std::move(curve)) {}

  Engine::Curve ScalingCurve;

 private:
  void Start() override;
  void Update() override;

  Engine::Ref<Engine::LineRenderer> lineRenderer;
};

// Keeps its object's apparent size.
class FixedRelativeScaleAtDistance : public Engine::Component {
 public:
  explicit FixedRelativeScaleAtDistance(float scale = 1) : scale(scale) {}

  float scale;  // at one metre

 private:
  void LateUpdate() override;
};

// Repeats the texture of its object's renderer as often as whole tiles fit on one face of a box.
class CubeTextureScale : public Engine::Component {
 public:
  enum class Axis { XY, YZ, XZ };

  float textureScale = 1;                       // one tile's side
  Engine::Ref<Engine::Object> parentTransform;  // its scale is the box's size
  Axis axis = Axis::XY;

 private:
  void Start() override;
};

// Gives a layout element a video's aspect ratio, at the width it has.
class AspectRatioFitterBehaviour : public Engine::Component {
 public:
  Engine::Ref<Engine::Element> aspectRatioFitter;

  void HandleAspectRatio(std::optional<float> aspectRatio);
};

// Gives an object a video's aspect ratio by its scale.
class AspectRatioSimpleScaleBehaviour : public Engine::Component {
 public:
  enum class Dimension { Width, Height };

  Engine::Ref<Engine::Object> scaleTransform;
  Dimension variableDimension = Dimension::Width;

  void HandleAspectRatio(std::optional<float> aspectRatio);
};

// Sizes the graphic on its object as a multiple of the size it had when it was first drawn.
class RectTransformSizeBehaviour : public Engine::Component {
 public:
  enum class Dimension { WidthAndHeight, Width, Height };

  Dimension resizeDimension = Dimension::WidthAndHeight;

  void SetSize(float size);

 private:
  void Start() override { StartTask(Initialize()); }
  Task<> Initialize();

  Engine::Ref<Engine::Graphic> rectangle;
  Engine::Vec2 initialSize{};
  std::optional<float> sizeReceivedBeforeInitialized;
};

// Copies parts of another object's transform in every frame while it is enabled.
class CopyTransformValues : public Engine::Component {
 public:
  enum class PositionSetting { DontCopy, LocalPosition, WorldPosition };
  enum class RotationSetting { DontCopy, LocalRotation, WorldRotation };
  enum class ScaleSetting { DontCopy, LocalScale };

  Engine::Ref<Engine::Object> transformToCopyFrom;
  PositionSetting positionSetting = PositionSetting::DontCopy;
  RotationSetting rotationSetting = RotationSetting::DontCopy;
  ScaleSetting scaleSetting = ScaleSetting::DontCopy;
  Engine::Phase updateTiming = Engine::Phase::PreLateUpdate;

 private:
  void OnEnabled() override;
  void OnDisabled() override { frames.Dispose(); }
  void Copy() const;

  Subscription frames;
};

// Puts its object back at its parent's origin on request.
class KeepLocal : public Engine::Component {
 public:
  void KeepLocalZero();
};

// Moves the big map and its touch plane to their anchor whenever the big map opens.
class GlobeMapPositioner : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> bigMap;
  Engine::Ref<Engine::Object> touchPlane;
  Engine::Ref<Engine::Object> bigMapTransform;

 private:
  void Start() override;

  Subscription viewModes;
};

}  // namespace Corvendale::Ui
