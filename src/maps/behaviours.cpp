/*
 * Components that turn, size, show or hide objects as the head, the drone, the time or an event
 * demands. The signs adjust themselves in BeforeRender, the timed ones move on in Update, and
 * those driven by events subscribe in Start. ApparentScale is the shared rule for size:
 * AboveBrackets uses it to foresee the scale of the sign that it stands on.
 */
#include "maps/behaviours.h"

#include "engine/scene/scene.h"
#include "engine/text/text.h"
#include "engine/widgets/solvers.h"
#include "engine/widgets/theme.h"
#include "hud/indicator/elements.h"
#include "services/events/calibration_events.h"
#include "services/events/status_events.h"

namespace Corvendale::Maps {

using namespace Engine;

void Spin(Object& object, const Vec3& axis, float angleDeg) {
  // Normalised every time, as rounding would otherwise build up over many small turns and distort
  // the object.
  object.SetLocalRotation(glm::normalize(object.LocalRotation() * AngleAxis(angleDeg, axis)));
}

void TurnLikeHead(Object& object) {
  const auto& trueNorth = Services::CurrentEventValue<TrueNorthDegEvent>();
  // Only the yaw is kept, so nodding or tilting the head does not tip the object. A head at 100
  // degrees with north at 30 gives 70.
  if (trueNorth.HasValue) object.SetLocalRotation(Euler(0, EulerAngles(Head().Rotation()).y - trueNorth.Degrees, 0));
}

namespace {

// Of an object at `position`, seen from `head`.
void KeepApparentSize(Object& object, const Vec3& position, const Vec3& head) {
  // Dividing by the parent's scale cancels it: a wanted world scale of 2 under a parent at 4 gives
  // a local 0.5. Only x is read, so the parent must be evenly scaled, and not to 0.
  object.SetLocalScale(ApparentScale(position, head) / object.Parent()->WorldScale().x);
}

}  // namespace

float ApparentScale(const Vec3& position, const Vec3& head) {
  return Distance(position, head) / Theme::kReadingDistance;
}

void ApparentSize::BeforeRender() { KeepApparentSize(Owner(), Owner().Position(), Head().Position()); }

void FacingSign::BeforeRender() {
  Object& sign = Owner();
  const Vec3 eye = Head().Position();
  const Object* above = sign.Parent();
  const std::uint32_t aboveVersion = above->TransformVersion();
  // The sign's own place, turn and scale are compared too, so that a change made to them from
  // elsewhere is noticed. The stored parent is only compared, never followed, and guards against
  // another parent that happens to have the same version number.
  if (isSet && above == parent && aboveVersion == parentVersion && eye == head && sign.LocalPosition() == place &&
      sign.LocalRotation() == rotation && sign.LocalScale() == scale) {
    return;
  }
  const Vec3 position = sign.Position();
  KeepApparentSize(sign, position, eye);
  TurnFrontTo(sign, position, eye);
  // Neither changes the parent, whose transform has just been worked out.
  isSet = true;
  parent = above;
  parentVersion = aboveVersion;
  head = eye;
  // Read back from the object, not from what was worked out, so that the exact comparisons above
  // hold next time.
  place = sign.LocalPosition();
  rotation = sign.LocalRotation();
  scale = sign.LocalScale();
}

void HeadingSign::Start() {
  // Last of all that tell it of the drone, so that a link that is already lost clears the heading that was replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State != ConnectionStates::Connected) Show(false);
  });
}

void HeadingSign::Show(bool known) {
  isKnown = known;
  if (pointing) pointing->SetActive(known);
  if (unknown) unknown->SetActive(!known);
}

void AboveBrackets::BeforeRender() {
  Object& badge = Owner();
  Vec3 at = place;
  const Hud::DroneIndicatorBrackets* brackets = indicator ? indicator->Brackets().Get() : nullptr;
  if (brackets != nullptr && brackets->Owner().IsActiveInHierarchy()) {
    // As the sign will stand this frame, whichever of the two is turned first.
    const Object& sign = *badge.Parent();
    const Vec3 eye = Head().Position();
    const Vec3 position = sign.Position();
    const Object& frame = brackets->Owner();
    const Vec3 top = frame.Position() + frame.Rotation() * kUp * brackets->CurrentTopReach();
    if (const std::optional<Quat> turn = FrontTurn(position, eye)) {
      // Undoes the sign's place, turn and scale in that order, which gives the top in the sign's
      // own units.
      const Vec3 local = glm::inverse(*turn) * (top - position) / ApparentScale(position, eye);
      // With a gap of 0.5 and a reach of 1, a top at 3 lifts the badge to 4.5. A top at 0 would
      // ask for 1.5, and a badge put at 2 stays there.
      at.y = std::max(at.y, local.y + gap + reach);
    }
  }
  if (badge.LocalPosition() != at) badge.SetLocalPosition(at);
}

