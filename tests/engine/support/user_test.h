#pragma once

#include <string>

#include "engine/input/simulator.h"
#include "engine/widgets/operating.h"
#include "tests/engine/support/scene_test.h"

namespace Corvendale::Testing {

// A simulated user in the scene of a SceneTest. Every action takes the real path, from hand and ray to handler, and
// runs frames until the scene has seen all of it. One that cannot be done fails the test.
class TestUser : public Engine::Simulator {
 public:
  explicit TestUser(SceneTest& test) : test(test) {}

  // Where panels are meant to stand: at eye level, at reading distance.
  Engine::Object& AddSlot(std::string name = "Slot");

  void Click(std::string label);
  void Type(std::string text);
  // After the next frame.
  bool CanClick(std::string_view label);

  void Point(const Engine::Vec3& at, Engine::Handedness hand = Engine::Handedness::Right);
  void PinchAt(const Engine::Vec3& point, float seconds = 0, Engine::Handedness hand = Engine::Handedness::Right);
  void DragBetween(const Engine::Vec3& from, const Engine::Vec3& to, float seconds = 0.2F,
                   Engine::Handedness hand = Engine::Handedness::Right);

 private:
  void Perform(Task<> action);

  SceneTest& test;
};

// A scene with a user in it. A fixture that has another base keeps a `TestUser user{*this};` of its own.
class UserTest : public SceneTest {
 public:
  void Click(std::string label) { user.Click(std::move(label)); }
  void Type(std::string text) { user.Type(std::move(text)); }

  TestUser user{*this};
};

}  // namespace Corvendale::Testing
