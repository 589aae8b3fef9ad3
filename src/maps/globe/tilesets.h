#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "mapkit/globe/tileset.h"

// Where a tileset comes from, and which part of it is wanted.

namespace Corvendale::Maps {

// Copies a tileset of the application's own data into the data folder, once for each version of it, and points
// tilesets at the copy.
class LocalTilesetBinder : public Engine::Component {
 public:
  std::string tilesetFolderName = "TilesetVuosaari";
  std::filesystem::path applicationData;               // holds that folder and the catalog; the assets, unless set
  std::vector<Engine::Ref<MapKit::Tileset>> tilesets;  // the one on this object, unless set

  // Paths within the tileset's folder. Waits for the disk; any thread.
  static std::vector<std::string> GetAllTilesetFiles(const std::filesystem::path& catalog);

 private:
  void Start() override;
  Task<> LoadLocalTileset();
  Task<> CopyAllFilesToPersistent(std::filesystem::path target) const;
};

// Limits a tileset to the tiles that touch the box collider on its object, which need not be enabled.
class BoxTileExcluder : public MapKit::TileExcluder {
 public:
  bool invert = false;  // on: only the tiles that lie wholly inside the box are left out

  bool ShouldExclude(const Engine::Bounds& tile) const override;

 private:
  void OnEnabled() override { boxCollider = Owner().Get<Engine::BoxCollider>(); }

  Engine::Ref<Engine::BoxCollider> boxCollider;
};

}  // namespace Corvendale::Maps
