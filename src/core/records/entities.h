#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/geo/location.h"
#include "core/records/motion.h"
#include "core/records/record.h"
#include "core/records/telemetry_enums.h"
#include "core/records/uuid.h"

// Timestamps are Unix milliseconds.

namespace Corvendale {

// What every entity record begins with. Only a default one is empty, whatever the timestamp.
struct EntityRecord {
  EntityRecord() = default;
  EntityRecord(const Uuid& id, std::uint64_t timestamp) : Id(id), Timestamp(timestamp), hasValue(true) {}

  Uuid Id;
  std::uint64_t Timestamp = 0;

  bool HasValue() const { return hasValue; }

 private:
  bool hasValue = false;
};

// Describes a drone. The telemetry hub keeps only the newest, of whichever drone.
struct VehicleEntity : EntityRecord {
  VehicleEntity() = default;
  VehicleEntity(const Uuid& id, std::uint64_t timestamp, std::string name, std::string model, bool isEmulator,
                Corvendale::VehicleType vehicleType)
      : EntityRecord(id, timestamp),
        Name(std::move(name)),
        Model(std::move(model)),
        IsEmulator(isEmulator),
        VehicleType(vehicleType) {}

  std::string Name;
  std::string Model;
  bool IsEmulator = false;
  Corvendale::VehicleType VehicleType = Corvendale::VehicleType::Unknown;

  ORVANE_RECORD(VehicleEntity, Id, Timestamp, Name, Model, IsEmulator, VehicleType);
};

// The same description, of which the telemetry hub keeps one for each drone.
struct Vehicle2Entity : VehicleEntity {
  using VehicleEntity::VehicleEntity;
  ORVANE_TYPE_NAME(Vehicle2Entity);
};

// Describes a remote controller.
struct RCEntity : EntityRecord {
  using EntityRecord::EntityRecord;
  ORVANE_RECORD(RCEntity, Id, Timestamp);
};

// Describes a sensor on the ground.
struct SensorEntity : EntityRecord {
  SensorEntity() = default;
  SensorEntity(const Uuid& id, std::uint64_t timestamp, std::string name, std::string model, std::string serialCode)
      : EntityRecord(id, timestamp),
        Name(std::move(name)),
        Model(std::move(model)),
        SerialCode(std::move(serialCode)) {}

  std::string Name;
  std::string Model;
  std::string SerialCode;

  ORVANE_RECORD(SensorEntity, Id, Timestamp, Name, Model, SerialCode);
};

// How one drone moves. What its source did not report is empty.
struct Vehicle2Movement {
  Uuid EntityId;
  std::uint64_t Timestamp = 0;
  Corvendale::Location Location;
  Corvendale::Attitude Attitude;
  Corvendale::Velocity Velocity;
  std::optional<double> Speed;        // metres per second
  std::optional<double> AltitudeAgl;  // metres

  bool HasValue() const { return Timestamp != 0; }
  ORVANE_RECORD(Vehicle2Movement, EntityId, Timestamp, Location, Attitude, Velocity, Speed, AltitudeAgl);
};

// A thing that a sensor has recognised. What the sensor did not report is empty.
struct SensorRecognition {
  Uuid EntityId;         // the sensor
  std::uint64_t Id = 0;  // the thing
  std::uint64_t Timestamp = 0;
  Corvendale::Location Location;
  Corvendale::Attitude Attitude;
  Corvendale::Velocity Velocity;
  std::optional<double> Speed;        // metres per second
  std::optional<double> AltitudeAgl;  // metres
  std::optional<float> Probability;
  std::string RecognizedAs;

  bool HasValue() const { return Timestamp != 0; }
  ORVANE_RECORD(SensorRecognition, EntityId, Id, Timestamp, Location, Attitude, Velocity, Speed, AltitudeAgl,
                Probability, RecognizedAs);
};

}  // namespace Corvendale
