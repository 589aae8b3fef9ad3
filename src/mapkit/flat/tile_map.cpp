/*
 * Converts between locations, the Mercator chart and the map's local space, and keeps the tiles
 * that cover the square round the parent's origin. Changes of centre, zoom or extent, and each
 * LateUpdate, end in CoverView, which compares the wanted range with the last one, drops tiles and
 * adds the missing ones. When the whole zoom level changes, finished tiles move to `outgoing` and
 * stay in view while their hidden successors load; ShowIncomingTiles then swaps them. Until Create
 * has made the fetcher, the setters only store their values.
 */
#include "mapkit/flat/tile_map.h"

#include <algorithm>
#include <cmath>

namespace Corvendale::MapKit {
namespace {

using Engine::Vec3;

constexpr Duration kTileTimeout = 10s;
constexpr double kLongestZoomChangeSeconds = 1;
constexpr double kMostTilesFromMiddle = 5;

bool IsUsable(const Location& location) {
  return location.HasValue() && std::isfinite(location.Latitude) && std::isfinite(location.Longitude);
}

ChartPoint ToChart(const Location& location) {
  // Brings the longitude into -180 to 180 first, so 190 is charted as -170.
  return ChartPoint::At(location.Latitude, std::remainder(location.Longitude, 360.0));
}

Location FromChart(ChartPoint point) { return {point.Latitude(), point.Longitude()}; }

}  // namespace

bool TileMap::TileRange::Contains(TileId id) const {
  return id.zoom == first.zoom && id.x >= first.x && id.x <= last.x && id.y >= first.y && id.y <= last.y;
}

void TileMap::Create(const Location& newCentre, int newZoom) {
  ShowIncomingTiles();
  for (const auto& [id, tile] : std::exchange(tiles, {})) tile->Remove();
  // Without this, a map created again at the same place would find its range unchanged in
  // CoverView and get no tiles.
  range.reset();
  // While there is no fetcher, the two setters below neither redraw nor send onUpdated, and
  // SetZoom records initialZoom, which makes ObjectScale 1 at this level.
  fetcher = nullptr;
  SetCentre(IsUsable(newCentre) ? newCentre : Location(0, 0));
  SetZoom(static_cast<float>(newZoom));
  fetcher = std::make_shared<Fetcher>(kTileTimeout);
  grid = std::make_shared<Engine::Texture>(NeutralGrid());
  Engine::Preload preload;
  preload.Add(grid);
  std::move(preload).Submit();
  Redraw();
  onInitialised.Send();
}

void TileMap::SetCentre(const Location& newCentre) {
  if (!IsUsable(newCentre)) return;
  centre = newCentre;
  chartCentre = ToChart(centre);
  ++groundVersion;
  if (!IsCreated()) return;
  Redraw();
  onUpdated.Send();
}

void TileMap::SetZoom(float level) {
  if (!std::isfinite(level)) return;
  zoom = std::clamp(level, 0.0F, kMaxZoom);
  ++groundVersion;
  if (!IsCreated()) {
    initialZoom = static_cast<int>(zoom);
    return;
  }
  Redraw();
  onUpdated.Send();
}

void TileMap::SetViewExtent(float halfSize) {
  viewExtent = std::max(0.0F, halfSize);
  if (IsCreated()) CoverView();
}

void TileMap::SetImagery(Imagery kind) {
  if (std::exchange(imagery, kind) != kind) Reload(&MapTile::LoadImagery);
}

void TileMap::SetExaggeration(float factor) {
  if (std::exchange(exaggeration, factor) != factor) Reload(&MapTile::LoadShape);
}

void TileMap::SetBuildingsActive(bool active) {
  if (std::exchange(buildingsActive, active) != active) Reload(&MapTile::LoadShape);
}

void TileMap::Reload(void (MapTile::*load)()) {
  for (const auto& [id, tile] : tiles) (*tile.*load)();
}

TileSource TileMap::ImagerySource() const {
  if (imagery == Imagery::None) return {};
  return imagery == Imagery::Satellite ? sources.satellite : sources.street;
}

// With custom scaling, a tileSize of 0.7 at zoom 16 makes the chart 0.7 * 65536 = 45875.2 units
// wide, so one tile is 0.7 across; at zoom 16.5 the same tile has grown to about 0.99.
double TileMap::UnitsPerChart() const {
  return scaling == ScalingType::WorldScale ? kEquatorMetres * chartCentre.GroundScale()
                                            : tileSize * std::exp2(double{zoom});
}

float TileMap::ObjectScale() const { return scaling == ScalingType::WorldScale ? 1 : std::exp2(zoom - initialZoom); }

// With custom scaling the zoom cancels out, leaving tileSize * 2^initialZoom. Children therefore
// keep their local positions while zooming, and the object's scale does the work.
double TileMap::LocalUnitsPerChart() const { return UnitsPerChart() / ObjectScale(); }

Vec3 TileMap::ChartToLocal(ChartPoint point) const {
  // Chart y grows southwards but local z northwards, so the second difference is turned round.
  return glm::dvec3(point.x - chartCentre.x, 0, chartCentre.y - point.y) * LocalUnitsPerChart();
}

ChartPoint TileMap::LocalToChart(const Vec3& local) const {
  return {chartCentre.x + local.x / LocalUnitsPerChart(), chartCentre.y - local.z / LocalUnitsPerChart()};
}

ChartPoint TileMap::ChartAtParentOrigin() const {
  return LocalToChart(Engine::Inverse(Owner().LocalRotation()) * -Owner().LocalPosition() / ObjectScale());
}

ChartPoint TileMap::NearChart(const Location& location) const {
  ChartPoint point = ToChart(location);
  // With the centre at 179° (x = 0.997), a location at -179° (x = 0.003) differs by -0.994, which
  // rounds to -1, so x becomes 1.003, just east of the centre. Tile numbers run past the date line
  // in the same way.
  point.x -= std::round(point.x - chartCentre.x);
  return point;
}

// The chart point is worked out once for the place and the height both: it is most of the cost.
Vec3 TileMap::GeoToLocal(const Location& location, bool queryTerrain) const {
  const ChartPoint point = NearChart(location);
  return Engine::WithY(ChartToLocal(point), queryTerrain && IsUsable(location) ? ElevationAt(point) : 0);
}

Vec3 TileMap::GeoToWorld(const Location& location, bool queryTerrain) const {
  return Owner().TransformPoint(GeoToLocal(location, queryTerrain));
}

Location TileMap::LocalToGeo(const Vec3& local) const { return FromChart(LocalToChart(local)); }

Location TileMap::WorldToGeo(const Vec3& world) const { return LocalToGeo(Owner().InverseTransformPoint(world)); }

Location TileMap::LocationAtParentOrigin() const { return FromChart(ChartAtParentOrigin()); }

TileId TileMap::TileAt(const Location& location) const {
  return TileId::Containing(IsUsable(location) ? NearChart(location) : chartCentre, static_cast<int>(zoom));
}

float TileMap::ElevationAt(const Location& location) const {
  return IsUsable(location) ? ElevationAt(NearChart(location)) : 0;
}

float TileMap::ElevationAt(ChartPoint point) const {
  const Vec3 local = ChartToLocal(point);
  const auto heightOn = [&local](const MapTile& tile) -> std::optional<float> {
    const float scale = tile.Owner().LocalScale().x;
    // The offset counts in tile widths from the tile's centre, so the tile spans -0.5 to 0.5. The
    // reach is a little wider, lest rounding lose a point on the border.
    const Vec3 offset = (local - tile.Owner().LocalPosition()) / (scale * tile.Edge());
    constexpr float kReach = 0.5001F;
    if (std::abs(offset.x) > kReach || std::abs(offset.z) > kReach) return std::nullopt;
    return scale * tile.relief.HeightAt({offset.x + 0.5F, offset.z + 0.5F});
  };
  // Outgoing tiles are asked first because they are the ones in view while the new ones are
  // hidden.
  for (const auto& tile : outgoing) {
    if (const auto height = heightOn(*tile)) return *height;
  }
  const auto found = tiles.find(TileId::Containing(point, static_cast<int>(zoom)));
  return found == tiles.end() ? 0 : heightOn(*found->second).value_or(0);
}

bool TileMap::AreTilesFinished() const {
  return std::ranges::all_of(tiles, [](const auto& entry) { return entry.second->IsFinished(); });
}

void TileMap::LateUpdate() {
  if (!IsCreated()) return;
  CoverView();
  if (!outgoing.empty() && (AreTilesFinished() || Engine::Time::Now() - outgoingSince > kLongestZoomChangeSeconds)) {
    ShowIncomingTiles();
  }
  // Comes after the swap above, which may set the flag, and sends one signal however many reliefs
  // changed since the last frame.
  if (std::exchange(reliefChanged, false)) onUpdated.Send();
}

void TileMap::Redraw() {
  ++groundVersion;
  if (scaling == ScalingType::Custom) Owner().SetLocalScale(ObjectScale());
  for (const auto& [id, tile] : tiles) Place(*tile);
  for (const auto& tile : outgoing) Place(*tile);
  CoverView();
}

void TileMap::Place(MapTile& tile) const {
  tile.Owner().SetLocalPosition(ChartToLocal(tile.Id().Centre()));
  tile.Owner().SetLocalScale(static_cast<float>(tile.Id().Size() * LocalUnitsPerChart() / tile.Edge()));
}

TileMap::TileRange TileMap::WantedRange() const {
  const int level = static_cast<int>(zoom);
  // The cap keeps a large extent from asking for a flood of tiles: ten tile widths touch about
  // eleven columns.
  const double reach = std::min(viewExtent / UnitsPerChart(), kMostTilesFromMiddle * TileId{level}.Size());
  ChartPoint middle = ChartAtParentOrigin();
  // Keeps the tile numbers within range of an int, however far the object has been moved.
  middle = {std::clamp(middle.x, -1.0, 2.0), std::clamp(middle.y, 0.0, 1.0)};
  return {TileId::Containing({middle.x - reach, middle.y - reach}, level),
          TileId::Containing({middle.x + reach, middle.y + reach}, level)};
}

void TileMap::CoverView() {
  const TileRange wanted = WantedRange();
  if (range == wanted) return;
  // Stored before any tile is added: AddTile sends onTileCreated, and a subscriber that moves the
  // map enters CoverView again. The loop below then checks against the newer range.
  range = wanted;
  ++groundVersion;
  DropTilesOutside(wanted);

  std::vector<TileId> missing;
  for (int y = wanted.first.y; y <= wanted.last.y; ++y) {
    for (int x = wanted.first.x; x <= wanted.last.x; ++x) missing.push_back({wanted.first.zoom, x, y});
  }
  // Nearest first, so that the tiles in the middle start loading before those at the rim.
  std::ranges::sort(missing, {}, [middle = ChartAtParentOrigin()](TileId id) {
    return std::hypot(id.Centre().x - middle.x, id.Centre().y - middle.y);
  });
  for (const TileId id : missing) {
    if (range->Contains(id) && !tiles.contains(id)) AddTile(id);  // a subscriber may have moved the map meanwhile
  }
}

void TileMap::DropTilesOutside(const TileRange& wanted) {
  // Panning keeps nothing, as the zoom level stays the same. If the level goes from 16 to 17 and
  // soon to 18, the tiles of 16 stay in view, those of 17 are removed, and the time limit still
  // runs from the first change.
  const bool keepsShown = outgoing.empty() && !tiles.empty() && tiles.begin()->first.zoom != wanted.first.zoom;
  if (keepsShown) outgoingSince = Engine::Time::Now();
  for (auto next = tiles.begin(); next != tiles.end();) {
    if (wanted.Contains(next->first)) {
      ++next;
      continue;
    }
    // The iterator moves on before extract invalidates its old position.
    const Engine::Ref<MapTile> tile = tiles.extract(next++).mapped();
    if (keepsShown && tile->IsFinished()) {
      outgoing.push_back(tile);
    } else {
      tile->Remove();
    }
  }
}

void TileMap::AddTile(TileId id) {
  Engine::Object& object = Owner().AddChild(id.Address("{z}/{x}/{y}"));
  object.SetActive(outgoing.empty());
  auto& tile = object.Add<MapTile>(*this, id);
  tiles.emplace(id, tile);
  ++groundVersion;
  tile.SetUp();
  Place(tile);
  tile.LoadImagery();
  tile.LoadShape();
  // Sent last, when the tile is registered, placed and loading, because a subscriber may move the
  // map and thereby remove it.
  onTileCreated.Send(tile);
}

void TileMap::ShowIncomingTiles() {
  if (!outgoing.empty()) ++groundVersion;
  for (const auto& tile : std::exchange(outgoing, {})) {
    // Things on the map stood at these tiles' heights, so they must be placed again unless the
    // ground was flat.
    reliefChanged |= !tile->relief.IsFlat();
    tile->Remove();
  }
  for (const auto& [id, tile] : tiles) tile->Owner().SetActive(true);
}

}  // namespace Corvendale::MapKit
