#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "core/async/clock.h"
#include "core/records/record.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Links {

// Lets the demo and the developer tools feed the hub by hand.
class TelemetrySourceEditor final : public Telemetry::ITelemetrySource {
 public:
  // Main thread. Raises the envelope at once; a subscriber's failure reaches the caller.
  void NextDataEnvelope(const DataEnvelope& envelope) const { OnData.Send(envelope); }
};

// A value with the instant it was taken.
template <class T>
struct ValueInstant {
  static constexpr int Source = 1;

  static ValueInstant Create(T value, std::uint64_t instant) { return {std::move(value), instant}; }
  // Taken now.
  static ValueInstant Create(T value) {
    constexpr std::uint64_t kMillisecondsBeforeUnixEpoch = 62'135'596'800'000;
    return {std::move(value), kMillisecondsBeforeUnixEpoch + Clock::UnixMilliseconds()};
  }

  bool HasValue() const { return Instant != 0; }
  std::string ToString() const {
    return HasValue() ? fmt::format("(Value: {}, Instant: {})", Corvendale::ToString(Value), Instant) : "(no value)";
  }

  T Value{};
  std::uint64_t Instant = 0;  // milliseconds since 0001-01-01 00:00 UTC
};

}  // namespace Corvendale::Links
