/*
 * Loads the two halves of a map tile: the picture on its ground, and its shape of relief,
 * buildings and colliders. Begin restarts a load, and Persist repeats its attempt until the
 * fetches got through. An attempt fetches, hands the decoding and mesh building to a background
 * worker with data of its own, and then puts the result in place, for the shape through Show.
 * Settings, layers and the failure log are shared through the map, which also hears when the tile
 * is finished.
 */
#include "mapkit/flat/map_tile.h"

#include "core/async/completion.h"
#include "mapkit/flat/tile_map.h"

namespace Corvendale::MapKit {

// All that a worker needs to build a tile's shape.
struct MapTile::ShapeOrder {
  struct Layer {
    BuildingShaping shaping;
    bool hasColliders;
  };

  SourceTile elevation;
  SourceTile footprints;
  float exaggeration = 0;
  float edge = 0;
  float unitsPerMetre = 1;
  std::vector<Layer> layers;
  std::shared_ptr<FailureLog> failures;

  static Solid Solidify(Engine::MeshData data, bool collides) {
    if (data.indices.empty()) return {};
    // Built before the mesh, because Create takes the data away.
    auto collision = collides ? Engine::BuildCollisionMesh(data.positions, data.indices) : nullptr;
    return {Engine::Mesh::Create(std::move(data)), std::move(collision)};
  }

