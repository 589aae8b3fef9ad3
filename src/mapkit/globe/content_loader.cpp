/*
 * Loads the content of tiles and finds the height of the ground by following a line down through
 * them. Load fetches a tile's addresses and decodes what they held in the background, or hands a
 * tile of an implicit tiling to LoadSubtree. HeightAt starts FirstHit at the top tile; it descends
 * through children and external tilesets and gets content from ShapeOf, which calls Load and keeps
 * the results in a cache. Each task holds `self`, so the loader lives through its awaits.
 */
#include "mapkit/globe/content_loader.h"

#include <span>

#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

#include "core/async/completion.h"
#include "mapkit/globe/implicit_tiling.h"

namespace Corvendale::MapKit {
namespace {

// A probe runs from 10000 metres above the ellipsoid to 12000 below it.
constexpr double kProbeTopMetres = 10000;
constexpr double kProbeLengthMetres = 22000;
constexpr int kMostLoadsPerProbe = 256;
constexpr std::size_t kTreeBytesPerJsonByte = 3;
constexpr std::size_t kCollisionBytesPerTriangle = 64;

bool IsJson(std::string_view bytes) {
  const std::size_t first = bytes.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  return first != bytes.npos && bytes[first] == '{';
}

// Runs in the background, so it works on its arguments alone. files[i] must be what contentUrls[i]
// held.
TileContent Decode(const std::vector<Bytes>& files, const TileNode& tile, ModelDetail detail, bool withColliders) {
  TileContent content;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string bytes = Unpacked(*files[i]);
    if (IsJson(bytes)) {
      content.tilesets.push_back(ParseTileset(bytes, tile.contentUrls[i], tile));
      content.bytes += bytes.size() * kTreeBytesPerJsonByte;
      continue;
    }
    const TileModel& model = content.models.emplace_back(DecodeTileModel(bytes, tile, detail));
    content.bytes += model.bytes;
    for (const TileModel::Surface& surface : model.surfaces) {
      content.preload.Add(surface.mesh);
      content.preload.Add(surface.material.texture);
      if (!withColliders) continue;
      content.collisions.push_back(
          Engine::BuildCollisionMesh(surface.mesh->Data().positions, surface.mesh->Data().indices));
      content.bytes += surface.mesh->TriangleCount() * kCollisionBytesPerTriangle;
    }
  }
  return content;
}

// An empty optional compares as less than any number, so `b` is tested first; otherwise nothing
// would beat 5.
std::optional<double> Nearer(std::optional<double> a, std::optional<double> b) { return !a || (b && b < a) ? b : a; }

// One file may be placed several times.
std::string CacheKey(const TileNode& tile) {
  // Detail and colliders are not in the key: ShapeOf, which uses it, loads with the same settings
  // each time.
  return fmt::format("{} {}", fmt::join(tile.contentUrls, " "),
                     fmt::join(std::span(glm::value_ptr(tile.transform), sizeof tile.transform / sizeof(double)), " "));
}

}  // namespace

Task<TileContent> ContentLoader::Load(std::shared_ptr<ContentLoader> self, TileNodePtr tile, ModelDetail detail,
                                      bool withColliders) {
  if (tile->tiling) co_return co_await LoadSubtree(std::move(self), std::move(tile));
  std::vector<Bytes> files;
  for (const std::string& url : tile->contentUrls) {
    Bytes bytes = co_await self->fetcher.Get(url);
    if (!bytes) throw FormatError(tile == self->top ? "There is no tileset at the address" : "The content is missing");
    files.push_back(std::move(bytes));
  }
  // Captured by value, so that the work needs neither this coroutine's locals nor the loader,
  // which belongs to the main thread.
  auto decode = [files, tile, detail, withColliders] { return Decode(files, *tile, detail, withColliders); };
  co_return co_await RunInBackground(std::move(decode));
}

