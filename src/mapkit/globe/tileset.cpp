/*
 * Each frame walks the tile tree from the loader's top tile, chooses what to draw, and adjusts
 * loads and memory to that choice. Prepare starts a new pass and clears the lists; Visit and
 * Refine then stamp the residents they need and fill `selected` and `wishes`, which ShowSelected
 * and StartLoads use up. `residents` owns what is loading, loaded or failed, and `loadedBytes`
 * must stay the sum of their bytes. Between frames, Load coroutines hand their content to Build.
 */
#include "mapkit/globe/tileset.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "core/async/dispatcher.h"
#include "core/net/url.h"
#include "engine/render/renderers.h"
#include "engine/scene/scene.h"
#include "mapkit/globe/content_loader.h"

namespace Corvendale::MapKit {
namespace {

constexpr double kPixelsPerRadian = 1000;
constexpr double kNearestMetres = 1;  // so that even the tiles around the viewer can be made coarser
constexpr int kLoadsAtOnce = 8;
constexpr int kDropsPerFrame = 4;
constexpr std::size_t kBytesPerResident = 1024;  // so that empty and failed tiles do not pile up
constexpr double kToleranceStep = 1.05;          // a frame
constexpr double kMostTolerance = 1e6;

// Takes both arguments by value, so that the coroutine holds its own share of the loader and can
// outlast the tileset.
Task<SampleHeightResult> Sample(std::shared_ptr<ContentLoader> loader, std::vector<GlobePosition> positions) {
  SampleHeightResult result{positions, std::vector<bool>(positions.size())};
  if (!loader) result.warnings.emplace_back("The tileset has no address");
  // The first warning ends the loop, and the places after it keep their given heights and a false
  // flag.
  for (std::size_t i = 0; i < positions.size() && result.warnings.empty(); ++i) {
    positions[i].height = 0;
    if (!positions[i].IsValid()) continue;
    try {
      const std::optional<double> height = co_await ContentLoader::HeightAt(loader, positions[i]);
      result.positions[i].height = height.value_or(result.positions[i].height);
      result.sampleSuccess[i] = height.has_value();
    } catch (const std::exception& failure) {
      result.warnings.push_back(MaskUrlSecrets(failure.what()));
    }
  }
  co_return result;
}

}  // namespace

// A tile whose content is on its way, here, or given up on.
struct Tileset::Resident {
  // Failed need not be final: after an HttpError, Load goes on trying, and Build can still make it
  // Loaded.
  enum class State { Loading, Loaded, Failed };
  struct Model {
    Engine::Ref<Engine::Object> object;
    LocalFrame frame;
  };

