#include "telemetry/source_statistics.h"

#include <algorithm>
#include <cctype>

#include "core/tools/builder_pool.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Telemetry {
namespace {

constexpr StatInfo::Ticks kLongestShortGap = 10ms;

// "VehicleTelemetry"
std::string PayloadName(int dataCase) {
  const auto* field = DataEnvelope::descriptor()->FindFieldByNumber(dataCase);
  if (!field) return "None";
  std::string name = field->camelcase_name();
  name.front() = static_cast<char>(std::toupper(name.front()));
  return name;
}

}  // namespace

void TelemetrySourceUdpStatistics::UpdateDatagram(UtcTime now) {
  const std::scoped_lock lock(mutex);
  datagramsMoreThan10Ms.Update(now, [](StatInfo::Ticks gap) { return gap > kLongestShortGap; });
  datagramsLessThan10Ms.Update(now, [](StatInfo::Ticks gap) { return gap <= kLongestShortGap; });
}

void TelemetrySourceUdpStatistics::Update(UtcTime now, const DataEnvelope& envelope) {
  const std::scoped_lock lock(mutex);
  const int dataCase = envelope.data_case();
  const auto found = std::ranges::find(payloads, dataCase, &Payload::dataCase);
  Payload& payload = found != payloads.end() ? *found : payloads.emplace_back(Payload{.dataCase = dataCase});
  payload.envelopes.Update(now);
}

void TelemetrySourceUdpStatistics::Reset() {
  const std::scoped_lock lock(mutex);
  datagramsLessThan10Ms.Reset();
  datagramsMoreThan10Ms.Reset();
  for (Payload& payload : payloads) payload.envelopes.Reset();
}

void TelemetrySourceUdpStatistics::LogStatistics(UtcTime now, const Logger& logger) const {
  const std::scoped_lock lock(mutex);
  logger.Info("{}", StringBuilderLoaner::WithBuilder([&](std::string& line) {
                line += "Udp packets < 10ms: ";
                datagramsLessThan10Ms.ToString(now, line);
                line += ". Udp packets > 10ms: ";
                datagramsMoreThan10Ms.ToString(now, line);
              }));
  for (const Payload& payload : payloads) {
    logger.Info("{}", StringBuilderLoaner::WithBuilder([&](std::string& line) {
                  line += PayloadName(payload.dataCase);
                  line += ": ";
                  payload.envelopes.ToString(now, line);
                }));
  }
}

}  // namespace Corvendale::Telemetry
