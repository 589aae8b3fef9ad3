/*
 * Copies a tileset from the application's data to the data folder, then gives the copy's file
 * address to the tilesets; a separate excluder filters tiles by a box. The copy is made only if
 * its root file is absent or differs from the application's. Disk work runs in background jobs,
 * and the root file is written last, so that an interrupted copy is recognised at the next start.
 */
#include "maps/globe/tilesets.h"

#include <algorithm>
#include <span>

#include "core/async/completion.h"
#include "core/logging/engine_log.h"
#include "core/settings/data_folder.h"
#include "core/tools/files.h"
#include "core/tools/strings.h"
#include "engine/assets/assets.h"
#include "mapkit/demo_area.h"
#include "mapkit/streaming.h"

namespace Corvendale::Maps {

using namespace Engine;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRootFile = "tileset.json";

// Guesses names by level, x and y: 6 levels of 11 by 11 tiles in 2 formats, and the root, make
// 1453 names. Those that do not exist cost only a skipped copy.
std::vector<std::string> FallbackFiles() {
  constexpr int kLastLevel = 5;
  constexpr int kLastIndex = 10;
  std::vector<std::string> files{std::string(kRootFile)};
  for (int level = 0; level <= kLastLevel; ++level) {
    for (int x = 0; x <= kLastIndex; ++x) {
      for (int y = 0; y <= kLastIndex; ++y) {
        for (const char* kind : {"b3dm", "glb"}) files.push_back(fmt::format("{}/{}/{}.{}", level, x, y, kind));
      }
    }
  }
  return files;
}

// A file that cannot be read is skipped; one that cannot be written throws.
void CopyFile(const std::string& fileName, const fs::path& sourceFolder, const fs::path& targetFolder) {
  // Stays empty both for a missing file and for one whose reading failed, so both end in the skip
  // below.
  std::optional<std::string> bytes;
  try {
    bytes = ReadFileIfExists(sourceFolder / fileName);
  } catch (const std::system_error&) {
    EngineLog::Exception(std::current_exception());
  }
  if (!bytes) return EngineLog::Info("Skipped: " + fileName + " (not found)");
  const fs::path target = targetFolder / fileName;
  // Names may hold folders, as in "3/4/5.glb", which must exist before the file is written.
  fs::create_directories(target.parent_path());
  WriteFileAtomically(target, *bytes);
  EngineLog::Info("Copied: " + fileName);
}

}  // namespace

std::vector<std::string> LocalTilesetBinder::GetAllTilesetFiles(const fs::path& catalog) {
  const std::optional<std::string> text = ReadFileIfExists(catalog);
  if (!text) {
    EngineLog::Warning("No file catalog found, using fallback list");
    return FallbackFiles();
  }
  // A catalog that exists but has no entries gives an empty list; the fallback is only for a
  // missing one.
  std::vector<std::string> files;
  for (const std::string_view line : Split(*text, '\n')) {
    if (!Trim(line).empty()) files.emplace_back(Trim(line));
  }
  return files;
}

void LocalTilesetBinder::Start() {
  if (tilesets.empty()) tilesets.emplace_back(Owner().Get<MapKit::Tileset>());
  if (applicationData.empty()) applicationData = AssetPath(tilesetFolderName).parent_path();
  StartTask(LoadLocalTileset());
}

Task<> LocalTilesetBinder::LoadLocalTileset() {
  EngineLog::Info("=== Starting LocalTilesetBinder ===");
  const fs::path folder = DataFolder() / tilesetFolderName;
  // A copy whose root differs from the application's is of an older version, and is copied again.
  auto isCopied = [folder, copy = folder / kRootFile, source = applicationData / tilesetFolderName / kRootFile] {
    RemoveLeftoverTemporaries(folder, true);  // of a copy that a kill cut short
    const std::optional<std::string> copied = ReadFileIfExists(copy);
    const std::optional<std::string> original = ReadFileIfExists(source);
    // Without an original to compare with, a copy that exists is good enough.
    return copied && (!original || copied == original);
  };
  if (!co_await RunInBackground(std::move(isCopied))) {
    EngineLog::Info("Copying tileset to persistent storage...");
    co_await CopyAllFilesToPersistent(folder);
  }
  // Checked after the copy as well, because copying skips a file that it cannot find, the root
  // included.
  if (!fs::exists(folder / kRootFile)) co_return EngineLog::Error("tileset.json not found after copy!");

  const std::string url = MapKit::FileUrl(folder / kRootFile);
  for (const auto& tileset : tilesets) {
    // A GlobeMapSurface that holds this tileset notices the new address in its Update and has its
    // heights measured again.
    if (tileset) tileset->SetUrl(url);
  }
  EngineLog::Info("Loading tileset from: " + url);
}

Task<> LocalTilesetBinder::CopyAllFilesToPersistent(fs::path target) const {
  // A file to a frame would keep the maps waiting, and all in one job would keep a quit waiting.
  constexpr std::size_t kFilesPerJob = 32;
  auto list = [catalog = applicationData / MapKit::DemoArea::kTilesetCatalog] { return GetAllTilesetFiles(catalog); };
  std::vector<std::string> files = co_await RunInBackground(std::move(list));
  EngineLog::Info(fmt::format("Found {} files to copy", files.size()));

  // The root file marks the copy as complete, so it goes last.
  std::ranges::stable_partition(files, [](const std::string& file) { return file != kRootFile; });
  // The last job takes what is left: 1453 files make 45 jobs of 32 and one of 13. Each job is
  // awaited before the next starts, which keeps the root behind all other files.
  for (std::size_t first = 0; first < files.size(); first += kFilesPerJob) {
    const auto part = std::span(files).subspan(first, std::min(kFilesPerJob, files.size() - first));
    // The job owns its names and paths, so it refers to nothing in this coroutine's frame.
    auto copy = [batch = std::vector(part.begin(), part.end()), source = applicationData / tilesetFolderName, target] {
      for (const std::string& file : batch) CopyFile(file, source, target);
    };
    co_await RunInBackground(std::move(copy));
  }
}

// While this is disabled or has no box, no tile is left out. The box is taken from the collider's
// own centre and size, without the object's transform.
bool BoxTileExcluder::ShouldExclude(const Bounds& tile) const {
  if (!IsEnabled() || !boxCollider) return false;
  const Bounds box = Bounds::Around(boxCollider->centre, boxCollider->size);
  if (!invert) return !box.Intersects(tile);
  // The tile lies inside if cutting it to the box changes neither corner. On one axis, with a box
  // from -10 to 10, a tile from 2 to 6 stays 2 to 6 and is excluded; one from 6 to 14 is cut to 10
  // and is kept.
  return Approximately(glm::min(box.max, tile.max), tile.max) && Approximately(glm::max(box.min, tile.min), tile.min);
}

}  // namespace Corvendale::Maps
