#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/geo/location.h"
#include "core/records/uuid.h"
#include "core/wire/schemas.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Testing {

// From the text format of Protocol Buffers: `Envelope("gimbal { timestamp: 1 pitch_deg: -90 }")`. Throws on a typo.
DataEnvelope Envelope(std::string_view text);

// The bytes of a recording of these envelopes.
std::string Recording(const std::vector<DataEnvelope>& envelopes);

// Builds the envelopes of one entity, each with its id and a timestamp later than the one before. The fields are in
// the text format, and override those two.
//
//   EnvelopeBuilder drone;
//   sender.Send(drone.Vehicle("name: 'Kestrel'"));
//   sender.Send(drone.Telemetry("latitude: 60.17 longitude: 24.94 altitude_agl: {}", height));
class EnvelopeBuilder {
 public:
  static constexpr Uuid kDroneId{0xD0, 0x1};

  explicit EnvelopeBuilder(const Uuid& id = kDroneId) : id(id) {}

  DataEnvelope Vehicle(std::string_view fields = "");
  DataEnvelope Telemetry(std::string_view fields = "");
  template <class First, class... Rest>
  DataEnvelope Telemetry(fmt::format_string<const First&, const Rest&...> fields, const First& first,
                         const Rest&... rest) {
    return Telemetry(fmt::format(fields, first, rest...));
  }
  // Every field of a vehicle's telemetry, with the values of a plausible flight.
  DataEnvelope FullTelemetry();
  DataEnvelope Gimbal(std::string_view fields);
  DataEnvelope Camera(std::string_view fields);
  // The entity's id is the controller's own.
  DataEnvelope Controller(std::string_view fields = "");
  DataEnvelope Sensor(std::string_view fields = "");
  DataEnvelope Recognition(std::string_view fields);
  // `Values("entity_type: UAV location { latitude: 60 longitude: 25 }")`
  DataEnvelope Values(std::string_view fields);
  DataEnvelope Meta(std::string_view fields);
  DataEnvelope Mission(const Uuid& missionId, std::string_view fields = "state: READY_TO_RUN");
  DataEnvelope Points(const Uuid& missionId, const std::vector<LocationAlt>& waypoints, int partIndex = 0,
                      int partCount = 1);

  const Uuid& Id() const { return id; }
  std::uint64_t LastTimestamp() const { return lastTimestamp; }

 private:
  DataEnvelope Legacy(std::string_view payload, std::string_view idField, std::string_view fields);
  DataEnvelope Entity(std::string_view payload, std::string_view fields);
  DataEnvelope Build(std::string_view payload, std::string_view identity, std::string_view fields);

  Uuid id;
  std::uint64_t lastTimestamp = 0;
};

}  // namespace Corvendale::Testing
