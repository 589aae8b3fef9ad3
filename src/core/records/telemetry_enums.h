#pragma once

#include "core/records/enum.h"

// The wire enumerations that records carry, number for number, so that a record's header needs no protobuf.
// Convert with EnumOrDefault, or with static_cast to keep an unlisted number.

namespace Corvendale {

ORVANE_ENUM(VehicleType, Unknown, DjiDrone, GenericIntegration);
ORVANE_ENUM(CameraModeKind, Unknown, Photo, Video);
ORVANE_ENUM(ObstacleSensorPosition, Unknown, Nose, Tail, Right, Left);
ORVANE_ENUM(SystemStatusWarningLevel, Unknown, Offline, Good, Warning, Error);
ORVANE_ENUM(AdsbWarningLevel, Unknown, Level0, Level1, Level2, Level3, Level4);
ORVANE_ENUM(AdsbRelativeDirection, Unknown, North, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest);

}  // namespace Corvendale
