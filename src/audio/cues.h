/*
 * Defines the cues as compile-time constants. Events compare by the text of their name, so a
 * package mapping matches a cue when the two texts are equal, and two constants with the same text
 * would be one cue.
 */
#pragma once

#include "audio/audio_event.h"

// Every cue that the scene raises. scene/audio_scene.cpp gives each its sound.
namespace Corvendale::Audio::Cues {

inline constexpr AudioEvent kCalibrationDone{"Calibration done"};
inline constexpr AudioEvent kKey{"Key"};

inline constexpr AudioEvent kSliderGrabbed{"Slider grabbed"};
inline constexpr AudioEvent kSliderReleased{"Slider released"};
// Actions that take their number from the event do nothing on a plain Invoke, so this needs
// InvokeWithValue.
inline constexpr AudioEvent kSliderTick{"Slider tick"};  // with the value, 0..1

inline constexpr AudioEvent kInfoMessage{"Info message"};
inline constexpr AudioEvent kWarningMessage{"Warning message"};
inline constexpr AudioEvent kErrorMessage{"Error message"};

inline constexpr AudioEvent kMapGrabbed{"Map grabbed"};
inline constexpr AudioEvent kMapReleased{"Map released"};
inline constexpr AudioEvent kMapTick{"Map tick"};

inline constexpr AudioEvent kMarkerGrabbed{"Marker grabbed"};
inline constexpr AudioEvent kMarkerReleased{"Marker released"};
inline constexpr AudioEvent kMarkerDestroyed{"Marker destroyed"};

inline constexpr AudioEvent kRotorsStarted{"Rotors started"};
inline constexpr AudioEvent kRotorsStopped{"Rotors stopped"};
inline constexpr AudioEvent kRotorSpeed{"Rotor speed"};  // with the speed, 0..1

}  // namespace Corvendale::Audio::Cues
