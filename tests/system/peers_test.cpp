#include <array>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/records/json.h"
#include "links/mavlink/families.h"
#include "tests/links/support/mavlink_drone.h"
#include "tests/links/support/mqtt_broker.h"
#include "tests/support/waiting.h"
#include "tests/support/web/web_server.h"
#include "tests/system/support/backend_fixture.h"
#include "tests/telemetry/support/envelope_sender.h"
#include "tests/video/support/video_peers.h"

namespace Corvendale::Testing {
namespace {

constexpr Duration kQuitLimit = 20s;

// A peer that the program keeps in touch with, which dies in the middle of a stream, stalls, or comes back.
class Peer {
 public:
  virtual ~Peer() = default;
  // Settings and deployment that point the program at it.
  virtual Json Settings() const { return Json::object(); }
  virtual std::map<std::string, std::string> Environment() const { return {}; }
  // Waits until the program has been served by it anew.
  virtual testing::AssertionResult Serves(Program& orvane) = 0;
  // Waits until the program has met it dead or stalled.
  virtual testing::AssertionResult Meets(Program& orvane) = 0;
  // Whether the program gives up on a stalled exchange by itself, so that the peer serves it again once it answers.
  virtual bool OutwaitsStalls() const { return false; }
  virtual void Kill() = 0;
  virtual void Stall(Program& orvane) = 0;
  virtual void Revive(Program& orvane) = 0;
};

// The partner feed's broker, which the program keeps a subscription to. Killed with SIGKILL, stalled with SIGSTOP.
class Broker : public Peer {
 public:
  explicit Broker(ServerCertificate certificate) : certificate(std::move(certificate)) {}
  ~Broker() override {
    if (broker) broker->Process().SendSignal(SIGCONT);
  }

  Json Settings() const override {
    return {{"KestrafeedSetting",
             {{"MqttServerHost", MqttBroker::kHost},
              {"MqttServerPort", MqttBroker::kPort},
              {"MqttServerUsername", MqttBroker::kUser},
              {"MqttServerPassword", MqttBroker::kPassword}}}};
  }

  testing::AssertionResult Serves(Program& orvane) override {
    const int wanted = ++connections;
    if (PumpUntil([&] { return Occurrences(orvane.Log(), "[TelemetrySourceKestrafeed] Connection started") >= wanted; },
                  30s)) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "No connection " << wanted << " to the broker";
  }

  // A stalled broker goes unnoticed until a keep-alive is due; the connection stays open to it.
  testing::AssertionResult Meets(Program& orvane) override {
    if (broker) return testing::AssertionSuccess();
    return orvane.WaitForLog("[TelemetrySourceKestrafeed] Connection lost, reconnecting", 30s);
  }

  void Kill() override {
    broker->Process().SendSignal(SIGKILL);
    broker->Process().WaitForExit();
    broker.reset();
  }
  void Stall(Program& /*orvane*/) override { broker->Process().SendSignal(SIGSTOP); }
  void Revive(Program& /*orvane*/) override { broker.emplace(certificate); }

 private:
  const ServerCertificate certificate;
  std::optional<MqttBroker> broker{std::in_place, certificate};
  int connections = 0;
};

// The traffic service, which the program polls. Killed half-way through an answer, or stalled before it.
class TrafficService : public Peer {
 public:
  explicit TrafficService(const ServerCertificate& certificate) : server(certificate) {
    server.Handle("/v1/uav", [this](const WebRequest&) {
      const std::string answer = CompactJson(Json::array({{{"id", fmt::format("aircraft-{}", generation.load())},
                                                           {"last_update", Clock::UnixMilliseconds() / 1000},
                                                           {"altitude", 150},
                                                           {"course", 180},
                                                           {"latitude", 45.01},
                                                           {"longitude", 0}}}));
      const Mode now = mode;
      ++met[static_cast<int>(now)];
      return WebReply{.body = answer, .stall = now == Mode::Stalled, .cut = now == Mode::Dead};
    });
  }

  Json Settings() const override { return {{"EnableSafeSky", true}}; }
  std::map<std::string, std::string> Environment() const override {
    return {{"ORVANE_TRAFFIC_URL", server.Url("/")}, {"ORVANE_TRAFFIC_KEY", "traffic-key-0d1e"}};
  }

  // The program asks for traffic around a drone once it knows where that is.
  testing::AssertionResult Serves(Program& orvane) override {
    if (generation == 0) {
      relay.Send(drone.Vehicle());
      relay.Send(drone.Telemetry("latitude: 45 longitude: 0 altitude_wgs84: 147 altitude_agl: 20 heading_deg: 10"));
    }
    return orvane.WaitForLog(fmt::format("Id = aircraft-{},", generation.load()), 30s);
  }

