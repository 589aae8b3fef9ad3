#pragma once

#include <optional>
#include <string_view>

#include "core/net/bytes.h"
#include "core/wire/schemas.h"
#include "links/vehicle.h"

// Reads what a Parrot drone puts into its video stream. A proxy in between shifts every record by two bytes.
namespace Corvendale::Links {

// The drone that a session description names; nothing if its model, model id or serial number is missing.
std::optional<VehicleDescription> ParseParrotSession(std::string_view sdp, bool proxied);

// Each reads the data of one RTP header extension into the envelope's vehicle telemetry, apart from identifier,
// timestamp and home. Each throws std::runtime_error if the data is too short or malformed.
void DecodeParrotV3Record(ByteView extension, bool proxied, DataEnvelope& envelope);
void DecodeParrotTimedMetadata(ByteView extension, bool proxied, DataEnvelope& envelope);

}  // namespace Corvendale::Links
