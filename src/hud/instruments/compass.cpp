/*
 * Keeps the compass displays aligned with true north, the drone's heading and the user's line of
 * sight, and colours the ring by warning level. Event handlers store the latest state, while the
 * per-frame methods reapply rotations, since a moving parent would otherwise carry the dials out
 * of alignment. The heading updater passes its figure to a separate text component and blanks it
 * when the connection is lost. The floor compass instead rereads the current origin values
 * whenever one of them changes.
 */
#include "hud/instruments/compass.h"

#include <cmath>

#include "core/records/telemetry_values.h"
#include "core/settings/user_data.h"
#include "core/tools/number_format.h"
#include "engine/animation/curve.h"
#include "engine/scene/scene.h"
#include "engine/widgets/theme.h"
#include "services/events/alarm_events.h"
#include "services/events/calibration_events.h"
#include "services/events/panel_events.h"
#include "services/events/status_events.h"
#include "services/events/view_events.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr float kUnknownLevelPosition = 0.5F;
constexpr Color kYellow = Color::Hex(0xFDE047);
constexpr Color kOrange = Color::Hex(0xFF8420);

float PositionOf(AdsbWarningLevel level) {
  return static_cast<float>(level) / static_cast<float>(AdsbWarningLevel::Level4);
}

// Under a leaning parent it turns as if it lay level and were then tipped up, so that angles on it stay true.
void TurnToTrueNorth(Object& dial) {
  const auto& trueNorth = Services::CurrentEventValue<TrueNorthDegEvent>();
  // Without a known true north the dial keeps the rotation it has.
  if (trueNorth.HasValue) dial.SetRotation(FromToRotation(kUp, dial.Parent()->Up()) * Euler(0, trueNorth.Degrees, 0));
}

}  // namespace

Color WarningColor(AdsbWarningLevel level, int count) {
  using enum AdsbWarningLevel;
  static const Gradient kGradient{{PositionOf(Level0), Theme::kGood},
                                  {PositionOf(Level1), kYellow},
                                  {PositionOf(Level2), Theme::kCaution},
                                  {PositionOf(Level3), kOrange},
                                  {PositionOf(Level4), Theme::kWarning}};
  // With nothing to warn of, the level is ignored. A level outside Level0 to Level4 takes the
  // colour at the middle of the gradient.
  if (count == 0) return kWhite;
  return kGradient.Evaluate(level >= Level0 && level <= Level4 ? PositionOf(level) : kUnknownLevelPosition);
}

void CompassRingManager::Start() {
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::CompassNorth),
      [this](const UIComponentVisibilityEvent& option) { SetNorthUp(option.IsVisible); });
}

void CompassRingManager::Update() {
  if (!isNorthUp) TurnToTrueNorth(Owner());
}

void CompassRingManager::SetNorthUp(bool value) {
  isNorthUp = value;
  if (isNorthUp) {
    if (Map) Map->SetLocalRotation(kIdentity);
    Owner().SetLocalRotation(kIdentity);
  }
  // With north up, both hang from ScrollableMap and no longer turn with this ring. Otherwise they
  // are its children and follow the rotation that Update gives it. Either may be null.
  for (const auto& carried : {Map, SkyMapCamera}) {
    if (carried) carried->SetParent(isNorthUp ? *ScrollableMap : Owner());
  }
}

void CompassRingWarningReceiver::Start() {
  listeners.OnEvent<CompassRingWarningEvent>(CompassRingWarningEvent::When(direction),
                                             [this](const CompassRingWarningEvent& warning) {
                                               curColour = WarningColor(warning.Level, warning.Count);
                                               Paint();
                                             });
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::BigMapMode),
      [this](const UIComponentVisibilityEvent& bigMap) {
        isBigMapVisible = bigMap.IsVisible;
        Paint();
      });
}

void CompassRingWarningReceiver::Paint() const {
  // The warning colour is still recorded while the big map hides it, so closing the map shows the
  // latest warning and not the one from before.
  Owner().Get<Renderer>()->material.color = isBigMapVisible ? kWhite : curColour;
}

