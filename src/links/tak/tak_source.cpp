/*
 * Turns TAK datagrams and KLV values into telemetry envelopes and two signals. Receive decodes on
 * the socket's thread and HandleKlv runs on its caller's; what they accept goes to the mailbox as
 * an Arrival. Deliver and HeartbeatDecay, on the main thread, share the drone's description, the
 * two liveness counters and the values remembered from the first packets, so these need no lock. A
 * drone's event counts only while the controller is heard, and KLV only while the drone is, so
 * data starts to flow in the order controller, drone, video.
 */
#include "links/tak/tak_source.h"

#include <stdexcept>
#include <utility>
#include <variant>

#include "core/async/mailbox.h"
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
// Of reports waiting for the main thread. A drone and its controller send a few events a second and the video some
// thirty KLV packets, so this holds seconds of them; a flood beyond it is dropped, and costs a frame little.
constexpr std::size_t kMostWaitingReports = 256;
// That is 262144 bytes, by the count of Arrival::Bytes. The number of reports alone would not
// bound the memory, because the strings in a report are as long as the sender makes them.
constexpr std::size_t kMostWaitingBytes = 256 << 10;

constexpr UdpOptions kSocketOptions{.reuseAddress = true,
                                    .broadcast = true,
                                    .multicastGroup = TelemetrySourceTak::kGroup.address,
                                    .multicastTimeToLive = 128};

// Absent values are left unset, so a reader can tell them from zero. The x velocity is the one to
// the north and y the one to the east.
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

std::size_t BytesOf(const std::string& text) { return text.capacity(); }

}  // namespace

// What the socket's thread has read of a drone's event.
struct TelemetrySourceTak::DroneReport {
  std::string uid;
  std::optional<std::string> callsign;  // of the contact, if the event has one
  std::optional<std::uint32_t> statusBattery;
  CotDetail detail;
  std::string failure;  // why the detail could not be read, if it could not
  std::uint64_t timestamp = 0;

  std::size_t Bytes() const {
    std::size_t bytes = BytesOf(uid) + (callsign ? BytesOf(*callsign) : 0) + BytesOf(failure);
    for (const std::string& url : detail.videoUrls) bytes += BytesOf(url);
    return bytes;
  }
};

// A new Arrival holds Controller, the variant's first alternative, so the content has to be set
// before a drone's report or KLV is posted.
struct TelemetrySourceTak::Arrival {
  struct Controller {};
  struct Klv {
    Wire::Misb0601Value values;
    std::uint64_t timestamp = 0;
  };

  std::variant<Controller, DroneReport, Klv> content;

  std::size_t Bytes() const {
    const auto* drone = std::get_if<DroneReport>(&content);
    return sizeof(Arrival) + (drone != nullptr ? drone->Bytes() : 0);
  }
};

TelemetrySourceTak::TelemetrySourceTak()
    : QueuedTelemetrySource(kLog, "Udp source data consumer error"),
      arrivals(std::make_unique<Mailbox<Arrival>>([this](Arrival& arrival) { Deliver(arrival); }, kMostWaitingReports,
                                                  [](const Arrival& arrival) { return arrival.Bytes(); },
                                                  kMostWaitingBytes)),
      socket(TryOpenUdpSocket(kLog, kGroup.port, kSocketOptions)) {}

TelemetrySourceTak::~TelemetrySourceTak() { socket.reset(); }

void TelemetrySourceTak::Start() {
  // The flag is set even when there is no socket, so a failed start is not tried again.
  if (std::exchange(started, true)) return;
  if (!socket) {
    kLog.Error("Could not run ReadAndParseUdp because UdpClient is null");
    return;
  }
  socket->StartReceiving(kLog, [this](ByteView datagram, const Endpoint&) { Receive(datagram); });
  tasks.Start(HeartbeatDecay());
}

// The time is taken here rather than in Deliver, so that waiting in the queue does not shift it.
void TelemetrySourceTak::HandleKlv(const Wire::Misb0601Value& values) {
  if (!arrivals->Post({Arrival::Klv{values, Clock::UnixMilliseconds()}})) Refuse("the KLV queue is full");
}

void TelemetrySourceTak::Dispose() {
  // Keeps a later Start from going on, which would find the socket gone and log an error.
  started = true;
  tasks.Cancel();
  // Goes before the mailbox closes, because the socket's callback posts to it.
  socket.reset();
  arrivals->Close();
  QueuedTelemetrySource::Dispose();
}

void TelemetrySourceTak::Receive(ByteView datagram) {
  if (!AsText(datagram).starts_with(kMeshHeader)) return;
  corvendale::proto::tak::TakMessage message;
  if (!ParseMessage(datagram.subspan(kMeshHeader.size()), message) || !message.has_cot_event()) {
    return Refuse("the datagram holds no event");
  }
  const auto& event = message.cot_event();
  Arrival arrival;
  if (event.type() == kCotTypeController) {
    arrival.content = Arrival::Controller{};
  } else if (event.type() == kCotTypeDrone) {
    if (!event.has_detail()) return Refuse("the drone's event has no detail");
    const auto& detail = event.detail();
    // Nothing is posted for these, so they do not count as a sign of life from the drone either.
    if (detail.xml_detail().starts_with("<shape>")) return;
    DroneReport report{.uid = event.uid(), .timestamp = Clock::UnixMilliseconds()};
    if (detail.has_contact()) report.callsign = detail.contact().callsign();
    if (detail.has_status()) report.statusBattery = detail.status().battery();
    try {
      report.detail = ParseCotDetail(detail.xml_detail());
    } catch (const CotDetailTooDeep& failure) {
      // No drone's detail goes so deep: the event is nobody's, and the main thread never sees it.
      return Refuse(failure.what());
    } catch (const std::runtime_error& failure) {
      // The report is still posted: HandleDroneEvent takes no telemetry from it, but it keeps the
      // drone connected.
      report.failure = failure.what();
    }
    arrival.content = std::move(report);
  } else {
    return;
  }
  if (!arrivals->Post(std::move(arrival))) Refuse("the main thread is behind, and its queue is full");
}

