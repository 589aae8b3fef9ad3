#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/mesh_collider.h"
#include "engine/render/preload.h"
#include "engine/render/renderers.h"
#include "mapkit/flat/buildings.h"
#include "mapkit/flat/map_sources.h"

namespace Corvendale::MapKit {

class MapTile;
class TileMap;

// What a building layer has put on one tile: all its buildings there, as one mesh on a child of the tile.
using BuildingEntity = Engine::MeshRenderer;

// Hears of the entities that a building layer makes and removes. Main thread.
class ObjectModifier {
 public:
  virtual ~ObjectModifier() = default;

  virtual void Run(BuildingEntity& /*entity*/, MapTile& /*tile*/) {}
  // Just before the map removes the entity.
  virtual void OnPoolItem(BuildingEntity& /*entity*/) {}
};

struct BuildingLayer {
  std::string name = "Buildings";
  BuildingShaping shaping;
  Engine::Material material{.color = Engine::Color::Hex(0xE6E2DC), .lit = true};
  Engine::Layers layer = Engine::Layers::Default;
  bool hasColliders = false;
  std::vector<std::shared_ptr<ObjectModifier>> modifiers;
};

// One square of a TileMap, with its object at the square's centre. Its picture and its shape load apart.
class MapTile : public Engine::Component {
 public:
  MapTile(TileMap& map, TileId id) : map(map), id(id) {}

  TileId Id() const { return id; }
  // Draws the ground. The map never enables or disables it.
  Engine::MeshRenderer& Ground() const { return *ground; }
  // Whether all it should show has arrived or failed.
  bool IsFinished() const { return !imagery.pending && !shape.pending; }

 private:
  friend class TileMap;

  struct Load {
    bool pending = false;
    TaskScope task;
  };
  struct Solid {
    Engine::MeshPtr mesh;
    std::shared_ptr<const Engine::CollisionMesh> collision;
  };
  struct Shape {
    Relief relief;
    Solid ground;
    std::vector<Solid> buildings;  // by layer
    Engine::Preload preload;
  };
  struct ShapeOrder;
  struct Built {
    Engine::Ref<BuildingEntity> entity;
    std::size_t layer;
  };

  void SetUp();
  void Remove();
  // The tile's edge in the mesh's units: Mercator metres with custom scaling, else metres on the ground at its middle.
  float Edge() const;
  // The mesh's length for a metre of height: that of a metre on the ground at the tile's middle.
  float UnitsPerMetre() const;

  void LoadImagery() { Begin(imagery, &MapTile::TryImagery); }
  void LoadShape();
  void Begin(Load& load, Task<bool> (MapTile::*attempt)());
  Task<> Persist(Load* load, Task<bool> (MapTile::*attempt)());
  // False if a download failed and is worth another try.
  Task<bool> TryImagery();
  Task<bool> TryShape();
  Task<SourceTile> Fetch(TileSource source, bool* reached);
  void Show(Shape built);
  void RemoveBuildings();

  Engine::Ref<TileMap> map;
  TileId id;
  Engine::Ref<Engine::MeshRenderer> ground;
  Engine::Ref<Engine::MeshCollider> collider;
  Relief relief;
  std::vector<Built> buildings;
  Load imagery;
  Load shape;
};

}  // namespace Corvendale::MapKit
