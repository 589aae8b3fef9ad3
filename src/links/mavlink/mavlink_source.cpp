/*
 * Runs one family's MAVLink link over UDP, from the first datagram to the raised envelopes. The
 * socket's callback decodes each datagram and posts it to `arrivals`; Handle then passes it to the
 * step for the current phase, which moves from controller to drone to telemetry and never back.
 * Two loops in `tasks` run beside this once a second: HeartbeatDecay from Start on, SendHeartbeats
 * from the first datagram on. Loops and handlers share the Liveness members, the endpoint and the
 * sequence number without a lock, so they must stay on one thread.
 */
#include "links/mavlink/mavlink_source.h"

#include <utility>

#include "links/subscriber_failure.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Links {
namespace {

using Mavlink::Message;
using Mavlink::MessageId;

constexpr Mavlink::Address kOwnAddress{124, 93};

// Both ids must lie above the drone's, and neither may equal its counterpart in kOwnAddress. One
// shared number is enough to be turned down: 124/200 fails on its sysid alone.
bool MayBeController(const Mavlink::Address& address) {
  return address.sysid > kMavlinkDrone.sysid && address.compid > kMavlinkDrone.compid &&
         address.sysid != kOwnAddress.sysid && address.compid != kOwnAddress.compid;
}

Logger LoggerOf(const MavlinkFamily& family) { return Logger(std::string(family.logCategory)); }

// A command to the drone about one of its messages, answered to the sender.
Message CommandAbout(std::uint16_t command, MessageId subject) {
  using namespace Mavlink::CommandLong;
  constexpr float kAnswerTheSender = 1;
  // COMMAND_LONG carries its parameters as floats, so the subject's id travels as a number: 262
  // becomes 262.0f, which is exact, as for every integer up to 2^24.
  return Message{MessageId::CommandLong, kOwnAddress}
      .Set(kCommand, command)
      .Set(kTargetSystem, kMavlinkDrone.sysid)
      .Set(kTargetComponent, kMavlinkDrone.compid)
      .Set(kParam1, static_cast<float>(subject))
      .Set(kParam7, kAnswerTheSender);
}

}  // namespace

MavlinkTelemetrySource::MavlinkTelemetrySource(const MavlinkFamily& family)
    : QueuedTelemetrySource(LoggerOf(family), "Udp source data consumer error"),
      family(family),
      log(LoggerOf(family)),
      converter(family),
      arrivals([this](const Arrival& arrival) { Handle(arrival); }) {
  arrivals.ReportRefusalsTo(log, "datagrams");
  log.Info("Start listening data on port: {}", family.localPort);
  socket = TryOpenUdpSocket(log, family.localPort);
}

void MavlinkTelemetrySource::Start() {
  if (std::exchange(started, true)) return;
  if (!socket) {
    log.Error("Could not run ReadAndParseUdp because UdpClient is null");
    // Without its port the source is done with: its decay loop ends as soon as it has begun.
    log.Info("Starting heartbeat decay");
    return;
  }
  StartStatistics();
  // This runs on the socket's thread, so it only counts, decodes and posts. A datagram that does
  // not decode is posted too, with an empty message, because Handle still uses its sender. The
  // time is taken here, so that waiting in the mailbox does not shift it.
  socket->StartReceiving(log, [this](ByteView datagram, const Endpoint& sender) {
    CountDatagram();
    arrivals.Post({Mavlink::DecodeFrame(datagram), sender, Clock::UnixMilliseconds()});
  });
  tasks.Start(HeartbeatDecay());
}

void MavlinkTelemetrySource::Dispose() {
  log.Debug("Disposing ...");
  // Makes a later Start return at once instead of setting the closed source going.
  started = true;
  tasks.Cancel();
  if (socket) socket->Close();
  arrivals.Close();
  QueuedTelemetrySource::Dispose();
}

void MavlinkTelemetrySource::Handle(const Arrival& arrival) {
  // Whoever sends the first datagram, readable or not, becomes the peer for all that is sent. The
  // endpoint is set once and not replaced, which also keeps SendHeartbeats from being started
  // twice.
  if (!remoteUdpEndpoint) {
    remoteUdpEndpoint = arrival.sender;
    tasks.Start(SendHeartbeats());
  }
  if (!arrival.message) return;
  switch (phase) {
    case Phase::LookForController:
      return LookForController(*arrival.message);
    case Phase::LookForDrone:
      return LookForDrone(*arrival.message, arrival.sender);
    case Phase::HandleTelemetry:
      return HandleTelemetry(*arrival.message, arrival.timestamp);
  }
}

void MavlinkTelemetrySource::LookForController(const Message& message) {
  if (message.id != MessageId::Heartbeat || !MayBeController(message.sender)) return;
  log.Info("Found controller sysid {} compid {}", message.sender.sysid, message.sender.compid);
  controllerAddress = message.sender;
  controller.Hear();
  ReportController(true);
  log.Info("Controller found");
  phase = Phase::LookForDrone;
}