void LookAtDrone::Update() {
  if (droneIndicator) {
    // The target is taken at the object's own height, which keeps the turn about the vertical.
    Owner().LookAt(WithY(droneIndicator->Position(), Owner().Position().y));
  } else {
    droneIndicator = Scene::Current().FindWithTag("DroneIndicator");
  }
}

void SpinningMarker::Update() {
  constexpr float kFirstRingPace = 1.25F;
  constexpr float kSecondRingPace = 0.75F;
  // A rotationSpeed of 40 turns the rings at 50, 30 and 40 degrees a second.
  const float stepDeg = rotationSpeed * Time::Delta();
  Spin(*ring1, kUp, stepDeg * kFirstRingPace);
  Spin(*ring2, kRight, stepDeg * kSecondRingPace);
  Spin(*ring3, kUp, stepDeg);
}

void ObjectSwitcher::Update() {
  timePassed += Time::Delta();
  if (timePassed < SwitchTime) return;
  Go1->SetActive(IsSwitched);
  Go2->SetActive(!IsSwitched);
  // Time beyond SwitchTime is dropped, so each turn lasts until the first frame at or after it.
  timePassed = 0;
  IsSwitched = !IsSwitched;
}

void ComponentVisibilityReactor::Start() {
  OnVisibility(listeners, target, [this, renderer = Ref(Owner().Get<Renderer>())](bool visible) {
    // The flip inverts the switch: on with flipVisibility set means hidden.
    const bool shown = visible != flipVisibility;
    renderer ? renderer->SetEnabled(shown) : Owner().SetActive(shown);
  });
}

void MarkerMenuEventReactor::Start() {
  listeners.OnEvent<MarkersMenuEvent>(
      [this](const MarkersMenuEvent& event) { Owner().SetActive(event.State == MarkerButtonState::Settings); });
}

void BillBoardTextSpawner::OnCreated() {
  constexpr Vec3 kTextPlace{-7, -4, 0};
  constexpr float kFontSize = 2.4F;  // 24 points, of which ten make a unit
  Object& textParent = Owner().AddChild("TextParent", kTextPlace);
  textParent.SetLocalRotation(Euler(0, 180, 0));
  textParent.AddChild("TextObject").Add<Text>("Your Text Here", kFontSize);
}

void BillBoardTextSpawner::Update() { Owner().LookAt(Head().Position()); }

void Blink::Start() {
  constexpr float kFadeSeconds = 1.5F;
  auto* renderer = Owner().Get<Renderer>();
  if (renderer == nullptr) return;
  const Color originalColor = std::exchange(renderer->material.color, kWhite);
  // Phase 0 is white and phase 1 the renderer's own colour, which had to be saved before white
  // replaced it.
  fading = Tween(*renderer, {.seconds = kFadeSeconds, .loops = Timing::kForever, .pause = kFadeSeconds},
                 [=](float phase) { renderer->material.color = Lerp(kWhite, originalColor, phase); });
}

void InteractionIconManager::Start() {
  constexpr int kGrabsToLearn = 2;
  Owner().SetPosition(iconPivotPoint->Position());
  listeners.OnEvent<UIInteractableStateEvent>(
      UIInteractableStateEvent::When(target), [this](const UIInteractableStateEvent& event) {
        meshRenderer->material = event.IsGrabbed ? grabbedMaterial : grabMaterial;
        if (event.IsGrabbed) ++counter;
        if (counter == kGrabsToLearn) meshRenderer->SetEnabled(false);
      });
  // Either change of this switch starts the lesson again, with the icon showing.
  OnVisibility(listeners, UIComponentVisibilityTarget::BelGuiAdjuster, [this](bool) {
    counter = 0;
    meshRenderer->SetEnabled(true);
  });
  // Sent after subscribing, so that the handler above gives the icon its first material.
  Services::Send(UIInteractableStateEvent(target, false));
}

void MapViewManager::SetVisible(bool visible) {
  if (Markers) Markers->SetActive(visible);
  // ToggleVisibility goes by this flag, not by the children, so one that is switched elsewhere
  // does not affect it.
  isVisible = visible;
  Owner().ForEachChild([visible](Object& child) { child.SetActive(visible); });
}

}  // namespace Corvendale::Maps