void TelemetrySourceTak::Refuse(std::string_view reason) { kLog.Error("Udp service failure: {}", reason); }

void TelemetrySourceTak::Deliver(Arrival& arrival) {
  if (auto* klv = std::get_if<Arrival::Klv>(&arrival.content)) {
    // The description outlives a lost drone, so it alone would let KLV through after the loss. KLV
    // does not call Hear: video without events does not keep a drone connected.
    if (!drone.IsConnected() || !vehicle) return;
    RaiseKlvTelemetry(*vehicle, klv->values, klv->timestamp);
    RaiseKlvGimbal(*vehicle, klv->values, klv->timestamp);
  } else if (auto* report = std::get_if<DroneReport>(&arrival.content)) {
    // Without a controller the drone's events do not reach drone.Hear, so once the controller is
    // lost the drone's own counter runs out as well.
    if (controller.IsConnected()) HandleDroneEvent(*report);
  } else if (controller.Hear()) {
    kLog.Info("Controller found");
    peerConnectionCallback.SendGuarded(LogFailureTo(kLog), true);
  }
}

void TelemetrySourceTak::HandleDroneEvent(const DroneReport& report) {
  const VehicleDescription* sender = RecogniseDrone(report);
  if (sender == nullptr) return;
  if (drone.Hear()) kLog.Info("Vehicle initialization complete");
  if (!report.failure.empty()) return Refuse(report.failure);

  const CotDetail& detail = report.detail;
  DataEnvelope envelope;
  auto& telemetry = Stamp(envelope.mutable_vehicle_telemetry(), sender->id, report.timestamp);
  if (detail.batteryPercent) {
    telemetry.set_battery_level(FractionFromPercent(*detail.batteryPercent));
  } else if (report.statusBattery) {
    telemetry.set_battery_level(FractionFromPercent(*report.statusBattery));
  }
  if (detail.isFlying) {
    telemetry.set_is_flying(*detail.isFlying);
    telemetry.set_is_armed(*detail.isFlying);
  }
  for (const std::string& url : detail.videoUrls) OfferVideoUrl(url);
  RaiseWithHeld(envelope);
}

const VehicleDescription* TelemetrySourceTak::RecogniseDrone(const DroneReport& report) {
  // Once a drone is described, only its uid counts. Other drones are turned away even after this
  // one is lost, because the description is never cleared.
  if (vehicle) return report.uid == vehicle->serialCode ? &*vehicle : nullptr;
  if (!report.callsign) {
    kLog.Info("Callsign missing");
    return nullptr;
  }
  // The id comes from the callsign followed by the model, not from the uid, which becomes the
  // serial code that later events are matched by.
  return &vehicle.emplace(
      VehicleDescription{Md5Tool::UuidFrom(*report.callsign + kModel), *report.callsign, kModel, report.uid});
}

void TelemetrySourceTak::OfferVideoUrl(const std::string& url) {
  if (rtspUriGotten) return;
  if (!IsSafeRtspUrl(url)) {
    kLog.Warning("Refused a video address that is not a plain RTSP URL");
    return;
  }
  // Set only for an address that passed, so a refused one leaves the chance to the next, and set
  // before the signal, so that a listener leading back here finds the matter settled.
  rtspUriGotten = true;
  rtspUriFound.SendGuarded(LogFailureTo(kLog), url);
}

void TelemetrySourceTak::RaiseKlvTelemetry(const VehicleDescription& sender, const Wire::Misb0601Value& values,
                                           std::uint64_t timestamp) {
  DataEnvelope envelope;
  auto& telemetry = Stamp(envelope.mutable_vehicle_telemetry(), sender.id, timestamp);
  CopyMotion(values, telemetry);
  // The first true altitude becomes the zero level, and that packet keeps whatever altitude
  // CopyMotion gave it. If the first is 112 and a later one 142, the later packet says 30, in
  // place of any altitude copied from it.
  if (values.has_sensor_true_altitude() && startingAltitude) {
    telemetry.set_altitude_agl(values.sensor_true_altitude() - *startingAltitude);
  } else if (values.has_sensor_true_altitude()) {
    startingAltitude = values.sensor_true_altitude();
  }
  // Latitude and longitude may first come in different packets, so each is kept on its own. The
  // home position goes out once, with the packet that completes the pair; after that the outer
  // test skips this.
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
  // A packet without any of these angles would make an envelope of nothing but id and time, so it
  // is not raised.
  if (gimbal.has_heading_deg() || gimbal.has_pitch_deg() || gimbal.has_roll_deg()) Raise(envelope);
}

Task<> TelemetrySourceTak::HeartbeatDecay() {
  kLog.Info("Starting heartbeat decay");
  for (;;) {
    // Hear sets the counter to 10. Ten ticks bring it to 0, which still counts as connected, and
    // the eleventh brings it to -1, where Tick returns true once.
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
