/*
 * Sorts reported aircraft into buckets by direction and keeps one plane symbol on the map for each
 * occupied direction. A report enters through OnReport, which changes the bucket, the key's entry
 * in directionOf and the symbol together, then calls UpdateUI to work out the gravest level for
 * the compass ring and the symbol. A repeating expiry pass removes old aircraft by the same route.
 * The switcher on each symbol turns the bucket into a colour and lines of text, and hands both on
 * to the rim arrow when there is one. UpdateUI has to come after the buckets have changed, since
 * it reads them afresh.
 */
#include "traffic/aircraft/plane_markers.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/async/clock.h"
#include "core/records/telemetry_values.h"
#include "engine/render/renderers.h"
#include "engine/scene/frame.h"
#include "engine/scene/layers.h"
#include "hud/instruments/compass.h"
#include "maps/map_surface.h"
#include "services/events/calibration_events.h"
#include "services/events/map_events.h"
#include "services/events/panel_events.h"

namespace Corvendale::Traffic {

using namespace Engine;
using Direction = AdsbRelativeDirection;

namespace {

// Unknown has no entry here, so Start makes no bucket for it, just as SpawnMarkerInNewDirection
// makes no plane for it.
constexpr Direction kDirections[] = {Direction::North, Direction::NorthEast, Direction::East, Direction::SouthEast,
                                     Direction::South, Direction::SouthWest, Direction::West, Direction::NorthWest};

// The plane, or the rim arrow and its badge, in the direction's colour. Texts, and the icon on the badge's disc, keep
// theirs: in the disc's own colour the icon would vanish.
void Colour(Object& object, Color color) {
  for (Renderer* renderer : object.AllInChildren<Renderer>()) {
    // The disc is recognised by a Shape on the same object as the Image; an Image without one
    // takes the colour like the rest.
    const bool isIconOnDisc = dynamic_cast<Image*>(renderer) != nullptr && renderer->Owner().Get<Shape>() != nullptr;
    if (dynamic_cast<Text*>(renderer) == nullptr && !isIconOnDisc) renderer->color = color;
  }
}

// The lines of the direction, on the panel of the plane or of its rim arrow, also before the panel has heard them.
void ShowLines(Object& marker, std::string_view lines) {
  auto* info = marker.Get<AdsbInfoManager>();
  if (info == nullptr || !info->text) return;
  // Each line in the builder ends with a newline, so the last one would leave an empty row in the
  // panel: "Level : Low (2)\n" is shown as "Level : Low (2)".
  if (lines.ends_with('\n')) lines.remove_suffix(1);
  info->SetText(lines);
}

// Keeps the height it had until the terrain under its place is measured.
class TerrainAnchor : public Component {
 public:
  // The callback repeats the last positioning step of CesiumPlaneLocationMarker::Place, so the
  // plane can move to its measured height after Place has returned.
  explicit TerrainAnchor(Maps::GlobeMapSurface& surface)
      : ground(surface, [this] { Owner().SetLocalPosition(ground.Local()); }) {}

