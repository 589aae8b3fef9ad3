#pragma once

#include <cstdint>

#include "core/geo/location.h"
#include "core/records/motion.h"
#include "core/records/telemetry_enums.h"
#include "core/records/uuid.h"
#include "core/wire/schemas.h"

// Between wire messages and records. Pure functions, for any thread.

namespace google::protobuf {
class Timestamp;
}

namespace Corvendale {

Uuid ToUuid(const Wire::Id& id);
Guid ToGuid(const Wire::Id& id);
Wire::Id ToId(const Uuid& id);
Wire::Id ToId(const Guid& guid);

// Unix milliseconds, truncated. A time before 1970 or beyond the range gives 0, which stands for no value.
std::uint64_t ToTimestampMillis(const google::protobuf::Timestamp& timestamp);
void FromTimestampMillis(google::protobuf::Timestamp& timestamp, std::uint64_t milliseconds);

// The time of whatever payload the envelope carries, in Unix milliseconds; 0 if the payload names none. Both throw
// std::invalid_argument for an envelope without payload.
std::uint64_t GetTimestamp(const DataEnvelope& envelope);
void SetTimestamp(DataEnvelope& envelope, std::uint64_t milliseconds);

// These always give a value. An absent sub-message reads as zeros, so test for it first:
// `values.has_location() ? ToLocation(values.location()) : Location()`.
Location ToLocation(const Wire::Location& message);
// A negative heading is raised by one turn.
Attitude ToAttitude(const Wire::Orientation& message);
Velocity ToVelocity(const Wire::Velocity& message);

// An unlisted number gives Unknown.
ObstacleSensorPosition ToLegacyEnum(Wire::DjiObstacleSensorPosition_Enum position);
CameraModeKind ToLegacyEnum(Wire::DjiCameraMode_Enum mode);

}  // namespace Corvendale
