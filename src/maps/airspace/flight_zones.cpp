/*
 * Draws airspace zones on a map, switches drawings between the big and the small map, and feeds
 * the drone's position to the zones' shader. Load events only add zones to a list; the marker then
 * draws them one by one in its late update and places them again whenever the map updates. A zone
 * without a root object is one that still has to be drawn.
 */
#include "maps/airspace/flight_zones.h"

#include <algorithm>

#include "core/logging/logger.h"
#include "engine/scene/scene.h"
#include "services/events/panel_events.h"

namespace Corvendale::Maps {

namespace {

const Logger kLog("FlightZoneMarker");

constexpr std::string_view kObjectPosition = "_ObjectPosition";
constexpr std::string_view kTriggerTime = "_TriggerTime";
constexpr float kNeverTriggered = -100;
constexpr double kFollowSeconds = 0.03;
constexpr double kSearchSeconds = 1;

// The drone's model in the demo, else the indicator that stands where a real one is. All zones share one search.
class DroneFinder {
 public:
  // Looks for an object only when it has no active one, and then at most once a second, so that
  // many zones asking many times a second cost little. Between searches it gives the last result,
  // which is null if nothing was found.
  const Engine::Object* Find() {
    if ((!drone || !drone->IsActiveInHierarchy()) && Engine::Time::Now() >= nextSearch) {
      nextSearch = Engine::Time::Now() + kSearchSeconds;
      drone = Engine::Scene::Current().FindWithTag("Drone");
      if (!drone) drone = Engine::Scene::Current().FindWithTag("DroneIndicator");
    }
    return drone.Get();
  }

 private:
  Engine::Ref<Engine::Object> drone;
  double nextSearch = 0;
};

}  // namespace

void FlightZoneMarker::OnCreated() {
  listeners.OnEvent<AirspaceToggleEvent>([this](const AirspaceToggleEvent& toggle) {
    if (toggle.Enabled) return;
    // The drawings are reached through the zones, so they must go before the list is cleared.
    RemoveDrawings();
    zones.clear();
  });
  listeners.OnEvent<AirspaceLoadedEvent>([this](const AirspaceLoadedEvent& loaded) {
    // A download can finish after the user has switched the zones off again.
    const auto& toggle = Services::CurrentEventValue<AirspaceToggleEvent>();
    // Without any toggle so far the zones count as switched on.
    if (!toggle.HasValue || toggle.Enabled) zones.push_back({loaded.Airspace, loaded.Type});
  });
  // A map that starts afresh has other units.
  listeners += map->onInitialised.Subscribe([this] {
    // The zones stay in the list, so they can be drawn again once the map's tiles have finished.
    initialized = false;
    RemoveDrawings();
  });
  listeners += map->onUpdated.Subscribe([this] {
    for (const Zone& zone : zones) Place(zone);
  });
}

void FlightZoneMarker::LateUpdate() {
  const auto next = std::ranges::find_if(zones, [](const Zone& zone) { return !zone.root; });
  if (next == zones.end() || !map->Owner().IsActiveInHierarchy()) return;
  // Once set, this stays set until the map is initialised again, so tiles that load while the map
  // moves do not hold up new zones.
  initialized = initialized || (map->IsCreated() && map->AreTilesFinished());
  // One a frame, so that a load never shows as a stutter.
  if (initialized) Build(*next);
}

void FlightZoneMarker::Build(Zone& zone) {
  // The root is set before anything can fail. A zone that has no recipe or whose drawing throws
  // thus counts as done and is not tried again in each frame.
  zone.root = map->Owner().AddChild("Airspace zone");
  // Place reads the anchor, so it has to be set first.
  zone.anchor = map->Centre();
  Place(zone);
  const auto setup = std::ranges::find_if(
      zoneSettings, [&zone](const AirspaceSetup& recipe) { return std::ranges::count(recipe.Classes, zone.type) > 0; });
  if (setup == zoneSettings.end()) return;
  try {
    zone.airspace->Build({*zone.root, *map, topographic}, *setup);
  } catch (...) {
    kLog.Error(std::current_exception(), "Could not draw a zone of class {}", zone.type);
  }
}

void FlightZoneMarker::Place(const Zone& zone) const {
  if (!zone.root) return;
  // The ground's height is known only while the anchor is on the map.
  const bool isOnMap = map->ActiveTiles().contains(map->TileAt(zone.anchor));
  // While the anchor is off the map, the height at the map's centre stands in for it.
  zone.root->SetLocalPosition(
      Engine::WithY(map->GeoToLocal(zone.anchor), map->ElevationAt(isOnMap ? zone.anchor : map->Centre())));
}

void FlightZoneMarker::RemoveDrawings() {
  for (const Zone& zone : zones) {
    if (zone.root) zone.root->Destroy();
  }
}

void FlightZoneStateController::OnCreated() {
  // Until the first event the small map is assumed: drawings for the big map are hidden, those for
  // the small map shown.
  VisibilityToggle(false);
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::BigMapMode),
      [this](const UIComponentVisibilityEvent& bigMap) { VisibilityToggle(bigMap.IsVisible); });
}

void FlightZoneStateController::VisibilityToggle(bool isBigMapMode) const {
  if (target == MapTarget::BigMap) Owner().SetActive(isBigMapMode);
  if (target == MapTarget::SmallMap) Owner().SetActive(!isBigMapMode);
}

void FlightZoneReactive::Start() {
  // Differs from the 0 and 1 that a ping writes, so the shader can tell that none has come yet.
  renderer->material.values.Set(kTriggerTime, kNeverTriggered);
  listeners.OnEvent<ShaderPingEvent>(
      [this](const ShaderPingEvent& ping) { renderer->material.values.Set(kTriggerTime, ping.Enabled ? 1.0F : 0.0F); });
}

void FlightZoneReactive::OnDisabled() {
  // The routine is stopped first, so that it cannot write a position after the reset.
  StopAllRoutines();
  renderer->material.values.Set(kObjectPosition, Engine::kZero);
}

Task<> FlightZoneReactive::FollowDrone() {
  for (;;) {
    const Engine::Object* drone = Engine::Scene::Current().System<DroneFinder>().Find();
    // While no drone is found, the shader keeps the last position.
    if (drone != nullptr) renderer->material.values.Set(kObjectPosition, drone->Position());
    co_await Engine::WaitSeconds(kFollowSeconds);
  }
}

}  // namespace Corvendale::Maps