  Maps::TerrainPoint ground;
};

// A report's time, but never later than now: a sender whose clock runs ahead, or that counts in other units, would
// otherwise keep its aircraft for ever.
std::uint64_t NotAhead(std::uint64_t timestamp) { return std::min(timestamp, Clock::UnixMilliseconds()); }

}  // namespace

// The comparison is by value, so it holds only while the eight directions stay next to each other
// in the enumeration and Unknown lies outside them.
Direction Normalised(Direction direction) {
  return direction >= Direction::North && direction <= Direction::NorthWest ? direction : Direction::Unknown;
}

std::array<double, 2> DirectionVector(Direction direction) {
  // One over the square root of two, which gives the diagonals length 1. 100 m to the north-east
  // is then 70.7 m east and 70.7 m north; with ones instead it would be 141 m away.
  constexpr double s = 0.70710678118654752;
  switch (Normalised(direction)) {
    case Direction::North:
      return {0, 1};
    case Direction::NorthEast:
      return {s, s};
    case Direction::East:
      return {1, 0};
    case Direction::SouthEast:
      return {s, -s};
    case Direction::South:
      return {0, -1};
    case Direction::SouthWest:
      return {-s, -s};
    case Direction::West:
      return {-1, 0};
    case Direction::NorthWest:
      return {-s, s};
    default:
      return {0, 0};
  }
}

void PlaneLocationMarker::Start() {
  // Looking up a key creates its empty bucket. Buckets are later emptied but not erased, so at()
  // finds them for as long as this component lives.
  for (Direction direction : kDirections) planeInformations[direction];
  tasks.Start(MessageMaturityChecker());
  listeners.OnEvent<OriginLocationEvent>(
      [this](const OriginLocationEvent& event) { origin = event.Origin.ToMercator(); });
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& drone) { droneLocation = drone.Value; });
  listeners.OnEvent<MapLocationSourceEvent>([this](const MapLocationSourceEvent& source) {
    isCentredOnDrone = source.Source == LocationSource::Drone;
    ToggleVisibility(ShowsAdsb());
  });
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::BigMapMode),
      [this](const UIComponentVisibilityEvent& bigMap) {
        isBigMapVisible = bigMap.IsVisible;
        ToggleVisibility(ShowsAdsb());
      });
  // A warning gives a distance and a direction but no position, so its place is worked out from
  // the drone's. Traffic reports bring their own coordinates.
  listeners.OnEvent<AdsbWarningEvent>([this](const AdsbWarningEvent& warning) {
    OnReport({warning.IcaoCode, warning.RelativeDirection, warning.WarningLevel, NotAhead(warning.Instant),
              AddDirectionOffset(Normalised(warning.RelativeDirection), warning.DistanceMeter), warning.HeadingDeg,
              true});
  });
  listeners.OnEvent<SafeSkyTrafficEvent>([this](const SafeSkyTrafficEvent& traffic) {
    if (!traffic.HasValue) return;
    OnReport({traffic.Id,
              traffic.RelativeDirection,
              traffic.WarningLevel,
              NotAhead(traffic.Instant),
              {traffic.Latitude, traffic.Longitude},
              traffic.HeadingDeg,
              false});
  });
  // A marker's size depends on the map's scale, so it has to be set again when the map is updated,
  // even if no report comes.
  listeners += map->onUpdated.Subscribe([this] {
    for (const auto& [direction, plane] : planes) {
      if (plane) UpdateMarkerSize(*plane);
    }
  });
}

// The task and the listeners stop first, so that no expiry pass or report works on planes that are
// being destroyed. The planes stand under the map's content, not under this object, so they are
// destroyed one by one.
void PlaneLocationMarker::OnDestroyed() {
  tasks.Cancel();
  listeners.Dispose();
  for (const auto& [direction, plane] : planes) {
    if (plane) plane->Destroy();
  }
}

