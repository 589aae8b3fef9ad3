// Writes the demo area's map tiles, zones and 3D tileset.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include "tools/demo_area/writers.h"

namespace Corvendale::Town {
namespace {

void Run(const Jobs& jobs) {
  std::atomic<std::size_t> next = 0;
  // hardware_concurrency may be 0 when unknown, and there must be at least one worker.
  std::vector<std::future<void>> workers(std::max(1U, std::thread::hardware_concurrency()));
  for (auto& worker : workers) {
    worker = std::async(std::launch::async, [&] {
      // The atomic counter gives each job to exactly one worker, and whoever is free takes the
      // next.
      for (std::size_t job = next++; job < jobs.size(); job = next++) jobs[job]();
    });
  }
  // Rethrows a job's exception here. The other futures still wait for their workers when
  // destroyed, so none outlives next or jobs.
  for (auto& worker : workers) worker.get();
}

void Generate(const std::filesystem::path& assets, const std::filesystem::path& fontFile) {
  const Model town = BuildTown();
  const Lettering lettering(town, fontFile);
  Jobs jobs;
  AddMapTiles(jobs, town, lettering, assets);
  AddTileset(jobs, town, assets);
  AddZones(jobs, assets);
  // The jobs refer to town and lettering, so they must finish within this function.
  Run(jobs);
  // Comes last: a failed job throws before this, so the marker appears only after a full run.
  WriteFile(assets / "demo_area/complete", "");
}

}  // namespace
}  // namespace Corvendale::Town

int main(int count, char** arguments) {
  if (count != 3) {
    std::fputs("usage: make_demo_area ASSETS_FOLDER FONT_FILE\n", stderr);
    return 2;
  }
  try {
    Corvendale::Town::Generate(arguments[1], arguments[2]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_demo_area: %s\n", failure.what());
    return 1;
  }
}