void MavlinkTelemetrySource::LookForDrone(const Message& message, const Endpoint& sender) {
  if (message.id == MessageId::RequestDataStream && family.logsStreamRequests) {
    using namespace Mavlink::RequestDataStream;
    log.Info("Request data stream: {}, {} {}, {} Hz, {}", Mavlink::DataStreamName(message[kStreamId]),
             message[kTargetSystem], message[kTargetComponent], message[kRate], message[kStartStop]);
  }
  if (message.id != MessageId::Heartbeat) return;
  // Any sender's heartbeat counts for the controller here too, but it is reported only when Hear
  // returns true, whereas HearHeartbeat reports each time.
  if (controller.Hear()) ReportController(true);
  if (message.sender != kMavlinkDrone) return;

  drone.Hear();
  log.Info("Drone found");
  phase = Phase::HandleTelemetry;
  if (family.requestsCameraMessages) RequestCameraMessages();
  // This is the address that the drone's heartbeat came from, which need not be remoteUdpEndpoint,
  // the first peer heard.
  if (family.reportsVideoHost) rtspHostnameFound.SendGuarded(LogFailureTo(log), sender.address.ToString());
}

void MavlinkTelemetrySource::HandleTelemetry(const Message& message, std::uint64_t timestamp) {
  if (message.id == MessageId::Heartbeat) HearHeartbeat(message.sender);
  DataEnvelope envelope;
  if (converter.TryConvertMavlinkToProtobuf(message, timestamp, envelope)) RaiseWithHeld(envelope);
}

// Whoever sends it, a heartbeat tells that the link is up, and so keeps the controller.
void MavlinkTelemetrySource::HearHeartbeat(const Mavlink::Address& sender) {
  controller.Hear();
  ReportController(true);
  if (sender == kMavlinkDrone) {
    if (drone.Hear()) converter.RestartBatteryAverage();
  } else if (sender != controllerAddress && family.warnsOfOtherSystems && sender != kOwnAddress) {
    log.Warning("A mysterious new entity has appeared in the mavlink network: sysid {}, compid {}", sender.sysid,
                sender.compid);
  }
}

void MavlinkTelemetrySource::ReportController(bool connected) const {
  peerConnectionCallback.SendGuarded(LogFailureTo(log), connected);
}

void MavlinkTelemetrySource::RequestCameraMessages() {
  using namespace Mavlink::CommandLong;
  constexpr float kStatusIntervalMicroseconds = 1'000'000;
  log.Info("Subscribing to camera info data stream");
  Send(CommandAbout(kRequestMessage, MessageId::CameraInformation), Mavlink::Version::Two);
  log.Info("Subscribing to camera capture status data stream");
  Send(CommandAbout(kSetMessageInterval, MessageId::CameraCaptureStatus).Set(kParam2, kStatusIntervalMicroseconds),
       Mavlink::Version::Two);
}

void MavlinkTelemetrySource::Send(const Message& message, Mavlink::Version version) {
  try {
    TrySend(message, version);
  } catch (const SocketError& failure) {
    log.Debug("{}", failure.what());
  }
}

void MavlinkTelemetrySource::TrySend(const Message& message, Mavlink::Version version) {
  if (!remoteUdpEndpoint) return;  // nobody has been heard yet
  // Commands and heartbeats draw on one sequence, which wraps from 255 to 0. The frame is encoded
  // before SendTo runs, so a refused send uses up its number too.
  socket->SendTo(*remoteUdpEndpoint, Mavlink::EncodeFrame(message, version, sequence++));
}

// A link that refuses a heartbeat may take the next: the sender goes on, and tells of each outage once.
Task<> MavlinkTelemetrySource::SendHeartbeats() {
  using namespace Mavlink::Heartbeat;
  log.Info("Starting heartbeat");
  Message heartbeat{MessageId::Heartbeat, kOwnAddress};
  heartbeat.Set(kAutopilot, kAutopilotInvalid).Set(kSystemStatus, kStateActive);
  for (bool failing = false;;) {
    try {
      TrySend(heartbeat, Mavlink::Version::One);
      failing = false;
    } catch (const SocketError& failure) {
      // Three refusals in a row give one warning; the next send that succeeds clears the flag, and
      // a later refusal warns again.
      if (!std::exchange(failing, true)) log.Warning("The heartbeat could not be sent: {}", failure.what());
    }
    co_await Delay(1s);
  }
}

Task<> MavlinkTelemetrySource::HeartbeatDecay() {
  log.Info("Starting heartbeat decay");
  const VehicleDescription vehicle{converter.VehicleId(), std::string(family.name), std::string(family.model),
                                   std::string(kStandInSerialCode)};
  for (;;) {
    if (controller.Tick()) ReportController(false);
    // The description goes out with the link's next message, so that a silent link says nothing of the drone.
    if (drone.IsConnected()) Hold(vehicle.ToEnvelope(Clock::UnixMilliseconds()));
    // Ticked after the check above, which therefore sees the state left by the previous pass and
    // the heartbeats since.
    drone.Tick();
    co_await Delay(1s);
  }
}

}  // namespace Corvendale::Links
