#include "links/tak/tak_source.h"

#include <stdexcept>
#include <utility>

#include "core/tools/md5_tool.h"
#include "core/wire/messages.h"
#include "links/subscriber_failure.h"
#include "links/tak/detail_xml.h"
#include "proto/envelope.pb.h"
#include "proto/links/tak.pb.h"
#include "proto/misb.pb.h"

namespace Corvendale::Links {
namespace {

const Logger kLog("TelemetrySourceTak");

constexpr std::string_view kMeshHeader = "\xBF\x01\xBF";  // protocol version 1
constexpr std::string_view kCotTypeDrone = "a-f-A-M-H-Q";
constexpr std::string_view kCotTypeController = "a-f-G-U-U-M-A";
constexpr const char* kModel = "Skydio";

constexpr UdpOptions kSocketOptions{.reuseAddress = true,
                                    .broadcast = true,
                                    .multicastGroup = TelemetrySourceTak::kGroup.address,
                                    .multicastTimeToLive = 128};

void CopyMotion(const Wire::Misb0601Value& values, Wire::VehicleTelemetry& telemetry) {
  if (values.has_altitude_agl()) telemetry.set_altitude_agl(values.altitude_agl());
  if (values.has_platform_ground_speed()) telemetry.set_speed(values.platform_ground_speed());
  if (values.has_platform_heading_angle()) telemetry.set_heading_deg(values.platform_heading_angle());
  if (values.has_platform_pitch_angle_full()) telemetry.set_pitch_deg(values.platform_pitch_angle_full());
  if (values.has_platform_roll_angle_full()) telemetry.set_roll_deg(values.platform_roll_angle_full());
  if (values.has_sensor_latitude()) telemetry.set_latitude(values.sensor_latitude());
  if (values.has_sensor_longitude()) telemetry.set_longitude(values.sensor_longitude());
  if (values.has_sensor_north_velocity()) telemetry.set_velocity_x(values.sensor_north_velocity());
  if (values.has_sensor_east_velocity()) telemetry.set_velocity_y(values.sensor_east_velocity());
  if (values.has_number_of_navsats_in_view())
    telemetry.set_satellite_count(static_cast<int>(values.number_of_navsats_in_view()));
}

}  // namespace

TelemetrySourceTak::TelemetrySourceTak()
    : QueuedTelemetrySource(kLog, "Udp source data consumer error"),
      socket(TryOpenUdpSocket(kLog, kGroup.port, kSocketOptions)) {}

void TelemetrySourceTak::Start() {
  if (std::exchange(started, true)) return;
  if (!socket) {
    kLog.Error("Could not run ReadAndParseUdp because UdpClient is null");
    return;
  }
  socket->StartReceiving(kLog, [this](ByteView datagram, const Endpoint&) { Receive(datagram); });
  tasks.Start(HeartbeatDecay());
}

void TelemetrySourceTak::HandleKlv(const Wire::Misb0601Value& values) {
  inbox.Post([this, values, timestamp = Clock::UnixMilliseconds()] {
    if (!drone.IsConnected() || !vehicle) return;
    RaiseKlvTelemetry(*vehicle, values, timestamp);
    RaiseKlvGimbal(*vehicle, values, timestamp);
  });
}

void TelemetrySourceTak::Dispose() {
  started = true;
  tasks.Cancel();
  socket.reset();
  inbox.Close();
  QueuedTelemetrySource::Dispose();
}

void TelemetrySourceTak::Receive(ByteView datagram) {
  if (!AsText(datagram).starts_with(kMeshHeader)) return;
  corvendale::proto::tak::TakMessage message;
  if (!ParseMessage(datagram.subspan(kMeshHeader.size()), message) || !message.has_cot_event()) {
    kLog.Error("Udp service failure: the datagram holds no event");
    return;
  }
  inbox.Post([this, message = std::move(message), timestamp = Clock::UnixMilliseconds()] {
    try {
      HandleEvent(message.cot_event(), timestamp);
    } catch (...) {
      kLog.Error(std::current_exception(), "Udp service failure");
    }
  });
}

void TelemetrySourceTak::HandleEvent(const CotEvent& event, std::uint64_t timestamp) {
  if (event.type() == kCotTypeDrone && controller.IsConnected()) {
    HandleDroneEvent(event, timestamp);
  } else if (event.type() == kCotTypeController && controller.Hear()) {
    kLog.Info("Controller found");
    peerConnectionCallback.SendGuarded(LogFailureTo(kLog), true);
  }
}

void TelemetrySourceTak::HandleDroneEvent(const CotEvent& event, std::uint64_t timestamp) {
  if (!event.has_detail()) throw std::runtime_error("The drone's event has no detail");
  if (event.detail().xml_detail().starts_with("<shape>")) return;
  const VehicleDescription* sender = RecogniseDrone(event);
  if (sender == nullptr) return;
  if (drone.Hear()) kLog.Info("Vehicle initialization complete");

  const CotDetail detail = ParseCotDetail(event.detail().xml_detail());
  DataEnvelope envelope;
  auto& telemetry = Stamp(envelope.mutable_vehicle_telemetry(), sender->id, timestamp);
  if (detail.batteryPercent) {
    telemetry.set_battery_level(FractionFromPercent(*detail.batteryPercent));
  } else if (event.detail().has_status()) {
    telemetry.set_battery_level(FractionFromPercent(event.detail().status().battery()));
  }
  if (detail.isFlying) {
    telemetry.set_is_flying(*detail.isFlying);
    telemetry.set_is_armed(*detail.isFlying);
  }
  for (const std::string& url : detail.videoUrls) OfferVideoUrl(url);
  RaiseWithHeld(envelope);
}

const VehicleDescription* TelemetrySourceTak::RecogniseDrone(const CotEvent& event) {
  if (vehicle) return event.uid() == vehicle->serialCode ? &*vehicle : nullptr;
  if (!event.detail().has_contact()) {
    kLog.Info("Callsign missing");
    return nullptr;
  }
  const std::string& callsign = event.detail().contact().callsign();
  return &vehicle.emplace(VehicleDescription{Md5Tool::UuidFrom(callsign + kModel), callsign, kModel, event.uid()});
}

void TelemetrySourceTak::OfferVideoUrl(const std::string& url) {
  if (rtspUriGotten) return;
  if (!IsSafeRtspUrl(url)) {
    kLog.Warning("Refused a video address that is not a plain RTSP URL");
    return;
  }
  rtspUriGotten = true;
  rtspUriFound.SendGuarded(LogFailureTo(kLog), url);
}

void TelemetrySourceTak::RaiseKlvTelemetry(const VehicleDescription& sender, const Wire::Misb0601Value& values,
                                           std::uint64_t timestamp) {
  DataEnvelope envelope;
  auto& telemetry = Stamp(envelope.mutable_vehicle_telemetry(), sender.id, timestamp);
  CopyMotion(values, telemetry);
  if (values.has_sensor_true_altitude() && startingAltitude) {
    telemetry.set_altitude_agl(values.sensor_true_altitude() - *startingAltitude);
  } else if (values.has_sensor_true_altitude()) {
    startingAltitude = values.sensor_true_altitude();
  }
  if (!homeLatitude || !homeLongitude) {
    if (!homeLatitude && values.has_sensor_latitude()) homeLatitude = values.sensor_latitude();
    if (!homeLongitude && values.has_sensor_longitude()) homeLongitude = values.sensor_longitude();
    if (homeLatitude && homeLongitude) {
      telemetry.set_home_latitude(*homeLatitude);
      telemetry.set_home_longitude(*homeLongitude);
    }
  }
  Raise(envelope);
}

void TelemetrySourceTak::RaiseKlvGimbal(const VehicleDescription& sender, const Wire::Misb0601Value& values,
                                        std::uint64_t timestamp) {
  DataEnvelope envelope;
  auto& gimbal = Stamp(envelope.mutable_gimbal(), sender.id, timestamp);
  if (values.has_sensor_relative_azimuth_angle()) gimbal.set_heading_deg(values.sensor_relative_azimuth_angle());
  if (values.has_sensor_relative_elevation_angle()) gimbal.set_pitch_deg(values.sensor_relative_elevation_angle());
  if (values.has_sensor_relative_roll_angle()) gimbal.set_roll_deg(values.sensor_relative_roll_angle());
  if (gimbal.has_heading_deg() || gimbal.has_pitch_deg() || gimbal.has_roll_deg()) Raise(envelope);
}

Task<> TelemetrySourceTak::HeartbeatDecay() {
  kLog.Info("Starting heartbeat decay");
  for (;;) {
    if (controller.Tick()) {
      kLog.Info("Controller lost");
      peerConnectionCallback.SendGuarded(LogFailureTo(kLog), false);
    }
    if (drone.Tick()) kLog.Info("Vehicle lost");
    // The description goes out with the drone's next event, so that a silent drone is soon shown lost.
    if (drone.IsConnected() && vehicle) Hold(vehicle->ToEnvelope(Clock::UnixMilliseconds()));
    co_await Delay(1s);
  }
}

}  // namespace Corvendale::Links
