#include "maps/globe/globe_surface.h"

#include "core/async/dispatcher.h"
#include "maps/globe/terrain_height.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

// Queries that run side by side each decode the tiles that they share, and a mission may have hundreds of waypoints.
constexpr long kQueriesAtOnce = 4;

}  // namespace

void GlobeMapSurface::OnCreated() {
  geoRefChanges = geoRef->onChanged.Subscribe([this] { onUpdated.Send(); });
}

void GlobeMapSurface::Update() {
  if (tileset && tileset->Url() != terrainUrl) SetTerrain(tileset);
}

void GlobeMapSurface::SetTerrain(Ref<MapKit::Tileset> value) {
  tileset = std::move(value);
  terrainUrl = tileset ? tileset->Url() : std::string();
  onTerrainChanged.Send();
}

Vec3 GlobeMapSurface::GeoToWorld(const Location& location, bool /*onTerrain*/) const {
  const Vec3 local = geoRef->ToLocal({location.Longitude, location.Latitude, geoRef->Origin().height});
  return Frame().TransformPoint(WithY(Content().LocalPosition() + local * Scale(), 0));
}

Location GlobeMapSurface::WorldToGeo(const Vec3& position) const {
  const MapKit::GlobePosition place = geoRef->FromLocal(Content().InverseTransformPoint(position));
  return {place.latitude, place.longitude};
}

TerrainPoint::TerrainPoint(GlobeMapSurface& surface, std::function<void()> onMeasured)
    : map(surface), onMeasured(std::move(onMeasured)) {
  terrainChanges = surface.onTerrainChanged.Subscribe([this] {
    measuring.Cancel();
    Measure();
  });
}

void TerrainPoint::MoveTo(const Location& value) {
  if (!height) return PlaceAt(value);
  if (value.HasValue()) location = value;
}

void TerrainPoint::PlaceAt(const Location& value) {
  if (!value.HasValue() || (location.HasValue() && value == location)) return;
  location = value;
  Measure();
}

void TerrainPoint::Assume(double metresAboveOrigin) {
  assumedAboveOrigin = metresAboveOrigin;
  if (!height) onMeasured();
}

MapKit::GlobePosition TerrainPoint::Position(double metresAbove) const {
  const double ground = height.value_or(map->GeoRef().Origin().height + assumedAboveOrigin);
  return {location.Longitude, location.Latitude, ground + metresAbove};
}

// A query under way is left to finish, or a point that keeps moving would never get an answer from a slow server.
void TerrainPoint::Measure() {
  if (!location.HasValue() || !map || map->terrainUrl.empty()) return;
  attemptsLeft = kAttempts;
  if (!measuring.IsRunning()) measuring.Start(KeepMeasuring());
}

Task<> TerrainPoint::KeepMeasuring() {
  while (attemptsLeft > 0) {
    --attemptsLeft;
    const std::optional<double> found = co_await Query();
    if (!found) {
      co_await Delay(kRetryDelay);
      continue;
    }
    const bool wasAskedAgain = attemptsLeft == kAttempts;
    if (!wasAskedAgain) attemptsLeft = 0;
    height = found;
    onMeasured();
  }
}

Task<std::optional<double>> TerrainPoint::Query() {
  // Always one wait, so that no answer comes from inside the call that asked.
  do {
    co_await Yield();
  } while (map && map->queryTicket.use_count() > kQueriesAtOnce);
  if (!map) co_return std::nullopt;
  const auto ticket = map->queryTicket;
  const std::optional<double> found = co_await SampleHeights::GetHeight(location, map->tileset);
  co_return map ? found : std::nullopt;
}

}  // namespace Corvendale::Maps
