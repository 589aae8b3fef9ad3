#pragma once

#include "hud/indicator/drone_indicator.h"

namespace Corvendale::Hud {

inline constexpr const char* kDroneIndicatorTag = "DroneIndicator";

// Adds the object that stands where the drone is expected to be. It leads by as much as an indicator trails it.
Engine::Object& BuildPredictedDrone(Engine::Object& worldRoot);

// Adds an indicator with all its elements, which follows `followed`. The parent must be unscaled.
DroneIndicator& BuildDroneIndicator(Engine::Object& parent, Engine::Object& followed);

// The template of an indicator's detachable panel.
void BuildDronePanel(Engine::Object& root);

// Adds the slider for the prediction's look-ahead to a column.
void AddLookAheadControl(Engine::Object& column);

}  // namespace Corvendale::Hud