// Its buffers in other files are known only once it has been read.
Task<TileContent> ContentLoader::LoadSubtree(std::shared_ptr<ContentLoader> self, TileNodePtr tile) {
  std::string url = tile->contentUrls.at(0);
  const Bytes bytes = co_await self->fetcher.Get(url);
  if (!bytes) throw FormatError("A subtree is missing");
  auto read = [bytes, url] { return std::make_shared<const SubtreeFile>(ReadSubtree(Unpacked(*bytes), url)); };
  const std::shared_ptr<const SubtreeFile> file = co_await RunInBackground(std::move(read));
  std::vector<Bytes> buffers;
  // The buffers keep the order of ExternalUrls, as ExpandSubtree is given them without their
  // addresses.
  for (std::string& buffer : file->ExternalUrls()) {
    Bytes fetched = co_await self->fetcher.Get(std::move(buffer));
    if (!fetched) throw FormatError("A subtree's buffer is missing");
    buffers.push_back(std::move(fetched));
  }
  auto expand = [file, buffers = std::move(buffers), tile] {
    Subtree subtree = ExpandSubtree(*file, buffers, *tile);
    TileContent content{.bytes = subtree.bytes};
    if (subtree.root) content.tilesets.push_back(std::move(subtree.root));
    return content;
  };
  co_return co_await RunInBackground(std::move(expand));
}

Task<std::optional<double>> ContentLoader::HeightAt(std::shared_ptr<ContentLoader> self, GlobePosition place) {
  place.height = kProbeTopMetres;
  const LocalFrame frame(place);
  Probe probe{{frame.origin, -frame.axes[1], kProbeLengthMetres}, kMostLoadsPerProbe};
  // The probe is a local of this coroutine; the pointer stays good because the whole descent is
  // awaited here. A hit after 9880 metres means a height of 120.
  const std::optional<double> distance = co_await FirstHit(self, self->top, &probe);
  co_return distance ? std::optional(kProbeTopMetres - *distance) : std::nullopt;
}

Task<std::optional<double>> ContentLoader::FirstHit(std::shared_ptr<ContentLoader> self, TileNodePtr tile,
                                                    Probe* probe) {
  std::optional<double> first;
  for (const TileNodePtr& child : tile->children) {
    if (child->volume.Touches(probe->line)) first = Nearer(first, co_await FirstHit(self, child, probe));
  }
  if (tile->contentUrls.empty() || (first && !tile->addsToParent)) co_return first;

  // Content found in the cache uses up the budget too. With 256 loads, the 257th tile throws.
  if (--probe->loadsLeft < 0) throw FormatError("Too many tiles lie over one place");
  const auto content = co_await ShapeOf(self, tile);
  for (const TileNodePtr& root : content->tilesets) {
    if (root->volume.Touches(probe->line)) first = Nearer(first, co_await FirstHit(self, root, probe));
  }
  if (content->models.empty()) co_return first;
  // Holding `content` keeps the models in being even if the cache drops them meanwhile.
  auto meet = [content, first, line = probe->line]() mutable {
    for (const TileModel& model : content->models) first = Nearer(first, model.FirstHit(line));
    return first;
  };
  co_return co_await RunInBackground(std::move(meet));
}

// A tile that cannot be read counts as empty, so that a coarser one answers in its place.
Task<std::shared_ptr<const TileContent>> ContentLoader::ShapeOf(std::shared_ptr<ContentLoader> self, TileNodePtr tile) {
  const std::string key = CacheKey(*tile);
  if (auto known = self->shapes.Find(key)) co_return known;
  auto content = std::make_shared<TileContent>();
  try {
    *content = co_await Load(self, tile, ModelDetail::ShapeOnly, false);
  } catch (const FormatError&) {
    // Above the top tile there is no coarser one to answer, so its failure reaches the caller.
    if (tile == self->top) throw;
  }
  // A tile that could not be read is stored as well, empty, and is not fetched again while the
  // entry lasts.
  self->shapes.Add(key, content, content->bytes);
  co_return content;
}

}  // namespace Corvendale::MapKit