  testing::AssertionResult Meets(Program& orvane) override {
    const Mode now = mode;
    if (!PumpUntil([&] { return met[static_cast<int>(now)] > metBefore; }, 30s)) {
      return testing::AssertionFailure() << "No poll";
    }
    if (now == Mode::Dead) return orvane.WaitForLog("[E] [SafeSkyConnector]", 30s);
    return testing::AssertionSuccess();
  }

  // Each request has a time limit.
  bool OutwaitsStalls() const override { return true; }

  void Kill() override { Become(Mode::Dead); }
  void Stall(Program& /*orvane*/) override { Become(Mode::Stalled); }
  void Revive(Program& /*orvane*/) override {
    ++generation;
    mode = Mode::Serving;
  }

 private:
  enum class Mode { Serving, Dead, Stalled };

  void Become(Mode next) {
    metBefore = met[static_cast<int>(next)];
    mode = next;
  }

  std::atomic<Mode> mode = Mode::Serving;
  std::array<std::atomic<int>, 3> met{};  // polls in each mode
  int metBefore = 0;                      // in the present one, before it began
  EnvelopeSender relay;
  EnvelopeBuilder drone;
  std::atomic<int> generation = 0;
  WebServer server;
};

// The backend, to which the program sends the drone's state. Killed with a call open, or stalled in one. Its calls
// carry no deadline, so the program waits on a stalled one until it quits.
class Backend : public Peer {
 public:
  explicit Backend(LoopbackBackend& backend) : backend(backend) {}

  // The program sends the newest state again once it has waited out a failure.
  testing::AssertionResult Serves(Program& /*orvane*/) override {
    const std::size_t before = backend.Count("EntityValuesSend");
    SendPosition();
    if (PumpUntil([&] { return backend.Count("EntityValuesSend") > before; }, 60s)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "No state after " << before << " sent";
  }

  testing::AssertionResult Meets(Program& orvane) override {
    if (killed) return orvane.WaitForLog("[E] [BrumwickTelemetrySender] Failure", 30s);
    if (PumpUntil([&] { return backend.OpenCalls() > 0; }, 30s)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "No call stalls";
  }

  void Kill() override {
    StallTheUpload();
    ASSERT_TRUE(PumpUntil([&] { return backend.OpenCalls() > 0; }, 30s));
    backend.Stop();
    killed = true;
  }
  void Stall(Program& /*orvane*/) override { StallTheUpload(); }
  void Revive(Program& /*orvane*/) override {
    backend.Restore("EntityValuesSend");
    backend.Start();
    killed = false;
  }

 private:
  void StallTheUpload() {
    backend.Stall("EntityValuesSend");
    SendPosition();
  }
  void SendPosition() {
    relay.Send(drone.Values(fmt::format("entity_type: UAV location {{ latitude: {} }}", ++positions)));
  }

  LoopbackBackend& backend;
  EnvelopeSender relay;
  EnvelopeBuilder drone;
  int positions = 0;
  bool killed = false;
};

// A TCP server on 127.0.0.1 that takes every connection and says nothing on it.
class SilentServer {
 public:
  explicit SilentServer(std::uint16_t port) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(socket, 8) != 0) {
      throw std::runtime_error("The silent server could not listen");
    }
    taker = std::jthread([this](const std::stop_token& stop) {
      while (!stop.stop_requested()) {
        pollfd waiting{.fd = socket, .events = POLLIN};
        if (poll(&waiting, 1, 50) <= 0) continue;
        const int connection = accept(socket, nullptr, nullptr);
        const std::scoped_lock lock(mutex);
        if (connection >= 0) connections.push_back(connection);
      }
    });
  }
  ~SilentServer() {
    taker = {};
    for (const int connection : connections) close(connection);
    close(socket);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::size_t Taken() const {
    const std::scoped_lock lock(mutex);
    return connections.size();
  }

 private:
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  mutable std::mutex mutex;
  std::vector<int> connections;  // guarded by mutex
  std::jthread taker;
};

// A DeltaQuad's camera, whose RTSP address its MAVLink link tells. Killed with its clients in mid-stream, or stalled
// as a server that takes the connection and never answers. The program opens the camera's stream once for each start
// of the drone, so the drone's link is lost and comes back before the camera is met again.
class Camera : public Peer {
 public:
  static constexpr std::uint16_t kPort = 8553;

  Camera() { link.Fly({}); }

  Json Settings() const override { return {{"AutoSelectActivity", "Flight"}}; }

  testing::AssertionResult Serves(Program& orvane) override {
    const int wanted = ++streams;
    if (PumpUntil([&] { return Occurrences(orvane.Log(), "Pipeline is outputting frames") >= wanted; }, 60s)) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "No stream " << wanted;
  }

