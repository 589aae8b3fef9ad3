/*
 * Turns peer discovery and service events into input for one video state machine, and signals
 * peers to start or stop sending. Most callbacks queue an input action, and some pass data
 * straight to the controller; Update then lets the state machine take one step per frame. Both
 * components keep their subscriptions in a Listeners object, which they dispose of when destroyed.
 */
#include "video/feed/feed_coordinator.h"

#include "engine/scene/scene.h"
#include "links/signalling/signal_service.h"
#include "proto/webrtc.pb.h"
#include "services/events/calibration_events.h"
#include "ui/calibration/world_root.h"
#include "video/feed/feed_controller.h"

namespace Corvendale::Video {

namespace {

const Logger kLog("GstreamerVideoFeedCoordinator");
const Logger kSignalerLog("UdpSignaler");

void SendSignal(bool start) {
  Wire::Signal signal;
  if (start) {
    signal.mutable_start()->set_preferred_codec(Wire::Start::H264);
  } else {
    // Protobuf marks a submessage as present once its mutable accessor is called, so a stop
    // message without fields still goes out.
    signal.mutable_stop();
  }
  try {
    Services::Get<Links::WebRTCSignalService>().SendAsync(signal);
  } catch (const SocketError&) {
    kSignalerLog.Error(std::current_exception(), "Could not send the signal");
  }
}

}  // namespace

struct GstreamerVideoFeedCoordinator::Feed {
  explicit Feed(Engine::Object* worldRoot) : controller(inputActions, worldRoot) {}

  // The members below are built from this queue, and stateMachine from the controller too, so the
  // order of declaration matters.
  InputActions inputActions;
  EventInterpreter interpreter{inputActions};
  FeedController controller;
  StateMachine stateMachine{inputActions, controller};
};

// Defined here, where Feed is complete, because unique_ptr needs the full type to destroy it.
GstreamerVideoFeedCoordinator::GstreamerVideoFeedCoordinator() = default;
GstreamerVideoFeedCoordinator::~GstreamerVideoFeedCoordinator() = default;

void GstreamerVideoFeedCoordinator::OnCreated() {
  Engine::Object* worldRoot = Engine::Scene::Current().Find(Ui::kWorldRootName);
  if (worldRoot == nullptr) kLog.Error("Couldn't find World Root gameobject");
  feed = std::make_unique<Feed>(worldRoot);

  auto& discovery = Services::Get<Links::IPeerDiscovery>();
  listeners += discovery.OnPeerFound.Subscribe([this](const PeerInfo& peer) {
    // The action waits in the queue until Update, by which time the two calls below have recorded
    // the peer's type and details.
    feed->inputActions.push_back(InputAction::PeerFound);
    feed->stateMachine.UpdatePeerType(peer.type);
    feed->controller.UpdatePeerInfo(peer);
  });
  listeners += discovery.OnPeerLost.Subscribe(
      [this](const std::string&) { feed->inputActions.push_back(InputAction::PeerLost); });
  listeners.OnEvent<DemoModeControlEvent>(
      [this](const DemoModeControlEvent& event) { feed->interpreter.NewDemoControlEvent(event); });
  listeners.OnEvent<DroneConnectionStateEvent>(
      [this](const DroneConnectionStateEvent& event) { feed->interpreter.NewDroneConnectionStateEvent(event); });
  listeners.OnEvent<OriginLocationEvent>(
      [this](const OriginLocationEvent& event) { feed->controller.NewWorldOrigin(event.Origin); });
}

void GstreamerVideoFeedCoordinator::Update() {
  if (feed) feed->stateMachine.ExecuteState();
}

void GstreamerVideoFeedCoordinator::OnDestroyed() {
  // The callbacks use feed without checking it, so they are unsubscribed before it goes.
  listeners.Dispose();
  feed.reset();
}

void UdpSignaler::OnCreated() {
  kSignalerLog.Info("Started ...");
  listeners += Services::Get<Links::WebRTCSignalService>().OnSignal.Subscribe(
      [](const Wire::Signal&) { kSignalerLog.Warning("Invalid WebRTC signal encountered!"); });
  auto& discovery = Services::Get<Links::IPeerDiscovery>();
  listeners += discovery.OnPeerFound.Subscribe([](const PeerInfo& peer) {
    kSignalerLog.Info("Peer {} connected, starting video ...", peer.hostname);
    SendSignal(true);
  });
  listeners += discovery.OnPeerLost.Subscribe([](const std::string& hostname) {
    kSignalerLog.Info("Lost peer {}, stopping video ...", hostname);
    SendSignal(false);
  });
}

}  // namespace Corvendale::Video
