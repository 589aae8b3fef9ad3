#pragma once

#include <optional>
#include <string>

#include "links/mqtt/kestrafeed_conversions.h"
#include "links/mqtt/mqtt_client.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Links {

// The detections and the drone of the Kestrafeed partner network, from its MQTT broker.
class TelemetrySourceKestrafeed final : public Telemetry::QueuedTelemetrySource {
 public:
  // Connects in the background, and again whenever the connection fails or drops.
  TelemetrySourceKestrafeed(const std::string& host, int port, const std::string& username,
                            const std::string& password);

  void Dispose() override;

 private:
  KestrafeedConversions conversions;  // the client's thread
  std::optional<MqttClient> client;
};

}  // namespace Corvendale::Links