  // A damaged tile costs only its own part.
  Shape operator()() const {
    Shape shape;
    std::vector<VectorFeature> features;
    failures->Guard([&] {
      if (elevation.bytes)
        shape.relief = Relief::Decode(*elevation.bytes, elevation.window, exaggeration * unitsPerMetre);
    });
    failures->Guard([&] {
      if (footprints.bytes) features = DecodeVectorTile(*footprints.bytes, "building");
    });
    shape.ground = Solidify(shape.relief.BuildMesh(edge), true);
    for (const Layer& layer : layers) {
      shape.buildings.push_back(
          Solidify(BuildBuildings(features, footprints.window, shape.relief, edge, layer.shaping, unitsPerMetre),
                   layer.hasColliders));
    }
    shape.preload.Add(shape.ground.mesh);
    for (const Solid& solid : shape.buildings) shape.preload.Add(solid.mesh);
    return shape;
  }
};

void MapTile::SetUp() {
  Owner().SetLayer(map->tileLayer);
  ground = Owner().Add<Engine::MeshRenderer>(Engine::Mesh::Create(relief.BuildMesh(Edge())), map->groundMaterial);
  ground->material.texture = map->grid;
  ground->clip = map->clip;
  collider = Owner().Add<Engine::MeshCollider>();
}

void MapTile::Remove() {
  imagery.task.Cancel();
  shape.task.Cancel();
  RemoveBuildings();
  Owner().Destroy();
}

float MapTile::Edge() const {
  const double shrink = map->scaling == ScalingType::WorldScale ? id.Centre().GroundScale() : 1;
  return static_cast<float>(id.Size() * kEquatorMetres * shrink);
}

float MapTile::UnitsPerMetre() const {
  // Under WorldScale the ground scale is in both terms and the result is 1. Otherwise it is one
  // over the ground scale: at 0.5 a metre of height takes 2 units, in step with the stretched
  // footprint.
  return static_cast<float>(Edge() / (id.Size() * kEquatorMetres * id.Centre().GroundScale()));
}

// Until the new ground is there, a cast finds none rather than one at the wrong height.
void MapTile::LoadShape() {
  collider->mesh = nullptr;
  if (!map->AreBuildingsActive()) RemoveBuildings();
  Begin(shape, &MapTile::TryShape);
}

void MapTile::Begin(Load& load, Task<bool> (MapTile::*attempt)()) {
  load.pending = true;
  load.task.Restart(Persist(&load, attempt));
}

Task<> MapTile::Persist(Load* load, Task<bool> (MapTile::*attempt)()) {
  co_await Yield();  // lets all the changes of one frame take effect together
  while (!IsDestroyed()) {
    const bool settled = co_await (this->*attempt)();
    // Pending ends with the first attempt, settled or not, so an unreachable source does not hold
    // back the report, and later retries do not repeat it.
    if (std::exchange(load->pending, false) && IsFinished() && !IsDestroyed()) map->onTileFinished.Send(*this);
    if (settled) co_return;
    co_await Delay(kRetryDelay);
  }
}

Task<SourceTile> MapTile::Fetch(TileSource source, bool* reached) {
  const auto failures = map->failures;
  try {
    co_return co_await FetchTile(map->fetcher, std::move(source), id);
  } catch (const std::exception&) {
    // An exception clears reached and so leads to another attempt. A tile that the source does not
    // have comes back with null bytes instead, and counts as settled.
    failures->Report(std::current_exception());
    *reached = false;
  }
  co_return SourceTile{};
}

Task<bool> MapTile::TryImagery() {
  bool reached = true;
  const auto failures = map->failures;
  const SourceTile tile = co_await Fetch(map->ImagerySource(), &reached);
  Engine::Preload decoded;
  if (tile.bytes) {
    auto decode = [tile, failures] {
      Engine::Preload result;
      failures->Guard([&] { result.Add(std::make_shared<Engine::Texture>(DecodeImagery(*tile.bytes, tile.window))); });
      return result;
    };
    decoded = co_await RunInBackground(std::move(decode));
    co_await WaitForTurn();
  }
  // Without a picture the grid is shown, and an absent or damaged one is not fetched again. The
  // texture is taken here because the next line moves decoded away.
  ground->material.texture = decoded.pictures.empty() ? map->grid : decoded.pictures.front().texture;
  std::move(decoded).Submit();
  co_return reached;
}

Task<bool> MapTile::TryShape() {
  bool reached = true;
  ShapeOrder order{
      .exaggeration = map->Exaggeration(), .edge = Edge(), .unitsPerMetre = UnitsPerMetre(), .failures = map->failures};
  if (map->AreBuildingsActive()) {
    // Each layer gets an entry, and the worker answers with one solid for each in the same order,
    // so Show can find the layer by index.
    for (const BuildingLayer& layer : map->buildingLayers) order.layers.push_back({layer.shaping, layer.hasColliders});
  }
  if (order.exaggeration != 0) order.elevation = co_await Fetch(map->sources.elevation, &reached);
  if (!order.layers.empty()) order.footprints = co_await Fetch(map->sources.buildings, &reached);
  Shape built = co_await RunInBackground(std::move(order));
  // A flat tile without building layers has little to put in place and does not queue for a turn.
  if (!built.relief.IsFlat() || !built.buildings.empty()) co_await WaitForTurn();
  if (!IsDestroyed()) Show(std::move(built));
  co_return reached;
}

void MapTile::Show(Shape built) {
  // Has to come before the old relief is replaced. Going from flat to flat changes no height, so
  // it does not set the flag.
  map->reliefChanged |= !relief.IsFlat() || !built.relief.IsFlat();
  ++map->groundVersion;
  std::move(built.preload).Submit();
  relief = std::move(built.relief);
  ground->mesh = std::move(built.ground.mesh);
  collider->mesh = std::move(built.ground.collision);
  // The old buildings stay until now, so that they remain visible while the new shape is being
  // built.
  RemoveBuildings();
  for (std::size_t i = 0; i < built.buildings.size(); ++i) {
    const Solid& solid = built.buildings[i];
    if (!solid.mesh) continue;
    const BuildingLayer& layer = map->buildingLayers.at(i);
    Engine::Object& object = Owner().AddChild(layer.name);
    object.SetLayer(layer.layer);
    auto& entity = object.Add<BuildingEntity>(solid.mesh, layer.material);
    entity.clip = map->clip;
    if (solid.collision) object.Add<Engine::MeshCollider>(solid.collision);
    buildings.push_back({entity, i});
    for (const auto& modifier : layer.modifiers) modifier->Run(entity, *this);
  }
}

void MapTile::RemoveBuildings() {
  // The list is emptied first, so a modifier that leads back here finds nothing to remove twice.
  // Modifiers let go of an entity before its object is destroyed.
  for (const Built& built : std::exchange(buildings, {})) {
    if (!built.entity) continue;
    for (const auto& modifier : map->buildingLayers.at(built.layer).modifiers) modifier->OnPoolItem(*built.entity);
    built.entity->Owner().Destroy();
  }
}

}  // namespace Corvendale::MapKit