  // Keeps the node alive, since the map's key is only a raw pointer to it.
  TileNodePtr tile;
  State state = State::Loading;
  std::vector<Model> models;
  std::vector<TileNodePtr> tilesets;
  std::size_t bytes = kBytesPerResident;
  // The last pass that needed this tile. It tells whether the tile is in use, and how long ago it
  // was when memory must be freed.
  std::uint64_t visitedIn = 0;
  std::uint64_t selectedIn = 0;
  bool shown = false;
  // Declared last and so destroyed first, before the members that Load writes through its pointer.
  TaskScope loading;
};

// Defined here, where Resident is complete, because the map's unique_ptr has to be able to delete
// it.
Tileset::Tileset() = default;
Tileset::~Tileset() = default;

void Tileset::SetUrl(std::string value) {
  if (value == url) return;
  url = std::move(value);
  while (!residents.empty()) Drop(residents.begin()->first);
  loader = url.empty() ? nullptr : std::make_shared<ContentLoader>(url);
  // The tolerance was raised to fit the old tiles, so the new ones start at full detail.
  errorTolerance = 1;
  progress = 0;
}

void Tileset::SetHidden(bool value) {
  hidden = value;
  if (!hidden) return;
  for (const auto& [tile, resident] : residents) {
    // Clearing the flag as well lets ShowSelected notice the change and activate the objects again
    // later.
    if (!std::exchange(resident->shown, false)) continue;
    for (const Resident::Model& model : resident->models) model.object->SetActive(false);
  }
}

Task<SampleHeightResult> Tileset::SampleHeightMostDetailed(std::vector<GlobePosition> positions) const {
  return Sample(loader, std::move(positions));
}

void Tileset::LateUpdate() {
  if (!Prepare()) return;
  Visit(loader->Top());
  ShowSelected();
  StartLoads();
  KeepWithinMemory();
}

bool Tileset::Prepare() {
  if (!georeference) {
    georeference = Owner().GetInParents<Georeference>();
    if (!georeference) return false;
    // Only tiles in view are moved at once; the others are placed when ShowSelected next shows
    // them.
    georeferenceChanged = georeference->onChanged.Subscribe([this] {
      for (const auto& [tile, resident] : residents) {
        if (resident->shown) Place(*resident);
      }
    });
  }
  const Engine::Object& space = georeference->Owner();
  const LocalFrame& frame = georeference->Frame();
  // The first pass is 1, so the zeros in a new resident never match it.
  ++pass;
  viewer = georeference->LocalToEcef(space.InverseTransformPoint(Engine::Head().Position()));
  selected.clear();
  wishes.clear();
  exclusions.clear();
  // Read from the right: subtract the frame's origin, turn into its axes and scale, then apply the
  // object's matrix. The transpose serves as the inverse of the rotation.
  const glm::dmat4 toWorld =
      glm::dmat4(space.LocalToWorld()) *
      glm::translate(glm::dmat4(glm::transpose(frame.axes) * georeference->Scale()), -frame.origin);
  for (const auto& excluder : excluders) {
    if (!excluder || !excluder->IsActiveAndEnabled()) continue;
    exclusions.push_back({excluder.Get(), glm::inverse(glm::dmat4(excluder->Owner().LocalToWorld())) * toWorld});
  }
  return loader != nullptr;
}

bool Tileset::IsExcluded(const TileNode& tile) const {
  // Depth 0 is spared because the tile from TileNode::Holding encloses everything; an excluder
  // that touched it would remove the whole globe.
  return tile.depth > 0 && std::ranges::any_of(exclusions, [&tile](const Exclusion& exclusion) {
           return exclusion.excluder->ShouldExclude(tile.volume.BoundsIn(exclusion.fromEcef));
         });
}

// Selects what to draw of this tile and those below it; true if that leaves no hole. A tile loads before its children,
// so there is always something coarser to fall back on.
bool Tileset::Visit(const TileNodePtr& tile) {
  // An excluded tile is a wanted gap and not a hole, so its parent need not fill in for it.
  if (IsExcluded(*tile)) return true;
  if (tile->contentUrls.empty()) return Refine(*tile, nullptr);
  const double distance = std::max(tile->volume.DistanceTo(viewer), kNearestMetres);
  const auto found = residents.find(tile.get());
  if (found == residents.end()) {
    wishes.push_back({distance, &tile});
    return false;
  }
  Resident& resident = *found->second;
  resident.visitedIn = pass;
  if (resident.state == Resident::State::Loading) return false;

  // With an error of 16, a maximum of 16 and a tolerance of 1, a tile is too coarse when nearer
  // than 1000 metres. Tolerance 2 halves that distance.
  const bool tooCoarse = tile->geometricError * kPixelsPerRadian > maximumScreenSpaceError * errorTolerance * distance;
  // Nested tilesets are entered at whatever distance, since the tile only leads to them. A failed
  // tile can still be refined into its children.
  if (!resident.tilesets.empty() || (tooCoarse && !tile->children.empty())) return Refine(*tile, &resident);
  selected.push_back(&resident);
  return resident.state == Resident::State::Loaded;
}

bool Tileset::Refine(const TileNode& tile, Resident* resident) {
  // Marks where the selections from below begin, so that they can be taken back.
  const auto first = std::ssize(selected);
  bool whole = true;
  // `&=` does not stop at the first hole, so the remaining children are still visited and get
  // their wishes and stamps.
  for (const TileNodePtr& child : tile.children) whole &= Visit(child);
  if (resident == nullptr) return whole;
  for (const TileNodePtr& root : resident->tilesets) whole &= Visit(root);
  // With no models of its own the tile cannot cover a hole, so it passes the answer up.
  if (resident->models.empty()) return whole;

  if (!tile.addsToParent && resident->tilesets.empty()) {
    // Detail that is already in view stays, even with a hole beside it: going back to the parent would flash.
    const auto isShown = [](const Resident* finer) { return finer->shown; };
    // If three of four children are ready and none is shown yet, the three are taken back and the
    // parent is drawn alone.
    if (whole || std::any_of(selected.begin() + first, selected.end(), isShown)) return true;
    selected.resize(first);
  }
  selected.push_back(resident);
  return true;
}

void Tileset::ShowSelected() {
  for (Resident* resident : selected) resident->selectedIn = pass;
  for (const auto& [tile, resident] : residents) {
    const bool show = !hidden && resident->selectedIn == pass && !resident->models.empty();
    if (std::exchange(resident->shown, show) == show) continue;
    // Placed before it is activated, because the georeference may have changed while the tile was
    // out of view.
    if (show) Place(*resident);
    for (const Resident::Model& model : resident->models) model.object->SetActive(show);
  }
}

void Tileset::StartLoads() {
  int loading = 0;
  int arrived = 0;
  for (auto next = residents.begin(); next != residents.end();) {
    // Steps on before Drop can erase the entry, which invalidates only the iterator to that entry.
    const Resident& resident = *(next++)->second;
    const bool isLoading = resident.state == Resident::State::Loading;
    if (resident.visitedIn == pass) {
      ++(isLoading ? loading : arrived);
    } else if (resident.state != Resident::State::Loaded) {
      // A load that is no longer needed gives up its place, and a failed tile gets a fresh start
      // when next visited. Loaded tiles stay until memory runs short.
      Drop(resident.tile.get());
    }
  }
  const auto awaited = loading + std::ssize(wishes);
  // With 6 arrived, 1 loading and 3 wished for, 4 are awaited and progress is 60.
  progress = awaited == 0 ? 100 : 100.0F * arrived / (arrived + awaited);

  std::ranges::sort(wishes, {}, &Wish::distance);
  for (const Wish& wish : wishes) {
    // With 5 already loading, 3 more may start. Wishes that are left over are simply found again
    // in the next frame.
    if (loading++ >= kLoadsAtOnce || loadedBytes > maximumBytes) break;
    Resident& resident = *(residents[wish.tile->get()] = std::make_unique<Resident>());
    // Set before Load starts, which reads it. The unique_ptr keeps the resident's address fixed
    // when the map grows.
    resident.tile = *wish.tile;
    resident.visitedIn = pass;
    loadedBytes += resident.bytes;
    resident.loading.Start(Load(&resident));
  }
}

void Tileset::KeepWithinMemory() {
  for (int drops = 0; drops < kDropsPerFrame && loadedBytes > maximumBytes; ++drops) {
    const auto oldest =
        std::ranges::min_element(residents, {}, [](const auto& entry) { return entry.second->visitedIn; });
    // If even the oldest is in use, nothing can go. A higher tolerance makes later passes choose
    // coarser tiles, and the finer ones then fall out of use.
    if (oldest->second->visitedIn == pass) {
      errorTolerance = std::min(errorTolerance * kToleranceStep, kMostTolerance);
      return;
    }
    Drop(oldest->first);
  }
  if (errorTolerance == 1 || progress < 100) return;
  std::size_t bytesInUse = 0;
  for (const auto& [tile, resident] : residents) bytesInUse += resident->visitedIn == pass ? resident->bytes : 0;
  // Detail returns only below half the limit, so that it does not swing back and forth. The
  // maximum lands on exactly 1, which the comparison above relies on.
  if (bytesInUse < maximumBytes / 2) errorTolerance = std::max(1.0, errorTolerance / kToleranceStep);
}

void Tileset::Drop(const TileNode* tile) {
  // The tile must be resident, as an empty node has no mapped value.
  const std::unique_ptr<Resident> resident = std::move(residents.extract(tile).mapped());
  loadedBytes -= resident->bytes;
  for (const Resident::Model& model : resident->models) model.object->Destroy();
}

Task<> Tileset::Load(Resident* resident) {
  for (;;) {
    try {
      TileContent content = co_await ContentLoader::Load(loader, resident->tile, ModelDetail::Full, createColliders);
      co_await WaitForTurn();
      // The tileset may have been destroyed during either wait, and Build adds children to its
      // object.
      if (!IsDestroyed()) Build(*resident, std::move(content));
      co_return;
    } catch (const HttpError&) {
      // From here on the tile counts as arrived and takes up no loading slot, even while it is
      // retried.
      resident->state = Resident::State::Failed;
      loader->Failures().Report(std::current_exception());
    } catch (const std::exception&) {
      resident->state = Resident::State::Failed;
      loader->Failures().Report(std::current_exception());
      // Other failures, such as damaged content, are not tried again.
      co_return;
    }
    // Stands after the handlers because co_await is not allowed inside one.
    co_await Delay(kRetryDelay);
  }
}

void Tileset::Build(Resident& resident, TileContent content) {
  resident.state = Resident::State::Loaded;
  resident.tilesets = std::move(content.tilesets);
  // Added to the initial charge and to the total alike, so that Drop subtracts exactly what was
  // counted.
  resident.bytes += content.bytes;
  loadedBytes += content.bytes;
  std::move(content.preload).Submit();
  // Runs on across all models, one entry for each surface in order; once it is used up, no more
  // colliders are added.
  auto collision = content.collisions.begin();
  for (TileModel& model : content.models) {
    Engine::Object& object = Owner().AddChild("Tile");
    // Stays inactive until ShowSelected has chosen and placed it.
    object.SetActive(false);
    object.SetLayer(tileLayer);
    for (TileModel::Surface& surface : model.surfaces) {
      object.Add<Engine::MeshRenderer>(std::move(surface.mesh), std::move(surface.material)).clip = clip;
      if (collision != content.collisions.end()) object.Add<Engine::MeshCollider>(*collision++);
    }
    resident.models.push_back({object, model.frame});
    // Sent last, when the renderers that listeners may want to change are attached.
    onTileCreated.Send(object);
  }
}

// In doubles up to the last step, so that only the small offset from the origin is rounded.
void Tileset::Place(const Resident& resident) const {
  const LocalFrame& frame = georeference->Frame();
  for (const Resident::Model& model : resident.models) {
    model.object->SetLocalPosition(frame.ToLocal(model.frame.origin) * georeference->Scale());
    model.object->SetLocalRotation(Engine::Quat(glm::quat_cast(glm::transpose(frame.axes) * model.frame.axes)));
    model.object->SetLocalScale(static_cast<float>(georeference->Scale()));
  }
}

}  // namespace Corvendale::MapKit
