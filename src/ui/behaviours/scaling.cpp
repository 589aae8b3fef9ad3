/*
 * Sizes and places objects from what the head, a video, another object or a view mode dictates.
 * The distance-driven parts recompute their result every frame, with the scale and collider
 * variants sharing one Update that differs only in Apply. The rest run once at start or when
 * called, on a frame phase or on an event. Distances are measured in world space.
 */
#include "ui/behaviours/scaling.h"

#include "engine/physics/collider.h"
#include "engine/render/renderers.h"
#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"
#include "services/events/view_events.h"
#include "services/services.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

float DistanceFromHead(const Vec3& point) { return Distance(point, Head().Position()); }

}  // namespace

// Apply is virtual, so this one Update serves both the object's scale and a collider's radius.
void ScaleByDistanceCurve::Update() {
  distanceToCam = DistanceFromHead(Owner().Position());
  Apply(ScalingCurve.Evaluate(distanceToCam));
}

void ScaleColliderByDistance::Start() { spCollider = Owner().Get<SphereCollider>(); }

void ScaleColliderByDistance::Apply(float value) { spCollider->radius = value; }

void ScaleByDistanceCurveLine::Start() { lineRenderer = Owner().Get<LineRenderer>(); }

// Rebuilds the widths from scratch so that they stay one per point, in the points' order. The
// head's position is in world space, so points local to the line are transformed first.
void ScaleByDistanceCurveLine::Update() {
  LineRenderer& line = *lineRenderer;
  line.pointWidths.clear();
  for (const Vec3& point : line.points) {
    line.pointWidths.push_back(
        ScalingCurve.Evaluate(DistanceFromHead(line.worldSpace ? point : Owner().TransformPoint(point))));
  }
}

// Apparent size falls in proportion to distance, so multiplying by distance cancels it: a scale of
// 0.5 at 3 metres gives 1.5.
void FixedRelativeScaleAtDistance::LateUpdate() { Owner().SetLocalScale(DistanceFromHead(Owner().Position()) * scale); }

void CubeTextureScale::Start() {
  // Truncation drops the partial tile: a side of 2.7 with tiles of 0.5 holds 5.4, so 5 are used
  // and stretched slightly to fill it. This is worked out once, so later changes of the box's
  // scale are not followed.
  const Vec3 tiles = glm::trunc(parentTransform->LocalScale() / textureScale);
  Ref(Owner().Get<Renderer>())->material.tiling = {axis == Axis::YZ ? tiles.y : tiles.x,
                                                   axis == Axis::XY ? tiles.y : tiles.z};
}

void AspectRatioFitterBehaviour::HandleAspectRatio(std::optional<float> aspectRatio) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // ratios.
  if (!aspectRatioFitter || !aspectRatio || !(*aspectRatio > 0)) return;
  const float width = aspectRatioFitter->Width();
  aspectRatioFitter->SetFixedSize({width, width / *aspectRatio});
}

void AspectRatioSimpleScaleBehaviour::HandleAspectRatio(std::optional<float> aspectRatio) {
  if (!scaleTransform || !aspectRatio || !(*aspectRatio > 0)) return;
  // The other axes stay at one and the scale is replaced, so calls don't compound. A ratio of 2
  // gives x = 2, or y = 0.5 when the height varies.
  scaleTransform->SetLocalScale(variableDimension == Dimension::Width ? WithX(kOne, *aspectRatio)
                                                                      : WithY(kOne, 1 / *aspectRatio));
}

Task<> RectTransformSizeBehaviour::Initialize() {
  co_await WaitFor(Phase::BeforeRender);
  rectangle = Owner().Get<Graphic>();
  initialSize = rectangle->size;
  // The rectangle is set by now, so this call resizes instead of storing the size again.
  if (sizeReceivedBeforeInitialized) SetSize(*sizeReceivedBeforeInitialized);
}

// Multiplies the initial size, not the present one: 2 followed by 3 gives three times the
// original. Of several sizes that arrive too early, the last wins.
void RectTransformSizeBehaviour::SetSize(float size) {
  if (!rectangle) {
    sizeReceivedBeforeInitialized = size;
    return;
  }
  if (resizeDimension != Dimension::Height) rectangle->size.x = initialSize.x * size;
  if (resizeDimension != Dimension::Width) rectangle->size.y = initialSize.y * size;
}

void CopyTransformValues::OnEnabled() {
  // The phase is read here, so a new updateTiming takes effect at the next enabling.
  frames = Scene::Current().On(updateTiming, [this] { Copy(); });
}

void CopyTransformValues::Copy() const {
  if (!transformToCopyFrom) return;
  const Object& source = *transformToCopyFrom;
  if (positionSetting == PositionSetting::LocalPosition) Owner().SetLocalPosition(source.LocalPosition());
  if (positionSetting == PositionSetting::WorldPosition) Owner().SetPosition(source.Position());
  if (rotationSetting == RotationSetting::LocalRotation) Owner().SetLocalRotation(source.LocalRotation());
  if (rotationSetting == RotationSetting::WorldRotation) Owner().SetRotation(source.Rotation());
  if (scaleSetting == ScaleSetting::LocalScale) Owner().SetLocalScale(source.LocalScale());
}

void KeepLocal::KeepLocalZero() {
  Owner().SetLocalPosition(kZero);
  Owner().SetLocalRotation(kIdentity);
}

void GlobeMapPositioner::Start() {
  viewModes = Services::EventBus<ViewModeChangeEvent>().OnEvent([this](const ViewModeChangeEvent& event) {
    // The anchor is read at each opening, and only positions are copied.
    if (event.ViewMode != ViewMode::BigMap) return;
    bigMap->SetPosition(bigMapTransform->Position());
    touchPlane->SetPosition(bigMapTransform->Position());
  });
}

}  // namespace Corvendale::Ui
