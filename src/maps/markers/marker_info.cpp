/*
 * Decides when a marker's info text shows and turns a long touch into a request to switch it. The
 * text needs an open map, a marker that is placed and on the map, and infos that are both switched
 * on and active for this marker. Touches and removal change nothing here directly but send events
 * that carry the marker's id.
 */
#include "maps/markers/marker_info.h"

#include "audio/cues.h"
#include "engine/scene/scene.h"
#include "services/events/marker_events.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

constexpr double kLongTouchSeconds = 1;

}  // namespace

void MarkerInfoManager::Reset() {
  listeners.Dispose();
  OnTouchEnd();
  infoText->SetActive(false);
  hasInitialised = true;
}

void MarkerInfoManager::Initialise() {
  // Drops the earlier listeners, so that initialising again does not handle each event twice.
  Reset();
  listeners.OnEvent<WorldMarkerInfoEvent>([this](const WorldMarkerInfoEvent& event) {
    if (event.Id == Id) SetText(event.Builder);
  });
  OnVisibility(listeners, UIComponentVisibilityTarget::ToggleMapPanel, [this](bool open) {
    // The world-size map has no panel to close, so it counts as visible whatever the switch says.
    IsMapVisible = open || target == MapTarget::WorldsizeMap;
    UpdateVisibility();
  });
  OnVisibility(listeners, UIComponentVisibilityTarget::MarkerInfos, [this](bool on) {
    areInfosVisible = on;
    UpdateVisibility();
  });
}

void MarkerInfoManager::SetPlaced(bool placed) {
  isPlaced = placed;
  // Placing only records the fact; the text waits for the next update of visibility. Taking the
  // marker up ends a touch and hides the text at once.
  if (placed) return;
  OnTouchEnd();
  SetInfoActivity(false);
}

void MarkerInfoManager::SetActive(bool show) {
  infoText->SetActive(IsMapVisible && show);
  if (!IsMapVisible) touchMarker->SetActive(false);
}

void MarkerInfoManager::SetInfoActivity(bool show) {
  SetActive(isPlaced && IsOnMap && show);
  // Casts for the map's ground must not find the marker's parts.
  if (Owner().Layer() == Layers::Map) Owner().ForEachChild([](Object& child) { child.SetLayer(Layers::Default); });
}

void MarkerInfoManager::UpdateVisibility() { SetInfoActivity(areInfosVisible && IsActive); }

void MarkerInfoManager::ToggleVisibility() const {
  // Despite the name, this only ever asks for the info to be hidden.
  if (isPlaced && !Scene::Current().IsQuitting()) Services::Send(WorldMarkerInfoVisibilityEvent(Id, false));
}

void MarkerInfoManager::RemoveMarker() {
  Audio::Cues::kMarkerDestroyed.Invoke(Owner());
  OnRemoveMarker();
}

void MarkerInfoManager::OnRemoveMarker() const {
  Services::Send(WorldMarkerControlEvent(WorldMarkerControlAction::Destroy, Id));
}

void MarkerInfoManager::OnTouch() {
  if (isPlaced && !Scene::Current().IsQuitting()) touch.Start(TouchAnimation());
}

void MarkerInfoManager::OnTouchEnd() {
  touch.Stop();
  if (touchMarker) touchMarker->SetActive(false);
}

Task<> MarkerInfoManager::TouchAnimation() {
  constexpr Countdown kCountdown{.startScale = 0.8F, .scaleStep = 0.016F, .stepSeconds = 0.02};
  co_await CountDown(kCountdown);
  // Reached only if the touch lasts through the countdown, since OnTouchEnd stops the routine
  // before this.
  Services::Send(WorldMarkerInfoVisibilityEvent(Id, !IsActive));
}

Task<> MarkerInfoManager::CountDown(Countdown countdown) {
  touchMarker->SetActive(true);
  // By the clock rather than by counting steps, which would stretch to whole frames.
  const double start = Time::Now();
  for (double waited = 0; waited <= kLongTouchSeconds; waited = Time::Now() - start) {
    // Fractions of a step count, so the shrinking is smooth: after 0.5 s there are 25 steps and
    // the scale is 0.8 - 0.4 = 0.4, and at one second, after 50 steps, it reaches zero.
    const auto steps = static_cast<float>(waited / countdown.stepSeconds);
    touchMarker->SetLocalScale(countdown.startScale - countdown.scaleStep * steps);
    co_await NextFrame();
  }
  touchMarker->SetActive(false);
}

}  // namespace Corvendale::Maps
