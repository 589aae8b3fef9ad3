/*
 * Feeds what arrives on two MQTT topics into the telemetry queue: the client hands each payload to
 * `conversions`, whose envelopes are enqueued one by one on the client's thread.
 */
#include "links/mqtt/kestrafeed_source.h"

#include "proto/envelope.pb.h"

namespace Corvendale::Links {
namespace {

const Logger kLog("TelemetrySourceKestrafeed");

constexpr const char* kDetectionTopic = "fieldtrial/modules/didozov-controller-1-test/data";
constexpr const char* kDroneTopic = "fieldtrial/modules/ad-drone-1/data";

}  // namespace

TelemetrySourceKestrafeed::TelemetrySourceKestrafeed(const std::string& host, int port, const std::string& username,
                                                     const std::string& password)
    : QueuedTelemetrySource(kLog, "Udp source data consumer error") {
  kLog.Info("Start Kestrafeed telemetry source: {}:{}, user: {}", host, port, username);
  client.emplace(MqttOptions{host, port, username, password, {kDetectionTopic, kDroneTopic}}, kLog,
                 [this](std::string_view payload) {
                   conversions.Convert(payload, [this](DataEnvelope&& envelope) { Enqueue(std::move(envelope)); });
                 });
}

void TelemetrySourceKestrafeed::Dispose() {
  kLog.Debug("Disposing ...");
  // The client goes first: destroying it stops and joins its thread, so no callback can enqueue
  // while or after the base class disposes of the queue.
  client.reset();
  QueuedTelemetrySource::Dispose();
}

}  // namespace Corvendale::Links
