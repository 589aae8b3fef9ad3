/*
 * Lets a hand drag the map, which then glides to a halt, and turns a stick or buttons into
 * repeated movement events. While the map moves, only its content shifts within the frame; when it
 * rests, ApplyOffset turns the shift into a new geographic centre and sets the content back to
 * zero. One Move task serves both drag and glide, with velocity carried from one to the other. The
 * lock classes enable or disable the scroller by the lock and the panel's visibility.
 */
#include "maps/map_scroller.h"

#include "audio/cues.h"
#include "engine/scene/scene.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

// Lengths are in the units of the map's frame.
constexpr float kDragGain = 1.6F;
constexpr float kDragSmoothSeconds = 0.22F;
// The loss per second is 0.95 of the speed plus 0.27. At speed 1 that is 1.22, and the constant
// part brings the glide to an end, here after about 1.6 seconds, where the proportional part alone
// would only fade.
constexpr float kConstantDeceleration = 0.27F;
constexpr float kSpeedDecelerationFactor = 0.95F;
constexpr float kMinimumSpeed = 0.001F;
constexpr float kTickDistance = 0.03F;
constexpr double kTickSeconds = 0.045;

constexpr double kReportSeconds = 0.1;
constexpr float kMostStickSpeed = 0.4F;
constexpr float kMostStickTurn = 0.8F;
constexpr float kFullStickTurnDeg = 90;

}  // namespace

void MapScroller::Attach(Interactable& handle) {
  listeners += handle.OnPointerDown.Subscribe([this](const Pointer& pointer) { OnPointerDown(pointer); });
  listeners += handle.OnPointerDragged.Subscribe([this](const Pointer& pointer) { OnPointerDragged(pointer); });
  listeners += handle.OnPointerUp.Subscribe([this](const Pointer& pointer) { OnPointerUp(pointer); });
}

void MapScroller::Start() {
  pointerLocationAudioReference = Owner().AddChild("PointerLocationAudioReference");
  listeners.OnEvent<MapLocationSourceEvent>([this](const MapLocationSourceEvent& event) {
    // OnPointerDown sends this very event with UserInteraction, so reacting to it would end the
    // drag that has just begun.
    if (event.Source == LocationSource::UserInteraction) return;
    Stop();
    // The shift is dropped, not made into a centre, because the newly chosen source now decides
    // where the map is.
    map->Content().SetLocalPosition(kZero);
  });
}

void MapScroller::OnDisabled() {
  Stop();
  if (!map || Scene::Current().IsQuitting()) return;
  // Stopping the task skips the end of Move, so the release is reported and the shift applied
  // here.
  LetGo();
  ApplyOffset();
}

void MapScroller::OnPointerDown(const Pointer& pointer) {
  if (!IsActiveAndEnabled() || !pointerLocationAudioReference) return;
  // The latest hand to press takes over; from then on the other hand's drag and release are
  // ignored.
  draggingHand = pointer.hand;
  pointerOnDown = map->Frame().InverseTransformPoint(pointer.point);
  // Starting from the content's present position lets a gliding map be caught without a jump.
  target = mapOnDown = map->Content().LocalPosition();
  Services::Send(MapLocationSourceEvent(LocationSource::UserInteraction));
  Services::Send(UIInteractableStateEvent(UIComponentStateTarget::SmallMap, true));
  // A glide still under way is the same task, and its next step sees the hand and follows it.
  if (!movement.IsRunning()) movement.Start(Move());
  pointerLocationAudioReference->SetPosition(pointer.point);
  Audio::Cues::kMapGrabbed.Invoke(pointerLocationAudioReference);
}

void MapScroller::OnPointerDragged(const Pointer& pointer) {
  if (draggingHand != pointer.hand) return;
  // Measured from the press, not from the last event, so errors do not add up. A hand that moves
  // 0.1 sideways sets the target 0.16 away; its height is ignored.
  target = mapOnDown + WithY(map->Frame().InverseTransformPoint(pointer.point) - pointerOnDown, 0) * kDragGain;
}

void MapScroller::OnPointerUp(const Pointer& pointer) {
  if (draggingHand != pointer.hand) return;
  LetGo();
  pointerLocationAudioReference->SetPosition(pointer.point);
  Audio::Cues::kMapReleased.Invoke(pointerLocationAudioReference);
}

void MapScroller::LetGo() {
  // Clearing the hand as it is tested makes the release go out once for each grab, whether it
  // comes from the pointer or from OnDisabled.
  if (!std::exchange(draggingHand, std::nullopt)) return;
  Services::Send(UIInteractableStateEvent(UIComponentStateTarget::SmallMap, false));
}