  testing::AssertionResult Meets(Program& orvane) override {
    if (silent) {
      if (PumpUntil([&] { return silent->Taken() > 0; }, 60s)) return testing::AssertionSuccess();
      return testing::AssertionFailure() << "Nobody asked the stalled camera";
    }
    return orvane.WaitForLog("[E] [DeltaQuadLauncher] statcollector", 30s);
  }

  void Kill() override { camera.reset(); }
  void Stall(Program& orvane) override {
    camera.reset();
    silent.emplace(kPort);
    Restart(orvane);
  }
  void Revive(Program& orvane) override {
    camera.emplace(RtspStream{.port = kPort, .path = "/stream1"});
    Restart(orvane);
  }

 private:
  void Restart(Program& orvane) {
    link.FallSilent();
    EXPECT_TRUE(orvane.Run("expect CAUTION! Drone connection lost!"));
    link.Fly({});
  }

  MavlinkDrone link{Links::kDeltaQuad.localPort};
  std::optional<RtspServer> camera{RtspStream{.port = kPort, .path = "/stream1"}};
  std::optional<SilentServer> silent;
  int streams = 0;
};

enum class PeerKind { Broker, TrafficService, Backend, Camera };

// Each peer is killed in the middle of a stream and comes back, then stalls. Meanwhile the program's frames go on, the
// relay's link keeps working, and at the end it quits at once and leaves the settings and the login whole.
class PeerInMidStream : public PilotTest, public testing::WithParamInterface<PeerKind> {
 protected:
  PeerInMidStream() {
    switch (GetParam()) {
      case PeerKind::Broker:
        peer = std::make_unique<Broker>(backend.Authority().Issue());
        break;
      case PeerKind::TrafficService:
        peer = std::make_unique<TrafficService>(backend.Authority().Issue());
        break;
      case PeerKind::Backend:
        peer = std::make_unique<Backend>(backend);
        break;
      case PeerKind::Camera:
        peer = std::make_unique<Camera>();
        break;
    }
    const std::filesystem::path settings = data / "OrvaneSettings.dat";
    Json merged = ParseJson(ReadFile(settings));
    merged.update(peer->Settings());
    WriteFile(settings, CompactJson(merged));
  }

  Launch WithPeer() const {
    Launch launch = Pilot();
    launch.environment.merge(peer->Environment());
    launch.size = "320x180";
    return launch;
  }

  // Frames go on, and a message from the relay reaches the feed.
  testing::AssertionResult KeepsRunning(Program& orvane) {
    const int message = ++relayed;
    relay.Send(drone.Telemetry("system_status_message: 'Relayed {}' system_status_warning_level: WARNING", message));
    if (auto shown = orvane.Run(fmt::format("expect Relayed {}", message)); !shown) return shown;
    orvane.Stats();  // counts from here
    if (auto waited = orvane.Run("wait 0.5"); !waited) return waited;
    if (const double frames = orvane.Stats().at("frames"); frames < 2) {
      return testing::AssertionFailure() << frames << " frames in half a second";
    }
    return testing::AssertionSuccess();
  }

  std::unique_ptr<Peer> peer;
  EnvelopeSender relay;
  EnvelopeBuilder drone;
  int relayed = 0;
};

TEST_P(PeerInMidStream, TheProgramRunsOnRejoinsItAndLosesNothing) {
  Program orvane(WithPeer());
  ASSERT_TRUE(orvane.Run("wait 0"));
  ASSERT_TRUE(peer->Serves(orvane));

  peer->Kill();
  ASSERT_TRUE(peer->Meets(orvane)) << "killed";
  ASSERT_TRUE(KeepsRunning(orvane)) << "killed";
  peer->Revive(orvane);
  ASSERT_TRUE(peer->Serves(orvane)) << "back";

  peer->Stall(orvane);
  ASSERT_TRUE(peer->Meets(orvane)) << "stalled";
  ASSERT_TRUE(KeepsRunning(orvane)) << "stalled";
  if (peer->OutwaitsStalls()) {
    peer->Revive(orvane);
    ASSERT_TRUE(peer->Serves(orvane)) << "after the stall";
    peer->Stall(orvane);
    ASSERT_TRUE(peer->Meets(orvane)) << "stalled again";
  }
  orvane.Process().CloseInput();
  EXPECT_EQ(orvane.Process().WaitForExit(kQuitLimit), 0) << orvane.Process().Errors();
  ExpectWhole("after the quit");
}

constexpr std::array<const char*, 4> kPeerNames{"Broker", "TrafficService", "Backend", "Camera"};

INSTANTIATE_TEST_SUITE_P(Peers, PeerInMidStream,
                         testing::Values(PeerKind::Broker, PeerKind::TrafficService, PeerKind::Backend,
                                         PeerKind::Camera),
                         [](const auto& info) { return kPeerNames.at(static_cast<std::size_t>(info.param)); });

}  // namespace
}  // namespace Corvendale::Testing
