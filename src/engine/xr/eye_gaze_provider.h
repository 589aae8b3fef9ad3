#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/async/signal.h"
#include "engine/math/geometry.h"
#include "engine/xr/gaze_smoother.h"

namespace Corvendale::Engine::Xr {

// What configures one input device. A device refuses a profile of another kind than its own.
class InputDeviceProfile {
 public:
  virtual ~InputDeviceProfile() = default;
};

class EyeTrackingProfile : public InputDeviceProfile {
 public:
  // Steadies the gaze between saccades, and reports the saccades. Off, the gaze goes where each sample points.
  bool smoothEyeTracking = true;
};

// Turns the eye gaze that the runtime locates into the gaze of the input, from Enable to Disable. Its lines go to the
// engine's log and begin with its name. Main thread.
class EyeGazeProvider {
 public:
  // Without a profile, or with one of another kind, it logs why and does not smooth.
  EyeGazeProvider(std::string name, const InputDeviceProfile* profile);
  ~EyeGazeProvider();
  EyeGazeProvider(const EyeGazeProvider&) = delete;
  EyeGazeProvider& operator=(const EyeGazeProvider&) = delete;

  // `start` begins the tracking in the runtime, and tells whether it could; it is called only if the runtime can track
  // the eyes. If it cannot, or the start fails, the provider disables itself.
  void Enable(bool isSupported, const std::function<bool()>& start);
  // Stops the tracking through `stop`, called while it is enabled.
  void Disable(const std::function<void()>& stop = {});
  bool IsEnabled() const { return enabled; }

  // Once a frame, with the gaze that the runtime tracks, if it does: the gaze to use; none while disabled.
  std::optional<Ray> Update(const std::optional<Ray>& tracked);

  bool SmoothEyeTracking() const { return smoothEyeTracking; }
  void SetSmoothEyeTracking(bool smooth) { smoothEyeTracking = smooth; }

  // Raised when the smoothed gaze jumps to a new target: any jump, then one that is mostly sideways or up and down.
  Signal<> OnSaccade;
  Signal<> OnSaccadeX;
  Signal<> OnSaccadeY;

 private:
  void ReadProfile(const InputDeviceProfile* profile);
  void Log(const std::string& text) const;

  const std::string name;
  bool smoothEyeTracking = false;
  bool enabled = false;
  GazeSmoother gazeSmoother;
  Subscription saccades[3];
};

}  // namespace Corvendale::Engine::Xr
