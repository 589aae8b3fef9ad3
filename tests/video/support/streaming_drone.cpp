#include "tests/video/support/streaming_drone.h"

#include "links/mavlink/families.h"
#include "links/parrot/parrot_source.h"
#include "tests/links/support/discovery_peer.h"
#include "tests/links/support/hex.h"
#include "tests/links/support/mavlink_drone.h"
#include "tests/links/support/repeater.h"
#include "tests/links/support/tak_sender.h"
#include "tests/telemetry/support/envelope_sender.h"
#include "tests/video/support/video_peers.h"

namespace Corvendale::Testing {

template <class Peer, class... Args>
Peer& StreamingDrone::Add(Args&&... args) {
  auto peer = std::make_shared<Peer>(std::forward<Args>(args)...);
  peers.push_back(peer);
  return *peer;
}

template <class Camera, class... Args>
void StreamingDrone::AddCamera(Args... args) {
  makeCamera = [args...] { return std::make_shared<Camera>(args...); };
}

StreamingDrone::StreamingDrone(DroneKind kind, bool cameraOn) {
  const MavlinkDrone::State flight{.latitude = kLocation.Latitude,
                                   .longitude = kLocation.Longitude,
                                   .homeLatitude = kLocation.Latitude,
                                   .homeLongitude = kLocation.Longitude};
  switch (kind) {
    case DroneKind::Mavic2:
      AddCamera<RtpSender>(51101, 100);
      AddRelay("mavic2");
      break;
    case DroneKind::Mavic3:
      AddCamera<RtspServer>(RtspStream{.path = "/streaming/live/1", .user = kUser, .password = kPassword});
      AddRelay("mavic3");
      break;
    case DroneKind::Parrot:
      AddParrot();
      break;
    case DroneKind::NordicDrones:
      AddCamera<RtpSender>(11224, 96);
      Add<MavlinkDrone>(Links::kNordicDrones.localPort).Fly(flight);
      break;
    case DroneKind::DeltaQuad:
      AddCamera<RtspServer>(RtspStream{.port = 8553, .path = "/stream1"});
      Add<MavlinkDrone>(Links::kDeltaQuad.localPort).Fly(flight);
      break;
    case DroneKind::DroneLab:
      AddCamera<RtspServer>(RtspStream{.path = "/proxy"});
      Add<MavlinkDrone>(Links::kDroneLab.localPort).Fly(flight);
      break;
    case DroneKind::Herelink:
      AddCamera<RtspServer>(RtspStream{.path = "/fpv_stream"});
      Add<MavlinkDrone>(Links::kHerelink.localPort).Fly(flight);
      break;
    case DroneKind::Tak:
      AddTak();
      break;
  }
  SetCamera(cameraOn);
}

StreamingDrone::~StreamingDrone() {
  while (!peers.empty()) peers.pop_back();
  camera.reset();
}

void StreamingDrone::SetCamera(bool on) {
  camera.reset();
  if (on) camera = makeCamera();
}

void StreamingDrone::AddRelay(const char* type) {
  const auto& relay = Add<DiscoveryPeer>(type);
  auto& drone = Add<EnvelopeBuilder>();
  auto& sender = Add<EnvelopeSender>();
  // A relay's telemetry follows its discovery, which tells what video to expect.
  Add<std::jthread>(Repeat(200ms, [&drone, &sender, &relay] {
    if (relay.Beacons() < 2) return;
    sender.Send(drone.Vehicle("name: 'Mavic'"));
    sender.Send(drone.Telemetry("latitude: {} longitude: {}", kLocation.Latitude, kLocation.Longitude));
  }));
}

void StreamingDrone::AddParrot() {
  // As the proxy sends a version 3 record: shifted by two bytes and padded to whole words.
  const std::string record = FromHex(
                                 "0000"
                                 "000c8000"
                                 "0f200000"
                                 "06100000"
                                 "0000000b01800000fe0003002d41000000002d41") +
                             std::string(33, '\0') +
                             FromHex(
                                 "4d0000"
                                 "0000");
  AddCamera<RtspServer>(RtspStream{
      .path = "/live",
      .sdpAttributes = "a=X-com-parrot-model:Anafi\r\na=X-com-parrot-model-id:0914\r\na=X-com-parrot-serial:PI04\r\n",
      .extensionId = Links::TelemetrySourceParrot::kMetaV3Proxy,
      .extension = record});
  Add<DiscoveryPeer>("parrot");
}

void StreamingDrone::AddTak() {
  AddCamera<RtspServer>(RtspStream{.path = "/tak",
                                   .klv = Misb0601Packet(FromHex("0d04560b60b5"
                                                                 "0e04113e93e9"
                                                                 "0f020e00"))});
  Add<TakSender>().KeepSending({.xmlDetail = TakDetailWithVideo("rtsp://127.0.0.1:8554/tak")});
}

}  // namespace Corvendale::Testing
