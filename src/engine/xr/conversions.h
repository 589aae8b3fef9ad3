#pragma once

#include <optional>
#include <span>

#include <openxr/openxr.h>

#include "engine/input/input_state.h"
#include "engine/render/viewpoint.h"

// OpenXR is right-handed and looks along -z. This is the one place where its values become the scene's.
namespace Corvendale::Engine::Xr {

Pose ToScene(const XrPosef& pose);
FieldOfView ToScene(const XrFovf& field);
// Nothing unless the runtime knows both position and orientation.
std::optional<Pose> ToScene(const XrPosef& pose, XrSpaceLocationFlags flags);

using HandJoints = std::span<const XrHandJointLocationEXT, XR_HAND_JOINT_COUNT_EXT>;

// Untracked if a joint that it needs is missing. A pinch lets go at a wider gap than it closes at.
HandState HandFromJoints(HandJoints joints, Handedness side, const Pose& head, bool wasPinching);
// `trigger` runs from 0 to 1, and likewise lets go later than it takes hold.
HandState HandFromController(const Pose& aim, const Pose& grip, float trigger, Handedness side, bool wasPinching);

}  // namespace Corvendale::Engine::Xr