Task<> MapScroller::Move() {
  Vec3 tickPosition = map->Content().LocalPosition();
  double tickTime = Time::Now();
  for (co_await NextFrame(); Step(); co_await NextFrame()) {
    const Vec3 position = map->Content().LocalPosition();
    // A tick needs both enough time and enough distance since the last one, so neither a fast drag
    // nor a trembling hand makes a stream of sounds.
    if (Time::Now() - tickTime <= kTickSeconds || Distance(position, tickPosition) < kTickDistance) continue;
    Audio::Cues::kMapTick.Invoke(map->Frame());
    tickPosition = position;
    tickTime = Time::Now();
  }
  velocity = kZero;
  ApplyOffset();
}

bool MapScroller::Step() {
  Object& content = map->Content();
  if (draggingHand) {
    // SmoothDamp also updates velocity, which is what the glide starts with once the hand lets go.
    content.SetLocalPosition(SmoothDamp(content.LocalPosition(), target, velocity, kDragSmoothSeconds, Time::Delta()));
    return true;
  }
  const float speed = Length(velocity);
  // Returning false ends Move, which then applies the shift. The negated test also stops on a
  // speed that is not a number.
  if (!(speed >= kMinimumSpeed)) return false;
  const float loss = (speed * kSpeedDecelerationFactor + kConstantDeceleration) * Time::Delta();
  velocity = Normalized(velocity) * std::max(0.0F, speed - loss);
  content.SetLocalPosition(content.LocalPosition() + velocity * Time::Delta());
  return true;
}

void MapScroller::Stop() {
  movement.Stop();
  velocity = kZero;
}

void MapScroller::ApplyOffset() {
  Object& content = map->Content();
  if (Approximately(content.LocalPosition(), kZero)) return;
  // Must be read before the content is set back, since the conversion depends on the content's
  // position. The place now at the frame's middle becomes the centre, so the map appears to stay
  // put.
  const Location centre = map->WorldToGeo(map->Frame().Position());
  content.SetLocalPosition(kZero);
  map->SetCentre(centre);
  Services::Send(CustomLocationEvent(centre));
}

void EnableIfAllowed(MapScroller& scroller) {
  bool isPanelOpen = true;
  Listeners replay;
  // The listener lives only for this call, so it serves to catch a visibility that is delivered on
  // subscribing. If none is delivered, the panel counts as open.
  OnVisibility(replay, UIComponentVisibilityTarget::ToggleMapPanel, [&isPanelOpen](bool open) { isPanelOpen = open; });
  scroller.SetEnabled(isPanelOpen && !Services::CurrentEventValue<MapScrollerLockEvent>().IsLocked);
}

void MapScrollerLockManager::ToggleScrollerLock() {
  isLocked = !isLocked;
  Services::Send(MapScrollerLockEvent(isLocked));
  // Label and icon show what the next press will do, not the present state.
  button->SetLabel(isLocked ? "Unlock" : "Lock");
  button->SetIcon(isLocked ? Icon::LockOpen : Icon::Lock);
  button->SetToggled(isLocked);
}

void MapScrollerLockReceiver::Start() {
  listeners.OnEvent<MapScrollerLockEvent>([this] {
    if (auto* scroller = Owner().Get<MapScroller>()) EnableIfAllowed(*scroller);
  });
}

void MapScrollingControllerManager::OnManipulationEnded() {
  reporting.Stop();
  // The handle returns to its rest position, so that the next grab starts without deflection.
  Owner().SetLocalPosition(ZeroPoint->LocalPosition());
  Owner().SetLocalRotation(kIdentity);
}

void MapScrollingControllerManager::Press(float x, float z) {
  step = {x, 0, z};
  reporting.Start(Report(step));
}

// Runs until it is stopped. A button's velocity stays fixed but is turned with the object at each
// report; without one, the stick is read afresh each time.
Task<> MapScrollingControllerManager::Report(std::optional<Vec3> fixedVelocity) {
  while (true) {
    Services::Send(fixedVelocity ? MapControllerEvent(Owner().TransformDirection(*fixedVelocity), kZero) : ReadStick());
    co_await WaitSeconds(kReportSeconds);
  }
}

MapControllerEvent MapScrollingControllerManager::ReadStick() {
  const Vec3 deflection = WithY(Owner().LocalPosition(), 0) / static_cast<float>(smoothFactor);
  // The sign is reversed and each axis limited on its own: a scaled deflection of 0.6 gives -0.4.
  step = glm::clamp(-deflection, -kMostStickSpeed, kMostStickSpeed);
  const Vec3 turn = EulerAngles(Owner().LocalRotation()) / kFullStickTurnDeg;
  // A turn of 45 degrees about y gives 0.5. From 72 degrees on, the limit of 0.8 about the upward
  // axis replaces the whole turn, tilt included.
  return {WithY(Owner().TransformDirection(step), 0), turn.y >= kMostStickTurn ? kUp * kMostStickTurn : turn};
}

}  // namespace Corvendale::Maps
