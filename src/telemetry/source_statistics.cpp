#include "telemetry/source_statistics.h"

#include <algorithm>
#include <cctype>

#include "proto/envelope.pb.h"

namespace Corvendale::Telemetry {
namespace {

using std::chrono::floor;

constexpr Duration kLongestShortGap = 10ms;

// "VehicleTelemetry"
std::string PayloadName(int dataCase) {
  const auto* field = DataEnvelope::descriptor()->FindFieldByNumber(dataCase);
  if (!field) return "None";
  std::string name = field->camelcase_name();
  name.front() = static_cast<char>(std::toupper(name.front()));
  return name;
}

}  // namespace

void TelemetrySourceUdpStatistics::StatInfo::Count(Instant now, Ticks gap) {
  if (count++ == 0) {
    start = now;
    return;
  }
  shortest = std::min(shortest, gap);
  longest = std::max(longest, gap);
  total += gap;
}

std::string TelemetrySourceUdpStatistics::StatInfo::ToString(Instant now) const {
  if (count == 0) return "No events";
  // The receive thread may have counted its first event just after the caller read the clock.
  const Duration elapsed = std::max(now - start, Duration::zero());
  const std::string events = fmt::format("{} events in {}.{:03}s", count, elapsed / 1s, elapsed % 1s / 1ms);
  if (count == 1) return events;
  const auto text = [](Ticks gap) { return fmt::format("{}.{:04}ms", gap / 1ms, (gap % 1ms).count()); };
  return fmt::format("{}, avg. every {}, max {}, min {}", events, text(total / (count - 1)), text(longest),
                     text(shortest));
}

void TelemetrySourceUdpStatistics::UpdateDatagram(Instant now) {
  const std::scoped_lock lock(mutex);
  const Ticks gap = floor<Ticks>(now - previousDatagram.value_or(now));
  const bool isShort = previousDatagram && gap <= kLongestShortGap;
  (isShort ? datagramsLessThan10Ms : datagramsMoreThan10Ms).Count(now, gap);
  previousDatagram = now;
}

void TelemetrySourceUdpStatistics::Update(Instant now, const DataEnvelope& envelope) {
  const std::scoped_lock lock(mutex);
  const int dataCase = envelope.data_case();
  const auto found = std::ranges::find(payloads, dataCase, &Payload::dataCase);
  Payload& payload = found != payloads.end() ? *found : payloads.emplace_back(Payload{.dataCase = dataCase});
  payload.envelopes.Count(now, floor<Ticks>(now - std::exchange(payload.previous, now)));
}

void TelemetrySourceUdpStatistics::Reset() {
  const std::scoped_lock lock(mutex);
  previousDatagram.reset();
  datagramsLessThan10Ms = {};
  datagramsMoreThan10Ms = {};
  for (Payload& payload : payloads) payload.envelopes = {};
}

void TelemetrySourceUdpStatistics::LogStatistics(Instant now, const Logger& logger) const {
  const std::scoped_lock lock(mutex);
  logger.Info("Udp packets < 10ms: {}. Udp packets > 10ms: {}", datagramsLessThan10Ms.ToString(now),
              datagramsMoreThan10Ms.ToString(now));
  for (const Payload& payload : payloads) {
    logger.Info("{}: {}", PayloadName(payload.dataCase), payload.envelopes.ToString(now));
  }
}

}  // namespace Corvendale::Telemetry