// There are three cases: a key not yet known, a known key in the same direction, and a known key
// that has changed direction. A change to Unknown only takes the aircraft out of its old bucket.
void PlaneLocationMarker::OnReport(const Report& report) {
  const Direction direction = Normalised(report.direction);
  const auto known = directionOf.find(report.key);
  if (known == directionOf.end()) {
    // An aircraft that joins an occupied direction is counted there, but the plane stays where it
    // is until a known aircraft reports.
    if (planes.contains(direction)) {
      Store(direction, report);
    } else {
      SpawnMarkerInNewDirection(report);
    }
    UpdateUI(direction);
    return;
  }
  // A copy, because RemovePlaneInformation erases the entry that known points to, while previous
  // is still needed for UpdateUI.
  const Direction previous = known->second;
  if (previous == direction) {
    WarningInformation& stored = planeInformations[direction].at(report.key);
    const bool isLevelChanged = stored.Level != report.level;
    // The old level is withdrawn before stored is overwritten, as it is read from there. A change
    // from Level1 to Level3 sends Level1 with false, then Level3 with true.
    if (isLevelChanged) Publish(direction, stored.Level, false);
    // The time is renewed even when the level is the same; without that, an aircraft that reports
    // steadily would expire.
    stored = {report.level, report.timestamp};
    if (isLevelChanged) Publish(direction, report.level, true);
    UpdateMarkerPosition(report);
    // The same level again changes nothing that the plane or the ring shows.
    if (isLevelChanged) UpdateUI(direction);
    return;
  }
  // Removal comes before storing. It erases the key from directionOf, so in the other order it
  // would wipe out the entry just made for the new direction.
  RemovePlaneInformation(previous, report.key);
  if (direction != Direction::Unknown) {
    if (planes.contains(direction)) {
      Store(direction, report);
    } else {
      SpawnMarkerInNewDirection(report);
    }
    UpdateMarkerPosition(report);
  }
  UpdateUI(previous);
  UpdateUI(direction);
}

// Writes the bucket and directionOf together, because OnReport relies on their agreement when it
// uses at(). The level is announced as added, so a key that is already stored has to be withdrawn
// first.
void PlaneLocationMarker::Store(Direction direction, const Report& report) {
  planeInformations[direction][report.key] = {report.level, report.timestamp};
  directionOf[report.key] = direction;
  Publish(direction, report.level, true);
}

void PlaneLocationMarker::SpawnMarkerInNewDirection(const Report& report) {
  const Direction direction = Normalised(report.direction);
  // Nothing is stored either, so a first report without a usable direction leaves no trace.
  if (direction == Direction::Unknown) return;
  Object& marker = Instantiate(map->Content(), fmt::format("Plane {}", direction), [&](Object& object) {
    if (markerTemplate) markerTemplate(object);
    // Both components filter their events by Direction when they subscribe, so it has to be set
    // before they start.
    if (auto* info = object.Get<AdsbInfoManager>()) info->Direction = direction;
    if (auto* switcher = object.Get<PlaneMarkerPointerSwitcher>()) {
      switcher->Direction = direction;
      switcher->Map = map;
      // Neither the plane nor its rim arrow shows until the plane has a place: anywhere else would be a false bearing.
      switcher->isPlaced = false;
      if (switcher->markerMesh) switcher->markerMesh->SetActive(false);
    }
  });
  // UpdateMarkerPosition looks the plane up in this map, so it must be entered before that call.
  planes[direction] = marker;
  UpdateMarkerPosition(report);
  // A plane made by a warning also needs the map to be centred on the drone; one made by a traffic
  // report needs only the big map to be hidden.
  marker.SetActive(report.isAdsb ? ShowsAdsb() : !isBigMapVisible);
  Store(direction, report);
}

void PlaneLocationMarker::RemovePlaneInformation(Direction direction, const std::string& key) {
  auto& bucket = planeInformations[direction];
  const auto entry = bucket.find(key);
  if (entry == bucket.end()) return;
  Publish(direction, entry->second.Level, false);
  directionOf.erase(key);
  bucket.erase(entry);
  // While other aircraft remain, the plane stays, and the caller's UpdateUI shows what is now the
  // gravest level.
  if (!bucket.empty()) return;
  if (const auto plane = planes.find(direction); plane != planes.end()) {
    if (plane->second) plane->second->Destroy();
    planes.erase(plane);
  }
  if (!publishesWarnings) return;
  // The ring is cleared here because UpdateUI returns early for a direction without a plane.
  // Recording the cleared state makes the next aircraft differ from it, so {Level1, 1} is sent
  // again even if that was the last warning before.
  onRing[direction] = {AdsbWarningLevel::Unknown, 0};
  Services::Send(CompassRingWarningEvent(direction, AdsbWarningLevel::Unknown, 0));
}

