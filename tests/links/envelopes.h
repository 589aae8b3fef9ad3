/*
 * Gives the link tests a recorder for the envelopes of a telemetry source, with helpers that
 * filter them by kind, wait for them and put ids together from their two halves.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/tools/md5_tool.h"
#include "proto/envelope.pb.h"
#include "telemetry/telemetry_source.h"
#include "tests/links/support/hex.h"
#include "tests/support/log_capture.h"
#include "tests/support/waiting.h"

namespace Corvendale::Links {

using testing::ElementsAre;
using Testing::FromHex;
using Testing::LogCapture;
using Testing::PumpFor;
using Testing::PumpUntil;

// Keeps what a source raises.
class Envelopes {
 public:
  // The callback keeps a pointer to this object, so the recorder must stay where it was made: a
  // copy or a move would leave the callback writing to the old one.
  explicit Envelopes(Telemetry::ITelemetrySource& source)
      : subscription(source.OnData.Subscribe([this](const DataEnvelope& envelope) { all.push_back(envelope); })) {}

  std::vector<DataEnvelope> Of(DataEnvelope::DataCase kind) const {
    std::vector<DataEnvelope> found;
    std::ranges::copy_if(all, std::back_inserter(found), [&](const auto& one) { return one.data_case() == kind; });
    return found;
  }
  // Pumps until there are at least so many of the kind.
  [[nodiscard]] bool Await(DataEnvelope::DataCase kind, std::size_t count) const {
    return PumpUntil([&] { return Of(kind).size() >= count; });
  }
  // The index counts vehicle telemetry alone, not all envelopes, and one out of range throws.
  Wire::VehicleTelemetry TelemetryAt(std::size_t index) const {
    return Of(DataEnvelope::kVehicleTelemetry).at(index).vehicle_telemetry();
  }

  std::vector<DataEnvelope> all;

 private:
  // Declared after the list, so it is made later and ended earlier, and no envelope can reach a
  // list that is not there.
  Subscription subscription;
};

template <class Payload>
Uuid IdOf(const Payload& payload) {
  return {payload.id_hi(), payload.id_lo()};
}

template <class Payload>
Uuid VehicleIdOf(const Payload& payload) {
  return {payload.vehicle_id_hi(), payload.vehicle_id_lo()};
}

}  // namespace Corvendale::Links
