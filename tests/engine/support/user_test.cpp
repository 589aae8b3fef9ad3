/*
 * Turns the simulator's actions, which are coroutines, into plain calls that return once the
 * action has ended. Each goes through Perform, which runs the scene's frames meanwhile, since the
 * action gets on only as they pass.
 */
#include "tests/engine/support/user_test.h"

#include "engine/widgets/theme.h"

namespace Corvendale::Testing {

using namespace Engine;

namespace {

// Catches inside the coroutine, so that an action that throws is reported as a failure with its
// message and the test goes on to its next step.
Task<> FailTestOnError(Task<> action) {
  try {
    co_await action;
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
}

}  // namespace

Object& TestUser::AddSlot(std::string name) {
  return test.scene.Root().AddChild(std::move(name), Head().Position() + kForward * Theme::kReadingDistance);
}

void TestUser::Click(std::string label) { Perform(Engine::Click(*this, std::move(label))); }

void TestUser::Type(std::string text) { Perform(Engine::Type(*this, std::move(text))); }

bool TestUser::CanClick(std::string_view label) {
  test.RunFrames();
  return FindControl(label) != nullptr;
}

void TestUser::Point(const Vec3& at, Handedness hand) {
  PointAt(at, hand);
  test.RunFrames();
}

void TestUser::PinchAt(const Vec3& point, float seconds, Handedness hand) {
  // The frame that this runs lets the scene see the hand aimed before the pinch begins.
  Point(point, hand);
  Perform(Pinch(seconds, hand));
}

void TestUser::DragBetween(const Vec3& from, const Vec3& to, float seconds, Handedness hand) {
  Point(from, hand);
  Perform(Drag(to, seconds, hand));
}

void TestUser::Perform(Task<> action) {
  TaskScope running;
  running.Start(FailTestOnError(std::move(action)));
  // Ten minutes of scene time, not of waiting: a long action costs only the frames it takes.
  EXPECT_TRUE(test.RunUntil([&] { return !running.IsRunning(); }, 10min));
}

}  // namespace Corvendale::Testing