void PlaneLocationMarker::UpdateMarkerPosition(const Report& report) {
  const auto plane = planes.find(Normalised(report.direction));
  // A report without a place leaves the plane where it last stood. With several aircraft in a
  // direction, the plane stands at the latest place reported through here.
  if (plane == planes.end() || !plane->second || !report.location.HasValue()) return;
  Place(*plane->second, report.location, report.headingDeg);
  if (auto* switcher = plane->second->Get<PlaneMarkerPointerSwitcher>()) switcher->isPlaced = true;
}

void PlaneLocationMarker::Place(Object& marker, const Location& location, float headingDeg) {
  // A heading that is not a number leaves the plane turned as it was.
  if (std::isfinite(headingDeg)) marker.SetLocalRotation(Euler(0, headingDeg, 0));
  marker.SetPosition(map->GeoToWorld(location, false));
  UpdateMarkerSize(marker);
}

// Dividing by the map's scale cancels it out: 0.01 on a map at scale 4 gives 0.0025, which the map
// enlarges to 0.01 again.
void PlaneLocationMarker::UpdateMarkerSize(Object& marker) const { marker.SetLocalScale(spawnScale / map->Scale()); }

Location PlaneLocationMarker::AddDirectionOffset(Direction direction, int distanceMetres) const {
  // Before both are known, or with a distance that cannot be, there is nowhere to stand; the plane still colours the
  // ring and waits for its next report.
  if (!origin.HasValue() || !droneLocation.HasValue() || distanceMetres < 0) return {};
  const LocationCartesian drone = droneLocation.ToLocationCartesian(origin);
  const auto [east, north] = DirectionVector(direction);
  // The sum is in metres east and north of origin, so the same origin must serve both conversions.
  // A drone at 200 east, 50 north with a warning 100 m to the south-east gives about 270.7 east
  // and -20.7 north.
  return LocationCartesian(drone.Easting + east * distanceMetres, drone.Northing + north * distanceMetres, origin)
      .ToLocation();
}

HighestLevel PlaneLocationMarker::GetHighestInDirection(Direction direction) const {
  HighestLevel highest;
  const auto bucket = planeInformations.find(direction);
  if (bucket == planeInformations.end()) return highest;
  for (const auto& [key, information] : bucket->second) {
    // A higher level restarts the count at one. Level1, Level3, Level3, Level2 goes through
    // {Level1, 1}, {Level3, 1} and {Level3, 2}, and the last aircraft changes nothing.
    if (information.Level > highest.level) {
      highest = {information.Level, 1};
    } else if (information.Level == highest.level) {
      ++highest.count;
    }
  }
  return highest;
}

void PlaneLocationMarker::UpdateUI(Direction direction) {
  const auto plane = planes.find(direction);
  if (plane == planes.end()) return;
  const HighestLevel highest = GetHighestInDirection(direction);
  if (publishesWarnings) {
    // For a direction new to the ring this inserts highest itself, so the comparison alone would
    // find no difference; isFirst makes sure that the first state is sent.
    const auto [told, isFirst] = onRing.try_emplace(direction, highest);
    if (isFirst || told->second != highest) {
      told->second = highest;
      Services::Send(CompassRingWarningEvent(direction, highest.level, highest.count));
    }
  }
  if (!plane->second) return;
  if (auto* switcher = plane->second->Get<PlaneMarkerPointerSwitcher>()) {
    switcher->Show(planeInformations.at(direction), highest);
  }
}

void PlaneLocationMarker::ToggleVisibility(bool shown) {
  for (const auto& [direction, plane] : planes) {
    if (plane) plane->SetActive(shown);
  }
}

// Each call stands for one aircraft: flag is true when it enters a level and false when it leaves,
// so every level announced needs its withdrawal later.
void PlaneLocationMarker::Publish(Direction direction, AdsbWarningLevel level, bool flag) const {
  if (publishesWarnings) Services::Send(AdsbWarningInfoEvent(direction, level, flag));
}

