/*
 * Turns drone distances into label text and makes HUD columns give way to the labels that stand in
 * the world. Distance events reach a receiver, which shows or hides its body and rewrites its
 * text. Tags list themselves on creation, and their cached view rectangle serves both their own
 * late update and outside callers.
 */
#include "traffic/distance/distance_text.h"

#include <utility>

#include "core/settings/user_data.h"
#include "core/tools/number_format.h"
#include "engine/scene/frame.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "services/events/drone_events.h"

namespace Corvendale::Traffic {

namespace {

// The backslashes keep the size tag's own 0 and % from being read as a digit place and a percent
// sign.
constexpr std::string_view kDistancePattern = "0<size=8\\0\\%>.0</size>";

std::vector<WorldDistanceTag*>& WorldTags() {
  static std::vector<WorldDistanceTag*> tags;
  return tags;
}

}  // namespace

std::string DistanceText(float metres) { return FormatNumber(metres, kDistancePattern); }

void DroneDistanceTextEventReceiver::SetId(const Uuid& value) {
  id = value;
  if (auto* sign = body ? body->Get<Ui::KeptClearSign>() : nullptr) sign->drone = value;
}

void DroneDistanceTextEventReceiver::Start() {
  if (!body) body = text->Owner();
  if (UserDataFile::Load().ExperimentalNewMarkerSystemUsed) {
    listeners.OnEvent<HomeDroneDistanceTextEvent2>([this](const HomeDroneDistanceTextEvent2& event) {
      // The id is compared as each event arrives, so SetId also takes effect after Start.
      if (event.Id == id) Show(event.IsVisible, event.Distance);
    });
  } else {
    listeners.OnEvent<HomeDroneDistanceTextEvent>(
        [this](const HomeDroneDistanceTextEvent& event) { Show(event.IsVisible, event.Distance); });
  }
}

void DroneDistanceTextEventReceiver::Show(bool isVisible, float distance) {
  body->SetActive(isVisible);
  if (!isVisible) return;
  shown.clear();
  AppendNumber(shown, distance, kDistancePattern);
  text->Set(shown);
}

// The span views the list itself: creating or destroying a tag while walking it invalidates the
// span.
std::span<WorldDistanceTag* const> WorldDistanceTag::All() { return WorldTags(); }

void WorldDistanceTag::OnCreated() { WorldTags().push_back(this); }

void WorldDistanceTag::OnDestroyed() { std::erase(WorldTags(), this); }

void WorldDistanceTag::Start() {
  for (auto* column : Engine::Head().AllInChildren<Ui::HudArea>()) columns.emplace_back(*column);
}

std::optional<Ui::SeenRect> WorldDistanceTag::Seen() {
  // The frame is stored as it is compared: in frame 10 the first call finds 9 and measures, the
  // second finds 10 and returns the kept result, even an empty one.
  if (std::exchange(seenInFrame, Engine::Time::FrameCount()) == Engine::Time::FrameCount()) return seen;
  if (!shape) shape.emplace(Owner());
  seen = shape->From(Engine::Head());
  return seen;
}

void WorldDistanceTag::LateUpdate() {
  const auto rect = Seen();
  if (!rect) return;
  for (const Engine::Ref<Ui::HudArea>& column : columns) {
    if (!column) continue;
    const auto area = column->SeenFrom(Engine::Head());
    if (area && area->Intersects(*rect)) column->Yield();
  }
}

}  // namespace Corvendale::Traffic
