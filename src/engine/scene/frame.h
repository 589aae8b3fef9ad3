#pragma once

#include <cstdint>
#include <functional>

#include "core/async/task.h"
#include "core/async/wait_list.h"

namespace Corvendale::Engine {

// The steps of a frame, in order. In each, components run first, then Scene::On callbacks, then waiting tasks.
enum class Phase : std::uint8_t {
  Input,
  EarlyUpdate,  // after posted work, mailboxes and Delay
  FixedUpdate,  // as often as it takes to keep up with Time::kFixedDelta
  Update,       // then NextFrame and WaitSeconds resume
  PreLateUpdate,
  LateUpdate,
  AfterLateUpdate,
  BeforeRender,
  Render,
  EndOfFrame,  // then destroyed objects are freed
};

// Frame time, in seconds. It stands still within a frame, and a stall counts as no more than kLongestDelta.
struct Time {
  static constexpr float kFixedDelta = 1.0F / 72;
  static constexpr float kLongestDelta = 1.0F / 3;

  static double Now();
  static float Delta();
  // The share of the way to a target that easing after it covers in this frame: about two thirds in `seconds`,
  // whatever the frames that time is cut into, and never past the target. All of it for no time.
  static float EasedShare(float seconds);
  static std::uint64_t FrameCount();
};

// What a routine waits for. Those that fall due in the same frame resume in the order they were asked for.
WaitList::Waiter NextFrame();
WaitList::Waiter WaitSeconds(double seconds);
// The next time this phase runs, which may be in this frame.
WaitList::Waiter WaitFor(Phase phase);
// Tests at once, then once a frame. Name the lambda before the co_await.
Task<> WaitUntil(std::function<bool()> condition);

}  // namespace Corvendale::Engine
