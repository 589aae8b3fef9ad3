#pragma once

#include <functional>

#include <gmock/gmock.h>

#include "core/async/clock.h"
#include "engine/scene/scene.h"

namespace Corvendale::Testing {

// An empty scene whose frames the test runs, 72 to the second on a stepped clock.
class SceneTest : public testing::Test {
 public:
  Engine::Object& AddObject(std::string name = "Test object") { return scene.Root().AddChild(std::move(name)); }

  void RunFrames(int count = 1);
  void RunFor(Duration duration);
  // Runs frames until the condition holds; false if it did not within `limit` of scene time.
  [[nodiscard]] bool RunUntil(const std::function<bool()>& condition, Duration limit = 30s);
  // For a condition that waits on other threads: runs frames at their real pace, for up to `limit`.
  [[nodiscard]] bool RunInRealTimeUntil(const std::function<bool()>& condition, Duration limit = 60s);

  SteppedClock clock;
  Engine::Scene scene;

 protected:
  // Destroys the objects while the members of a derived fixture still exist. An override must call it.
  void TearDown() override { scene.Shutdown(); }
};

// `EXPECT_THAT(object.Position(), IsNear({1, 2, 3}))`
testing::Matcher<Engine::Vec3> IsNear(const Engine::Vec3& expected, float tolerance = 1e-3F);

}  // namespace Corvendale::Testing
