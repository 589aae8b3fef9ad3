#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/input/input_state.h"
#include "engine/xr/eye_gaze_provider.h"
#include "engine/xr/runtime.h"

namespace Corvendale::Engine::Xr {

// Reads hands, controllers and eyes from the runtime. A tracked hand takes the place of that side's controller.
class TrackedUser {
 public:
  // The eyes' gaze follows `eyeTracking`.
  TrackedUser(const Runtime& runtime, const Session& session, const InputDeviceProfile* eyeTracking);
  ~TrackedUser();
  TrackedUser(const TrackedUser&) = delete;
  TrackedUser& operator=(const TrackedUser&) = delete;

  // One line for each thing that this headset cannot track; and the eyes' gaze starts, where it can.
  void Introduce();
  // Fills all but the head, which it reads. Without the focus nothing is tracked.
  void Read(XrTime time, InputState& state);

 private:
  struct Side {
    XrPath path = XR_NULL_PATH;
    Owned<XrSpace> aim{nullptr, xrDestroySpace};
    Owned<XrSpace> grip{nullptr, xrDestroySpace};
    Owned<XrHandTrackerEXT> tracker{nullptr, nullptr};
  };

  XrAction CreateAction(const std::string& name, XrActionType type, bool perHand) const;
  Owned<XrSpace> CreateSpace(XrAction action, XrPath side) const;
  void Suggest(const std::string& profile, const std::vector<XrActionSuggestedBinding>& bindings) const;
  void BindControllers();
  void StartHandTracking();
  HandState ReadJoints(Handedness hand, XrTime time, const InputState& before) const;
  HandState ReadController(Handedness hand, XrTime time, const InputState& before) const;
  float TriggerOf(Handedness hand) const;
  Vec2 StickOf(Handedness hand) const;
  const Side& SideOf(Handedness hand) const { return sides[static_cast<std::size_t>(hand)]; }

  const Runtime& runtime;
  const Session& session;
  Owned<XrActionSet> actions{nullptr, xrDestroyActionSet};  // owns the actions below
  XrAction aim = XR_NULL_HANDLE;
  XrAction grip = XR_NULL_HANDLE;
  XrAction trigger = XR_NULL_HANDLE;
  XrAction stick = XR_NULL_HANDLE;
  std::array<Side, kBothHands.size()> sides;
  PFN_xrLocateHandJointsEXT locateJoints = nullptr;
  XrAction look = XR_NULL_HANDLE;  // none if the eyes cannot be tracked
  Owned<XrSpace> gaze{nullptr, xrDestroySpace};
  EyeGazeProvider eyeGaze;
};

}  // namespace Corvendale::Engine::Xr