void PlaneLocationMarker::ExpireOnce() {
  const std::uint64_t now = Clock::UnixMilliseconds();
  // Collected first, because RemovePlaneInformation erases from the buckets walked here. The keys
  // are copied, since the originals go with their entries.
  std::vector<std::pair<Direction, std::string>> expired;
  for (const auto& [direction, bucket] : planeInformations) {
    for (const auto& [key, information] : bucket) {
      // The subtraction is done in doubles because the clock may be set back after a report. With
      // now at 5000 and a timestamp of 6000 the age is -1 s, where unsigned numbers would wrap to
      // a huge age and expire the aircraft.
      const double ageSeconds = (static_cast<double>(now) - static_cast<double>(information.Timestamp)) / 1000;
      if (ageSeconds >= kExpirySeconds) expired.emplace_back(direction, key);
    }
  }
  if (expired.empty()) return;
  for (const auto& [direction, key] : expired) RemovePlaneInformation(direction, key);
  // They are in the order of their directions.
  for (auto entry = expired.begin(); entry != expired.end(); ++entry) {
    // Each direction is shown once, after all removals, so the ring gets the final count and not
    // every step down to it.
    if (entry == expired.begin() || entry->first != std::prev(entry)->first) UpdateUI(entry->first);
  }
}

Task<> PlaneLocationMarker::MessageMaturityChecker() {
  while (true) {
    ExpireOnce();
    // An aircraft aged 29.9 s at one pass is found at the next, at about 39.9 s, so it can outstay
    // its limit by nearly one interval.
    co_await WaitSeconds(kExpiryPassSeconds);
  }
}

void CesiumPlaneLocationMarker::Place(Object& marker, const Location& location, float headingDeg) {
  auto* globe = dynamic_cast<Maps::GlobeMapSurface*>(map.Get());
  if (globe == nullptr) {
    // On a surface that is not a globe there is no terrain to stand on, so the plane is placed as
    // on a flat map.
    PlaneLocationMarker::Place(marker, location, headingDeg);
    return;
  }
  auto* anchor = marker.Get<TerrainAnchor>();
  // The anchor is added at the first placement and reused afterwards, so each marker has a single
  // terrain point that moves with its reports.
  if (anchor == nullptr) anchor = &marker.Add<TerrainAnchor>(*globe);
  if (std::isfinite(headingDeg)) marker.SetLocalRotation(Euler(0, headingDeg, 0));
  anchor->ground.PlaceAt(location);
  marker.SetLocalPosition(anchor->ground.Local());
  marker.SetLocalScale(globe->WorldRelativeScale() / globe->Scale());
}

std::string PlaneMarkerPointerSwitcher::TranslateLevel(AdsbWarningLevel level) {
  switch (level) {
    case AdsbWarningLevel::Level1:
      return "Low";
    case AdsbWarningLevel::Level2:
      return "Medium";
    case AdsbWarningLevel::Level3:
      return "High";
    case AdsbWarningLevel::Level4:
      return "Very high";
    // Level0 and any value without a case of its own end here.
    default:
      return "Very low";
  }
}

void PlaneMarkerPointerSwitcher::Start() {
  MarkerPointerSwitcher::Start();
  // UpdateUI may also pass the same colour directly through Show; ChangeColour ignores the second
  // one.
  listeners.OnEvent<CompassRingWarningEvent>(CompassRingWarningEvent::When(Direction),
                                             [this](const CompassRingWarningEvent& warning) {
                                               ChangeColour(Hud::WarningColor(warning.Level, warning.Count));
                                             });
}

void PlaneMarkerPointerSwitcher::LateUpdate() {
  MarkerPointerSwitcher::LateUpdate();
  auto* info = Owner().Get<AdsbInfoManager>();
  // The panel is set again only when the plane has crossed between map and rim, and it keeps its
  // open or closed state. Before the first placement isOnMap says nothing useful.
  if (info == nullptr || !isPlaced || info->IsOnMap == isOnMap) return;
  info->IsOnMap = isOnMap;
  info->SetInfoActivity(info->IsActive);
}

