/*
 * Turns hand pinches into map markers and video adjustments, once a frame. Through Point, a
 * right-hand pinch creates a provisional marker, moves it, and on release asks for a real one if
 * the pinch was long enough and found a place. Through AdjustVideo, a left-hand pinch sends the
 * change since it began. Both rely on PinchReach, which withholds pinches that belong to a
 * control.
 */
#include "panels/pointing/display_pointer_manager.h"

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/marker_events.h"
#include "services/events/video_events.h"
#include "services/events/view_events.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

constexpr double kPinchDwellSeconds = 0.1;
constexpr float kZoomPerMetre = -0.5F;  // of the hand's way from the head

void ShowHands(bool visible) { Services::Send(VirtualHandsVisibilityEvent(visible)); }

}  // namespace

Vec3 DisplayPointerManager::TransformPoint(const Vec3& worldPoint, const Object& sourceQuad, const Object& targetQuad) {
  // Goes through the source quad's own coordinates: 0.5 m right of the centre of a 2 m wide quad
  // is 0.25 locally, and so 10 m right on a 40 m wide one.
  return targetQuad.TransformPoint(sourceQuad.InverseTransformPoint(worldPoint));
}

// Timed by the pinch itself: one that began and ended between two slow frames is as short as it was.
bool DisplayPointerManager::IsPinchMarkingValid() const {
  // After the release pinchChangedAt is the moment of release: 10.00 to 10.25 s passes, 10.00 to
  // 10.08 s does not. During the pinch the difference is 0, so a pinch that a control takes over
  // midway places no marker.
  return Input::Current().Hand(Handedness::Right).pinchChangedAt - pinchStartedTime > kPinchDwellSeconds;
}

void DisplayPointerManager::RequestWorldMarker(const Vec3& position) const {
  if (!currentOriginMercator.HasValue()) return;
  Services::Send(EngageLocationSetEvent(position));
  const Vec3 local = worldRoot->InverseTransformPoint(position);
  const Location location = LocationCartesian(local.x, local.z, currentOriginMercator).ToLocation();
  Services::Send(WorldMarkerControlEvent(WorldMarkerControlAction::PlaceOnDrone, location));
}

void DisplayPointerManager::OnCreated() {
  if (pointDisplay) {
    videoPointer = Instantiate(Scene::Current().Root(), "Video pointer", videoPointerTemplate).Get<Renderer>();
    videoPointer->Owner().SetActive(false);
  }
  listeners.OnEvent<OriginLocationEvent>(
      [this](const OriginLocationEvent& event) { currentOriginMercator = event.Origin.ToMercator(); });
}

void DisplayPointerManager::LateUpdate() {
  if (Input::Current().Hand(Handedness::Right).tracked) Point();
  if (pointDisplay) {
    if (const auto middle = SeenByCameraAt(frustumQuad->Position())) crosshairGround->SetPosition(*middle);
  }
  if (Input::Current().Hand(Handedness::Left).tracked) AdjustVideo();
}

void DisplayPointerManager::OnDisabled() {
  // Ends without RequestWorldMarker, so a pinch cut off by disabling marks nothing.
  if (newMarker) EndPointing();
  if (adjustmentStartReach) EndAdjusting();
}

std::optional<Vec3> DisplayPointerManager::PinchReach(Handedness hand) {
  const HandState& state = Input::Current().Hand(hand);
  bool& taken = pinchIsTaken[static_cast<std::size_t>(hand)];
  // Once taken, a pinch stays taken until the hand opens, even if it slides off the control.
  // OnEnabled sets both flags, so a pinch already under way at that moment is ignored too.
  taken = state.pinching && (taken || Input::Current().PointerOf(hand).target);
  if (!state.pinching || taken) return std::nullopt;
  return state.pointer.position - Head().Position();
}

std::optional<Vec3> DisplayPointerManager::SeenByCameraAt(const Vec3& onFrustumQuad) const {
  const Vec3 lens = Owner().Position();
  const auto hit = Raycast({lens, Normalized(onFrustumQuad - lens)}, maskMap);
  return hit ? std::optional(hit->point) : std::nullopt;
}

void DisplayPointerManager::Point() {
  if (const auto reach = PinchReach(Handedness::Right)) {
    const Ray ray{Head().Position(), Normalized(*reach)};
    // The video is tried first and claims the pinch even when the camera sees no place there, so
    // the world behind the display is not marked instead.
    if (!currentOriginMercator.HasValue() || (pointDisplay && PointThroughVideo(ray))) return;
    if (const auto hit = Raycast(ray, maskMap)) {
      StartPointing();
      MoveMarker(hit->point);
    }
    return;
  }
  // Must precede EndPointing, which destroys the marker whose existence shows that a pinch was
  // under way.
  if (newMarker && mapPointFound && IsPinchMarkingValid()) RequestWorldMarker(pointedLocation);
  EndPointing();
}

bool DisplayPointerManager::PointThroughVideo(const Ray& ray) {
  const auto hit = displayQuad->IsActiveAndEnabled() ? displayQuad->Cast(ray) : std::nullopt;
  videoPointer->Owner().SetActive(hit.has_value());
  if (!hit) return false;
  StartPointing();
  const Object& display = displayQuad->Owner();
  videoPointer->Owner().SetWorldPose({hit->point, display.Rotation()});
  // Cleared on each frame spent on the video, so a release where the camera sees nothing does not
  // request the last place found.
  mapPointFound = false;
  if (const auto seen = SeenByCameraAt(TransformPoint(hit->point, display, *frustumQuad))) MoveMarker(*seen);
  videoPointer->material = mapPointFound ? pointingSucceedMaterial : pointingFailedMaterial;
  return true;
}

void DisplayPointerManager::StartPointing() {
  if (newMarker) return;
  newMarker = Instantiate(Scene::Current().Root(), "Pointed place", markerTemplate);
  newMarker->SetActive(false);  // until it has a place
  pinchStartedTime = Input::Current().Hand(Handedness::Right).pinchChangedAt;
  ShowHands(false);
}

void DisplayPointerManager::MoveMarker(const Vec3& position) {
  newMarker->SetPosition(position);
  newMarker->SetActive(true);
  pointedLocation = position;
  mapPointFound = true;
}

void DisplayPointerManager::EndPointing() {
  ShowHands(true);
  if (newMarker) newMarker->Destroy();
  if (videoPointer) videoPointer->Owner().SetActive(false);
}

void DisplayPointerManager::AdjustVideo() {
  const auto reach = PinchReach(Handedness::Left);
  if (!reach) return EndAdjusting();
  if (!adjustmentStartReach) {
    adjustmentStartReach = reach;
    ShowHands(false);
  }
  // Both reaches are expressed in the head's current frame, so an unchanged reach cancels to the
  // identity even if the head has turned.
  const auto aim = [](const Vec3& direction) { return LookRotation(Head().InverseTransformDirection(direction)); };
  // Reaching out from 0.4 m to 0.6 m gives a zoom of 0.2 * -0.5 = -0.1.
  Services::Send(VideoPositioningEvent(aim(*reach) * Inverse(aim(*adjustmentStartReach)),
                                       (Length(*reach) - Length(*adjustmentStartReach)) * kZoomPerMetre, true));
}

void DisplayPointerManager::EndAdjusting() {
  // This also runs on tracked frames with no left pinch, so the hands are shown again only if an
  // adjustment was under way.
  if (adjustmentStartReach) ShowHands(true);
  adjustmentStartReach.reset();
  Services::Send(VideoPositioningEvent(kIdentity, 0, false));
}

}  // namespace Corvendale::Panels
