#pragma once

#include <memory>

#include "services/events/event.h"
#include "services/events/map_events.h"

// Loading and showing airspace zones.

namespace Corvendale {

namespace Maps {
class IAirspace;
}

ORVANE_ENUM(AirspaceClass, None, Announcement, G, C, D, RAS, Danger, Restrictive, Restricted, Prohibited, Other);

struct AirspacesRequestedEvent {
  Corvendale::MapTarget MapTarget{};
  ORVANE_EVENT(AirspacesRequestedEvent, MapTarget);
  ORVANE_LABELS("MapTaget", MapTarget);
};

// One airspace or announcement is ready to be drawn.
struct AirspaceLoadedEvent {
  std::shared_ptr<const Maps::IAirspace> Airspace;
  AirspaceClass Type{};
  ORVANE_EVENT(AirspaceLoadedEvent, Airspace, Type);
  ORVANE_LABELS("Type", Type);
};

struct AirspaceLoadingFinishedEvent {
  bool HadLoadingErrors = false;
  ORVANE_EVENT(AirspaceLoadingFinishedEvent, HadLoadingErrors);
};

struct AirspaceToggleEvent {
  bool Enabled = false;
  ORVANE_EVENT(AirspaceToggleEvent, Enabled);
};

// Switches the pulse of the zones.
struct ShaderPingEvent {
  bool Enabled = false;
  ORVANE_EVENT(ShaderPingEvent, Enabled);
};

}  // namespace Corvendale
