#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/render_node.h"
#include "mapkit/globe/georeference.h"
#include "mapkit/globe/tile_tree.h"

namespace Corvendale::MapKit {

class ContentLoader;
struct TileContent;

// Keeps tiles, and all below them, from being loaded and drawn. It counts while it is enabled.
class TileExcluder : public Engine::Component {
 public:
  // The bounds are in the space of the excluder's object.
  virtual bool ShouldExclude(const Engine::Bounds& tile) const = 0;
};

// The answer to a height query: one position and one flag for each that was asked.
struct SampleHeightResult {
  std::vector<GlobePosition> positions;
  std::vector<bool> sampleSuccess;
  std::vector<std::string> warnings;  // of a tileset that could not be read; a place off the tiles gives none
};

// Streams and draws a 3D Tiles tileset, in the detail that the head's distance calls for, while it is enabled. Put it
// on a georeference's object, or on a child that has no transform of its own.
class Tileset : public Engine::Component {
 public:
  Tileset();
  ~Tileset() override;

  // These three apply to tiles that load from then on.
  Engine::Layers tileLayer = Engine::Layers::GlobeMap;
  bool createColliders = true;
  Engine::Ref<Engine::ClipVolume> clip;

  std::vector<Engine::Ref<TileExcluder>> excluders;
  float maximumScreenSpaceError = 16;  // pixels of a headset
  // Beyond it tiles out of use are dropped, and then the detail is lowered.
  std::size_t maximumBytes = 256 << 20;

  // For each model's object, when it is made: the place to change the materials of its renderers.
  Signal<Engine::Object&> onTileCreated;

  // Of a tileset.json: http, https or file. A new address drops all tiles.
  void SetUrl(std::string value);
  const std::string& Url() const { return url; }

  // Hidden, it goes on loading what the view needs and shows none of it: its tiles, and their colliders, are inactive.
  // So it is ready by the time it is shown. Hiding takes effect at once, showing with the next frame.
  void SetHidden(bool value);
  bool IsHidden() const { return hidden; }

  // From 0 to 100: how many of the tiles that the view needs have arrived or failed.
  float LoadProgress() const { return progress; }
  std::size_t LoadedBytes() const { return loadedBytes; }

  // Finds the top of the most detailed tiles at each place, whatever is drawn, and also while the tileset is inactive.
  // The heights given are ignored. The task may outlast the tileset.
  Task<SampleHeightResult> SampleHeightMostDetailed(std::vector<GlobePosition> positions) const;

 private:
  struct Resident;
  struct Exclusion {
    const TileExcluder* excluder;
    glm::dmat4 fromEcef;
  };
  struct Wish {
    double distance;
    const TileNodePtr* tile;
  };

  void LateUpdate() override;

  bool Prepare();
  bool Visit(const TileNodePtr& tile);
  bool Refine(const TileNode& tile, Resident* resident);
  bool IsExcluded(const TileNode& tile) const;
  void ShowSelected();
  void StartLoads();
  void KeepWithinMemory();
  void Drop(const TileNode* tile);
  Task<> Load(Resident* resident);
  void Build(Resident& resident, TileContent content);
  void Place(const Resident& resident) const;

  std::string url;
  std::shared_ptr<ContentLoader> loader;
  Engine::Ref<Georeference> georeference;
  Subscription georeferenceChanged;
  std::size_t loadedBytes = 0;
  double errorTolerance = 1;  // above 1 while memory is short
  bool hidden = false;
  float progress = 0;

  // Of the frame at hand.
  std::uint64_t pass = 0;
  Ecef viewer{0};
  std::vector<Exclusion> exclusions;
  std::vector<Resident*> selected;
  std::vector<Wish> wishes;

  std::unordered_map<const TileNode*, std::unique_ptr<Resident>> residents;
};

}  // namespace Corvendale::MapKit
