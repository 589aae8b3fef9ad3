/*
 * Steps the clock by one fixed frame before the scene runs it, so scene time passes only as frames
 * run; the other ways to wait all come down to this one loop.
 */
#include "tests/engine/support/scene_test.h"

#include <thread>

#include <fmt/format.h>

namespace Corvendale::Testing {

namespace {

constexpr Duration kFrame = FromSeconds(Engine::Time::kFixedDelta);

std::string Print(const Engine::Vec3& v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }

MATCHER_P2(Within, expected, tolerance, fmt::format("lies within {} of {}", tolerance, Print(expected))) {
  *result_listener << "which is " << Print(arg);
  return Engine::Distance(arg, expected) <= tolerance;
}

}  // namespace

void SceneTest::RunFrames(int count) {
  for (int i = 0; i < count; ++i) {
    clock.Advance(kFrame);
    scene.RunFrame();
  }
}

// Rounds up to whole frames: at 72 to the second, 20 ms is 1.44 frames and runs two, while zero
// runs none.
void SceneTest::RunFor(Duration duration) { RunFrames(static_cast<int>((duration + kFrame - 1ns) / kFrame)); }

bool SceneTest::RunUntil(const std::function<bool()>& condition, Duration limit) {
  // The condition is asked before each frame and once more after the last, so one that holds
  // already runs none.
  for (; !condition(); limit -= kFrame) {
    if (limit <= 0s) return false;
    RunFrames();
  }
  return true;
}

bool SceneTest::RunInRealTimeUntil(const std::function<bool()>& condition, Duration limit) {
  const auto pacedCondition = [&condition] {
    if (condition()) return true;
    std::this_thread::sleep_for(kFrame);
    return false;
  };
  // The limit still counts frames, each slowed by the sleep, so real time can run past it.
  return RunUntil(pacedCondition, limit);
}

testing::Matcher<Engine::Vec3> IsNear(const Engine::Vec3& expected, float tolerance) {
  return Within(expected, tolerance);
}

}  // namespace Corvendale::Testing
