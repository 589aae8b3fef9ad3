/*
 * Works the things on and around the small map, in parts that don't call one another. The scale
 * bar is recalculated on the map's own signals, the panels on markers are posed again before each
 * render, and the two receivers turn events into shown or hidden objects. The docks share one set
 * of taken slots, held by the current scene: a dock claims a number when it is enabled and must
 * give it back when disabled, or that place stays occupied.
 */
#include "maps/flat/map_panel.h"

#include <set>

#include "engine/scene/scene.h"
#include "maps/markers/line_to_ground.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"

namespace Corvendale::Maps {

namespace {

constexpr int kLowestLabelledZoom = 4;
constexpr int kHighestLabelledZoom = 20;
constexpr double kMetresPerKilometre = 1000;

// The largest of 1, 2, 5, 10, 20 and so on that is within the limit.
double RoundLength(double limit) {
  // The limit must be above zero for the logarithm. For 37 the decade is 10: 50 is too long, 20
  // fits, so the result is 20. For 14 neither step fits and the decade itself is returned.
  const double decade = std::pow(10, std::floor(std::log10(limit)));
  for (const double step : {5, 2}) {
    if (step * decade <= limit) return step * decade;
  }
  return decade;
}

// The slots of the scene's information panels that are in use.
struct TakenSlots : std::set<std::size_t> {};

TakenSlots& Taken() { return Engine::Scene::Current().System<TakenSlots>(); }

}  // namespace

void DistanceMeasurement::Start() {
  const auto refresh = [this] { ZoomChanged(static_cast<int>(map->Zoom())); };
  subscriptions += map->onInitialised.Subscribe(refresh);
  subscriptions += map->onUpdated.Subscribe(refresh);
  // Also run once directly, as the map may have sent its signals before this component subscribed.
  refresh();
}

void DistanceMeasurement::ZoomChanged(int zoomLevel) {
  const bool hasLabel = map->IsCreated() && zoomLevel >= kLowestLabelledZoom && zoomLevel <= kHighestLabelledZoom;
  distanceLabel->SetActive(hasLabel);
  if (!hasLabel) return;
  // The Mercator world is 2 * kOriginShiftMetres wide and is halved by each zoom level. The scale
  // at the centre is multiplied in, so the length is right there and has to be recalculated when
  // the map moves, not only when it zooms.
  const double tileMetres = 2 * kOriginShiftMetres * map->Centre().ToMercator().Scale / std::exp2(zoomLevel);
  const double metresPerUnit = tileMetres / map->tileSize;
  const double metres = RoundLength(longestBar * metresPerUnit);
  // Comes before the early return below, since the bar can change while its label does not: with a
  // longest bar of 1, 20 m takes 0.5 units at 40 m per unit, but 0.8 at 25.
  bar->SetLocalScale({metres / metresPerUnit, 1, 1});
  if (std::exchange(shownMetres, metres) == metres) return;
  text->Set(metres < kMetresPerKilometre ? fmt::format("{:g} m", metres)
                                         : fmt::format("{:g} km", metres / kMetresPerKilometre));
}

void InfoPanelDock::OnEnabled() {
  // Insertion fails for a number in use, so this ends at the lowest free one: with 0 and 2 taken,
  // the panel gets 1.
  slot = 0;
  while (!Taken().insert(slot).second) ++slot;
}

void InfoPanelDock::OnDisabled() { Taken().erase(slot); }

// After the components that keep the panel facing the viewer, whose work this replaces.
void InfoPanelDock::BeforeRender() {
  Engine::Object& panel = Owner();
  // There must be at least one place. With four of them, slot 5 shares place 1.
  panel.SetWorldPose({face->TransformPoint(places[slot % places.size()]), face->Rotation()});
  // Dividing by the parent's scale cancels it, so panels come out at the face's scale whatever the
  // size of their markers.
  panel.SetLocalScale(face->WorldScale().x / panel.Parent()->WorldScale().x);
  ShowSegment(*leader, Segment{panel.Parent()->Position(), leaderEnd->Position()});
}

void FrontPanelToggleReceiver::Start() {
  OnVisibility(listeners, UIComponentVisibilityTarget::ToggleMapPanel, [this](bool visible) {
    open->SetActive(visible);
    distanceLabels->SetActive(visible);
    EnableIfAllowed(*touchPanel);
  });
}

void InfoTextManager::Start() {
  listeners.OnEvent<DemoModeControlEvent>([this] { Refresh(); });
  listeners.OnEvent<OriginLocationEvent>([this] { Refresh(); });
}

// Reads both current values rather than the event that came, so the two may arrive in either
// order.
void InfoTextManager::Refresh() {
  const auto& demo = Services::CurrentEventValue<DemoModeControlEvent>();
  const bool hasLocation = Services::CurrentEventValue<OriginLocationEvent>().HasValue;
  text->Owner().SetActive(!demo.IsDemomode() && !(demo.State == DemoModeState::RealDroneConnected && hasLocation));
}

}  // namespace Corvendale::Maps