void PlaneMarkerPointerSwitcher::OnPointerCreated(Object& created) {
  if (auto* info = created.Get<AdsbInfoManager>()) {
    info->Direction = Direction;
    // It stands on the rim while it exists.
    info->IsOnMap = true;
  }
  // An arrow can be made long after the last Show, so it takes its lines and colour from what the
  // switcher has kept.
  ShowLines(created, builder);
  Colour(created, curColor);
}

void PlaneMarkerPointerSwitcher::ChangeColour(Color color) {
  // A pointer takes the colour when it is made, so the same colour again has nothing left to change.
  if (isColoured && color == curColor) return;
  // Without this flag, a first colour equal to the initial white would count as unchanged and the
  // model would keep the colours of its template.
  isColoured = true;
  curColor = color;
  if (planeModel) Colour(*planeModel, color);
  if (pointer) Colour(*pointer, color);
}

void PlaneMarkerPointerSwitcher::Show(const std::map<std::string, WarningInformation>& aircraft, HighestLevel highest) {
  counted.clear();
  for (const auto& [key, information] : aircraft) {
    const auto entry = std::ranges::find(counted, information.Level, &std::pair<AdsbWarningLevel, int>::first);
    if (entry != counted.end()) {
      ++entry->second;
    } else {
      counted.emplace_back(information.Level, 1);
    }
  }
  // Aircraft come in the order of their keys, so the same levels can be met in a different order.
  // Sorting makes equal sets compare equal: Level3, Level1, Level3 is counted as {Level3, 2},
  // {Level1, 1} and becomes {Level1, 1}, {Level3, 2}.
  std::ranges::sort(counted);
  ChangeColour(Hud::WarningColor(highest.level, highest.count));
  // The colour is dealt with before this return, because it is checked separately from the list.
  // isBuilt lets the first list through even if it is empty.
  if (isBuilt && counted == warningList) return;
  warningList.swap(counted);
  Rebuild();
}

void PlaneMarkerPointerSwitcher::Rebuild() {
  isBuilt = true;
  // One Level1 and two Level3 aircraft give "Level : Low (1)\nLevel : High (2)\n", lowest level
  // first, as warningList is sorted.
  builder.clear();
  for (const auto& [level, count] : warningList)
    builder += fmt::format("Level : {} ({})\n", TranslateLevel(level), count);
  Services::Send(PlaneInfoEvent(Direction, builder));
  ShowLines(Owner(), builder);
  if (pointer) ShowLines(*pointer, builder);
}

void AdsbInfoManager::Initialise() {
  Reset();
  SetPlaced(true);
  Maps::OnVisibility(listeners, UIComponentVisibilityTarget::ToggleMapPanel, [this](bool open) {
    IsMapVisible = open;
    // Closing the map hides the panel but leaves IsActive alone, so a panel that was open comes
    // back with the map.
    SetInfoActivity(open && IsActive);
  });
  listeners.OnEvent<PlaneInfoEvent>(PlaneInfoEvent::When(Direction), [this](const PlaneInfoEvent& info) {
    std::string_view lines = info.Builder;
    if (lines.ends_with('\n')) lines.remove_suffix(1);
    SetText(lines);
  });
}

Task<> AdsbInfoManager::TouchAnimation() {
  if (!IsMapVisible) co_await NextFrame();
  constexpr Countdown kCountdown{.startScale = 1, .scaleStep = 0.006F, .stepSeconds = 0.03};
  co_await CountDown(kCountdown);
  // The switch comes after the countdown, so a touch whose task is ended before then leaves the
  // panel as it was.
  IsActive = !IsActive;
  SetInfoActivity(IsActive);
  co_await NextFrame();
}

}  // namespace Corvendale::Traffic
