#pragma once

#include <cstdint>

#include "core/geo/location.h"
#include "core/records/motion.h"
#include "core/records/record.h"
#include "core/records/telemetry_enums.h"
#include "core/records/uuid.h"

// The members of a value record: one quantity of one entity, measured at `Timestamp` in Unix milliseconds. It is made
// as `AltitudeAgl{timestamp, metres, entityId}`, and is empty while its timestamp is 0.
#define ORVANE_VALUE_MEMBERS(Type, ValueType, label) \
  std::uint64_t Timestamp = 0;                       \
  ValueType Value{};                                 \
  Uuid EntityId;                                     \
  bool HasValue() const { return Timestamp != 0; }   \
  ORVANE_RECORD(Type, Timestamp, Value, EntityId);   \
  ORVANE_LABELS("Timestamp", Timestamp, label, Value, "EntityId", EntityId)

// A value that is labelled with the name of its record.
#define ORVANE_PLAIN_VALUE(Type, ValueType)       \
  struct Type {                                   \
    ORVANE_VALUE_MEMBERS(Type, ValueType, #Type); \
  }

// A value that is labelled with the name of its own type.
#define ORVANE_COMPOSITE_VALUE(Type, ValueType)        \
  struct Type {                                        \
    ORVANE_VALUE_MEMBERS(Type, ValueType, #ValueType); \
  }

namespace Corvendale {

ORVANE_COMPOSITE_VALUE(DroneLocation, Location);
ORVANE_COMPOSITE_VALUE(HomeLocation, Location);
ORVANE_COMPOSITE_VALUE(RcLocation, Location);
ORVANE_COMPOSITE_VALUE(DroneAttitude, Attitude);
ORVANE_COMPOSITE_VALUE(GimbalAttitude, Attitude);
ORVANE_COMPOSITE_VALUE(DroneVelocity, Velocity);

ORVANE_PLAIN_VALUE(AltitudeAgl, double);      // metres above the ground
ORVANE_PLAIN_VALUE(AltitudeWgs84, double);    // metres
ORVANE_PLAIN_VALUE(ObservedAltitude, float);  // metres, by the drone's own downward sensor

ORVANE_PLAIN_VALUE(IsHomeLocationSet, bool);
ORVANE_PLAIN_VALUE(IsArmed, bool);
ORVANE_PLAIN_VALUE(IsFlying, bool);
ORVANE_PLAIN_VALUE(IsGoingHome, bool);

ORVANE_PLAIN_VALUE(VehicleBatteryLevel, float);  // 0 to 1
ORVANE_PLAIN_VALUE(RCBatteryLevel, float);       // 0 to 1
ORVANE_PLAIN_VALUE(RemainingFlightTimeSeconds, int);
ORVANE_PLAIN_VALUE(BatteryNeededToGoHomePercentage, int);
ORVANE_PLAIN_VALUE(BatteryNeededToLandFromCurrentHeightPercentage, int);
ORVANE_PLAIN_VALUE(MaxRadiusAircraftCanFlyAndGoHomeMeters, float);

ORVANE_PLAIN_VALUE(SatelliteCount, int);
ORVANE_PLAIN_VALUE(IsRtkBeingUsed, bool);
ORVANE_PLAIN_VALUE(IsRtkMaintainingAccuracy, bool);
// Standard deviations, as the source reports them.
ORVANE_PLAIN_VALUE(RtkLatitudeStd, float);
ORVANE_PLAIN_VALUE(RtkLongitudeStd, float);
ORVANE_PLAIN_VALUE(RtkAltitudeStd, float);

ORVANE_PLAIN_VALUE(CameraIsShootingPhoto, bool);
ORVANE_PLAIN_VALUE(CameraIsRecordingVideo, bool);
ORVANE_PLAIN_VALUE(CameraCurrentVideoRecordingSec, int);
ORVANE_PLAIN_VALUE(CameraRemainingVideoCaptureSec, int);
ORVANE_PLAIN_VALUE(CameraMode, CameraModeKind);
ORVANE_PLAIN_VALUE(CameraStorageTotalMb, int);
ORVANE_PLAIN_VALUE(CameraStorageFreeMb, int);

// The distances that one obstacle sensor sees in its four sectors.
struct ObstacleSensor4Sector {
  struct Data {
    ObstacleSensorPosition Position = ObstacleSensorPosition::Unknown;
    float Sector1DistanceMeters = 0;
    float Sector2DistanceMeters = 0;
    float Sector3DistanceMeters = 0;
    float Sector4DistanceMeters = 0;
    bool operator==(const Data&) const = default;
    ORVANE_FIXED_TEXT("Corvendale.Std.Types.ObstacleSensor4Sector+Data");
  };
  ORVANE_VALUE_MEMBERS(ObstacleSensor4Sector, Data, "ObstacleSensor4Sector");
};

// Whether an obstacle sensor that measures no distance sees anything.
struct ObstacleSensor1Sector {
  struct Data {
    ObstacleSensorPosition Position = ObstacleSensorPosition::Unknown;
    bool ObstaclePresent = false;
    bool operator==(const Data&) const = default;
    ORVANE_FIXED_TEXT("Corvendale.Std.Types.ObstacleSensor1Sector+Data");
  };
  ORVANE_VALUE_MEMBERS(ObstacleSensor1Sector, Data, "ObstacleSensor1Sector");
};

// The distance that one infrared sensor measures.
struct ObstacleSensorInfrared {
  struct Data {
    ObstacleSensorPosition Position = ObstacleSensorPosition::Unknown;
    double DistanceMeters = 0;
    bool operator==(const Data&) const = default;
    ORVANE_FIXED_TEXT("Corvendale.Std.Types.ObstacleSensorInfrared+Data");
  };
  ORVANE_VALUE_MEMBERS(ObstacleSensorInfrared, Data, "ObstacleSensorInfrared");
};

}  // namespace Corvendale

#undef ORVANE_COMPOSITE_VALUE
#undef ORVANE_PLAIN_VALUE
#undef ORVANE_VALUE_MEMBERS
