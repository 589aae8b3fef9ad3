#pragma once

#include "services/events/event.h"

// What the user looks through: view modes, effects, passthrough and hands.

namespace Corvendale {

ORVANE_ENUM(ViewMode, Normal, EFPV, Sky, BigMap);
ORVANE_ENUM(TrackingMode, Default, SkyView, FPV, BigMap);
ORVANE_ENUM(UIMode, Default, Video, VideoMap);
ORVANE_ENUM(UIEffectType, NormalMode = 1, NightMode, Alert, SunnyMode);

struct ViewModeChangeEvent {
  Corvendale::ViewMode ViewMode{};
  ORVANE_EVENT(ViewModeChangeEvent, ViewMode);
};

struct ViewpointToggleEvent {
  TrackingMode Mode{};
  ORVANE_EVENT(ViewpointToggleEvent, Mode);
};

struct UIModeSwitchEvent {
  UIMode Mode{};
  ORVANE_EVENT(UIModeSwitchEvent, Mode);
};

// The colour effect of the whole view.
struct UIEffectEvent {
  UIEffectType EffectType{};
  ORVANE_EVENT(UIEffectEvent, EffectType);
  ORVANE_LABELS("UIEffectType", EffectType);
};

struct PassthroughDimmingEvent {
  float Dimming = 0;  // the value of the dimming slider
  ORVANE_EVENT(PassthroughDimmingEvent, Dimming);
};

struct VirtualHandsVisibilityEvent {
  bool Visible = false;
  ORVANE_EVENT(VirtualHandsVisibilityEvent, Visible);
};

}  // namespace Corvendale
