/*
 * Times the main thread's work on a frame of 5000 objects, with and without drawing. BuildCrowd
 * fills the scene with meshes and labels, some of which Bobbing moves each frame. The renderer
 * then runs ten frames to warm up and 200 measured ones. Its OnFrame callback stores the latest
 * frame's cost, and the loop hands the CPU time in it to the benchmark as the iteration's time.
 */
#include <benchmark/benchmark.h>

#include "engine/display/frame_renderer.h"
#include "engine/host/open_display.h"
#include "engine/render/renderers.h"
#include "engine/scene/scene.h"
#include "engine/text/text.h"
#include "tests/support/allocations.h"

namespace Corvendale::Engine {
namespace {

constexpr int kObjects = 5000;
constexpr int kMoving = 500;
constexpr int kLabels = 200;
constexpr int kColumns = 100;
constexpr int kWarmUpFrames = 10;
constexpr int kFrames = 200;

class Bobbing : public Component {
  void Update() override {
    Owner().SetLocalPosition(WithZ(Owner().LocalPosition(), std::sin(static_cast<float>(Time::Now()))));
  }
};

// Every object is in view and is either a mesh or a label.
void BuildCrowd(Scene& scene) {
  const std::array meshes = {Mesh::Cube(), Mesh::Quad(), Mesh::Create(Primitives::Cone(0.5F, 1, 6))};
  for (int row = 0; row < kObjects / kColumns; ++row) {
    Object& line = scene.Root().AddChild("Row", {0, row - kObjects / kColumns / 2, 60});
    for (int column = 0; column < kColumns; ++column) {
      const int index = row * kColumns + column;
      Object& object = line.AddChild("Object", {column - kColumns / 2, 0, 0});
      if (index % (kObjects / kMoving) == 0) object.Add<Bobbing>();
      // Labels fall on every 25th index and moving objects on every 10th, so at multiples of 50 an
      // object is both: 100 of the 200 labels bob.
      if (index % (kObjects / kLabels) == 0) {
        object.Add<Text>(fmt::format("Drone {} m", index), 1);
      } else {
        // The largest colour value, 4999 * 3301 = 16,501,699, still fits in 24 bits.
        object.Add<MeshRenderer>(meshes[index % meshes.size()],
                                 Material{.color = Color::Hex(index * 3301), .lit = true});
      }
    }
  }
}

// The time is the main thread's, up to the first draw call. With the argument 1 frames are uploaded and drawn.
void CrowdedFrame(benchmark::State& state) {
  Scene scene;
  const auto display = OpenDisplay({DisplayKind::Offscreen});
  FrameRenderer renderer(*display);
  if (state.range(0) == 1) renderer.DrawEveryFrame();
  BuildCrowd(scene);
  FrameCost cost;
  const Subscription costs = renderer.OnFrame.Subscribe([&](const FrameCost& latest) { cost = latest; });
  for (int i = 0; i < kWarmUpFrames; ++i) renderer.RunFrame();

  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = Testing::AllocationCount();
    renderer.RunFrame();
    allocations += Testing::AllocationCount() - before;
    state.SetIterationTime(ToSeconds(cost.cpuTime));
  }
  // This is the total over all measured frames, while the draw calls and triangles are those of
  // the last frame alone.
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["draw_calls"] = static_cast<double>(cost.drawCalls);
  state.counters["triangles"] = static_cast<double>(cost.triangles);
}
BENCHMARK(CrowdedFrame)
    ->ArgName("drawn")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Corvendale::Engine