void SmallCompassRotator::OnCreated() {
  compass->SetActive(false);
  listeners.OnEvent<ViewModeChangeEvent>(
      [this](const ViewModeChangeEvent& view) { compass->SetActive(view.ViewMode != ViewMode::Normal); });
}

void SmallCompassRotator::LateUpdate() {
  if (compass->IsActiveSelf()) TurnToTrueNorth(Owner());
}

void CompassHeadingTextUpdater::UpdateText(float headingDeg) {
  const float whole = std::nearbyint(headingDeg);
  // Skips rewriting the text when the rounded figure is unchanged: 89.6 and 90.3 both show 90.
  if (written == whole) return;
  written = whole;
  figure.clear();
  AppendNumber(figure, whole, "0°");
  HeadingText->Set(figure);
}

void CompassHeadingTextUpdater::Clear() {
  // Forgetting the figure makes UpdateText write again even if the same heading returns after the
  // blank.
  written.reset();
  HeadingText->Set("");
}

void DroneHeadingUpdater::UpdateHeadingState(float degrees) {
  // A heading that is not finite is dropped, and the last good one stays in force.
  if (!std::isfinite(degrees)) return;
  headingDeg = degrees;
  isKnown = true;
  if (pointer) pointer->SetActive(true);
  textUpdater->UpdateText(degrees);
}

void DroneHeadingUpdater::Start() {
  SetUnknown();
  listeners.OnEvent<TrueNorthDegEvent>([this](const TrueNorthDegEvent& north) {
    trueNorthDeg = north.Degrees;
    if (isKnown) textUpdater->UpdateText(headingDeg);
  });
  // With this setting on, attitude reports are not subscribed to here, and the heading depends on
  // calls to UpdateHeadingState from elsewhere.
  if (!UserDataFile::Load().ExperimentalNewMarkerSystemUsed) {
    listeners.OnTelemetry<DroneAttitude>(
        [this](const DroneAttitude& attitude) { UpdateHeadingState(static_cast<float>(attitude.Value.Yaw)); });
  }
  // Last, so that a link that is already lost clears the heading that was replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State != ConnectionStates::Connected) SetUnknown();
  });
}

void DroneHeadingUpdater::SetUnknown() {
  // The heading itself is kept, so LateUpdate holds the last direction while the pointer is
  // hidden.
  isKnown = false;
  if (pointer) pointer->SetActive(false);
  textUpdater->Clear();
}

void DroneHeadingUpdater::LateUpdate() {
  const float turnDeg = trueNorthDeg + headingDeg;
  // The quaternion is rebuilt only when the sum changes, for example to 100 for true north at 10
  // and a heading of 90. It is still assigned every frame, because the rotation is in world space
  // and the parent may have turned.
  if (turnDeg != levelTurnDeg) {
    levelTurnDeg = turnDeg;
    levelTurn = Euler(0, turnDeg, 0);
  }
  Owner().SetRotation(levelTurn);
}

void HeadingDial::BeforeRender() {
  // The parent faces the user without rolling, so its right is level even when it is seen straight overhead.
  const float sightDeg = Heading(Cross(Owner().Parent()->Right(), kUp));
  // Turns the dial by the difference between the two headings, about the parent's forward axis. A
  // sight line at 30 and a shown object heading 90 give -60.
  Owner().SetLocalRotation(AngleAxis(sightDeg - Heading(shown->Forward()), kForward));
}

void FloorCompassIndicator::Start() {
  // Shows what is already known at the start. The handlers need no event data, because Refresh
  // reads both current values itself.
  Refresh();
  listeners.OnEvent<WorldOriginPositionEvent>([this] { Refresh(); });
  listeners.OnEvent<WorldOriginHeadingEvent>([this] { Refresh(); });
}

void FloorCompassIndicator::Refresh() const {
  const bool hasPosition = Services::CurrentEventValue<WorldOriginPositionEvent>().HasValue;
  const bool hasHeading = Services::CurrentEventValue<WorldOriginHeadingEvent>().HasValue;
  // Position and heading are judged separately, so the ring can be visible while the arrow still
  // waits for a heading.
  ring->SetActive(hasPosition);
  home->SetActive(hasPosition);
  text->SetActive(hasHeading);
  arrow->SetActive(hasHeading);
}

}  // namespace Corvendale::Hud
