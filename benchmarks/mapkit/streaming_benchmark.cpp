// What the main thread spends on a frame, up to its first draw call, while tiles stream in.

#include <algorithm>
#include <thread>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "engine/assets/assets.h"
#include "engine/display/frame_renderer.h"
#include "engine/host/open_display.h"
#include "engine/scene/scene.h"
#include "mapkit/demo_area.h"
#include "mapkit/flat/tile_map.h"
#include "mapkit/globe/tileset.h"
#include "tests/support/allocations.h"
#include "tests/support/web/web_server.h"

namespace Corvendale::MapKit {
namespace {

constexpr Location kTakeOff{DemoArea::kLatitude, DemoArea::kLongitude};
constexpr Duration kFrame = FromSeconds(Engine::Time::kFixedDelta);
constexpr double kMegabyte = 1 << 20;

double HeapMegabytes() {
  const auto heap = mallinfo2();
  // Blocks that malloc maps on their own, as it does with large ones, are counted in hblkhd and
  // not in uordblks, so it takes both to see all the memory in use.
  return static_cast<double>(heap.uordblks + heap.hblkhd) / kMegabyte;
}

// A scene that is drawn off screen at a headset's pace.
class Stage {
 public:
  Stage() {
    renderer.DrawEveryFrame();
    // This frame runs before the subscription, so the cost of the very first drawing stays out of
    // the figures.
    RunFrame();
    measuring = renderer.OnFrame.Subscribe([this](const Engine::FrameCost& cost) {
      milliseconds.push_back(std::chrono::duration<double, std::milli>(cost.cpuTime).count());
    });
  }
  // The body of the destructor runs before any member is destroyed, so the scene shuts down while
  // the renderer and the display still exist.
  ~Stage() { scene.Shutdown(); }

  void RunFrame() {
    // The deadline counts from this frame's own start. A frame that overruns it is followed at
    // once by the next, and later frames are not shortened to catch up.
    const auto next = std::chrono::steady_clock::now() + kFrame;
    renderer.RunFrame();
    std::this_thread::sleep_until(next);
  }

  void Report(benchmark::State& state) {
    // The percentiles are read by position, so the values must be in order and there must be at
    // least one. With 300 frames the median is at index 150, the 99th percentile at 297 and the
    // maximum at 299.
    std::ranges::sort(milliseconds);
    state.counters["frames"] = static_cast<double>(milliseconds.size());
    state.counters["cpu_ms_p50"] = milliseconds[milliseconds.size() / 2];
    state.counters["cpu_ms_p99"] = milliseconds[milliseconds.size() * 99 / 100];
    state.counters["cpu_ms_max"] = milliseconds.back();
  }

  Engine::Scene scene;

 private:
  // The renderer holds on to this display, so the display is declared first and destroyed after
  // it. The subscription comes last, so that it ends before the vector its callback fills.
  std::unique_ptr<Engine::Display> display = Engine::OpenDisplay({Engine::DisplayKind::Offscreen, 160, 90});
  Engine::FrameRenderer renderer{*display};
  std::vector<double> milliseconds;
  Subscription measuring;
};

// The big map, with terrain and buildings, dragged over a world whose every tile is the demo town's centre.
void DragOverAThousandTiles(benchmark::State& state) {
  constexpr int kTiles = 1000;
  constexpr int kWarmTiles = 250;
  constexpr float kUnitsPerFrame = 0.06F;
  Testing::WebServer server;
  // Reads the one tile that contains the take-off point at the given zoom and serves its content
  // under the folder. The returned address keeps its placeholders for the map to fill in for each
  // tile.
  const auto serve = [&server](const std::string& folder, std::string_view pattern, int zoom) {
    const TileId tile = TileId::Containing(ChartPoint::At(kTakeOff.Latitude, kTakeOff.Longitude), zoom);
    server.Serve(folder, Engine::ReadAsset(tile.Address(pattern)));
    return TileSource{server.Url(folder + "{z}/{x}/{y}")};
  };
  Stage stage;
  auto& map = stage.scene.Root().AddChild("Table", {0, 0.8F, 1.5F}).AddChild("Map").Add<TileMap>();
  map.sources = {.street = serve("/street/", DemoArea::kStreetTiles, 16),
                 .elevation = serve("/elevation/", DemoArea::kElevationTiles, 14),
                 .buildings = serve("/buildings/", DemoArea::kBuildingTiles, 15)};
  map.buildingLayers.push_back({.hasColliders = true});
  map.SetExaggeration(1);
  map.SetViewExtent(1.3F);
  int finished = 0;
  // Subscribed before Create, so that no finished tile is missed. The heap is noted once, at
  // exactly the 250th tile, to be compared with the figure after the 1000th: memory that grows
  // with the distance dragged shows as a gap between the two.
  const Subscription counting = map.onTileFinished.Subscribe([&](MapTile&) {
    if (++finished == kWarmTiles) state.counters["heap_mb_at_250"] = HeapMegabytes();
  });
  map.Create(kTakeOff, 16);
  for (auto _ : state) {
    while (finished < kTiles) {
      map.Owner().SetLocalPosition(map.Owner().LocalPosition() + Engine::kLeft * kUnitsPerFrame);
      stage.RunFrame();
    }
  }
  state.counters["heap_mb_at_1000"] = HeapMegabytes();
  stage.Report(state);
}
BENCHMARK(DragOverAThousandTiles)->Iterations(1)->Unit(benchmark::kSecond);

// The world-size town from nothing, then a flight across it, then standing still.
void StreamTheTileset(benchmark::State& state) {
  constexpr int kFlightFrames = 300;
  constexpr float kMetresPerFrame = 3;
  constexpr int kSteadyFrames = 50;
  Stage stage;
  Engine::Object& globe = stage.scene.Root().AddChild("Globe");
  globe.Add<Georeference>().SetOrigin(
      {kTakeOff.Longitude, kTakeOff.Latitude, DemoArea::kElevationMetres + DemoArea::kGeoidHeightMetres});
  auto& tileset = globe.Add<Tileset>();
  tileset.SetUrl(FileUrl(Engine::AssetPath(DemoArea::kTilesetFolder) / "tileset.json"));
  for (auto _ : state) {
    // The head flies at a height of 40 from z = -450 to z = 447, 3 a frame. If tiles are still
    // loading after the 300 frames, it stays at the end and frames go on until the progress
    // reaches 100.
    for (int frame = 0; frame < kFlightFrames || tileset.LoadProgress() < 100; ++frame) {
      if (frame < kFlightFrames) Engine::Head().SetPosition({0, 40, (frame - kFlightFrames / 2) * kMetresPerFrame});
      stage.RunFrame();
    }
  }
  stage.Report(state);
  state.counters["tiles_mb"] = static_cast<double>(tileset.LoadedBytes()) / kMegabyte;
  const auto before = Testing::AllocationCount();
  // These frames come after the report, so they do not change its percentiles. The allocations are
  // the total for all 50.
  for (int frame = 0; frame < kSteadyFrames; ++frame) stage.RunFrame();
  state.counters["steady_allocations"] = static_cast<double>(Testing::AllocationCount() - before);
}
BENCHMARK(StreamTheTileset)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace Corvendale::MapKit
