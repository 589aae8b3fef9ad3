/*
 * Gates the tracked gaze on its way to the input: while the provider is enabled, each tracked ray
 * has its direction normalized and, if the profile or a later setter asks for it, is steadied by
 * the smoother. Saccades that the smoother reports are passed on through the provider's own
 * signals of the same names.
 */
#include "engine/xr/eye_gaze_provider.h"

#include <utility>

#include "core/logging/engine_log.h"

namespace Corvendale::Engine::Xr {

EyeGazeProvider::EyeGazeProvider(std::string name, const InputDeviceProfile* profile)
    : name(std::move(name)),
      saccades{gazeSmoother.OnSaccade.Subscribe([this] { OnSaccade.Send(); }),
               gazeSmoother.OnSaccadeX.Subscribe([this] { OnSaccadeX.Send(); }),
               gazeSmoother.OnSaccadeY.Subscribe([this] { OnSaccadeY.Send(); })} {
  ReadProfile(profile);
}

EyeGazeProvider::~EyeGazeProvider() = default;

void EyeGazeProvider::ReadProfile(const InputDeviceProfile* profile) {
  if (profile == nullptr) {
    EngineLog::Error(name + " requires a configuration profile to run properly.");
  } else if (const auto* eyeTracking = dynamic_cast<const EyeTrackingProfile*>(profile)) {
    smoothEyeTracking = eyeTracking->smoothEyeTracking;
  } else {
    EngineLog::Error(name + "'s configuration profile must be an eye-tracking profile.");
  }
}

void EyeGazeProvider::Enable(bool isSupported, const std::function<bool()>& start) {
  if (enabled) return;
  // Set before `start` runs, because Disable returns at once unless the flag is set; a failed
  // start relies on Disable to clear it.
  enabled = true;
  Log(": Enabling");
  if (!isSupported) {
    Log(": Eye tracking is not supported");
    Disable();
  } else if (start()) {
    Log(": Successfully started eye tracking.");
  } else {
    EngineLog::Warning(name + ": Failed to start eye tracking");
    Disable();
  }
}

void EyeGazeProvider::Disable(const std::function<void()>& stop) {
  // The exchange clears the flag and yields its old value, so a repeated call returns before
  // `stop` could run twice.
  if (!std::exchange(enabled, false)) return;
  Log(": Disabling");
  if (stop) stop();
}

std::optional<Ray> EyeGazeProvider::Update(const std::optional<Ray>& tracked) {
  if (!enabled || !tracked) return std::nullopt;
  const Ray gaze{tracked->origin, Normalized(tracked->direction)};
  return smoothEyeTracking ? gazeSmoother.Smooth(gaze) : gaze;
}

void EyeGazeProvider::Log(const std::string& text) const { EngineLog::Info(name + text); }

}  // namespace Corvendale::Engine::Xr
