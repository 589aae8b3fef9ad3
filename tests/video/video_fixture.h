/*
 * Puts the video module on a test stage, with either a fake or the real GStreamer behind it. Start
 * registers the services, then builds the scene and runs frames. With the fake, the coordinator
 * gets its interactor from MakeFake, which also leaves a pointer to it in the fixture. A test then
 * reads what the fake recorded and plays GStreamer's part through the callbacks it kept.
 */
#pragma once

#include "core/settings/deployment.h"
#include "core/settings/user_data.h"
#include "links/mavlink/mavlink_source.h"
#include "links/parrot/parrot_source.h"
#include "links/signalling/signal_service.h"
#include "links/tak/tak_source.h"
#include "services/events/status_events.h"
#include "telemetry/telemetry_service.h"
#include "tests/support/log_capture.h"
#include "tests/ui/support/stage_test.h"
#include "video/display/video_stream.h"
#include "video/pipeline/pipeline_coordinator.h"
#include "video/routing/routing_service.h"
#include "video/scene/video_scene.h"

namespace Corvendale::Video {

// Stands in for GStreamer: keeps what it is asked, and lets the test make its calls.
struct FakeInteractor final : GstreamerInteractor {
  void Initialize(DebugLevel, const std::string&, const std::vector<std::string>&) override {}
  void DeInitialize() override {}
  // Makes no callback, so the module hears of progress only when the test reports it through call.
  void LaunchPipeline(const PipelineStrings& strings) override {
    launched.push_back(strings.pipeline);
    running = true;
  }
  void StopPipeline() override { running = false; }
  FrameCounts GetFrameCounts() override { return counts; }
  std::string GetRtpStats() override { return rtpStats; }

  Callbacks call;
  // Grows with every launch and is not cleared by a stop, so its size counts the launches and its
  // last entry is the newest.
  std::vector<std::string> launched;
  bool running = false;
  FrameCounts counts;
  std::string rtpStats;
};

// The video module on the stage, with the real drone links around it.
class VideoFixture : public Testing::StageTest {
 protected:
  enum class Gstreamer { Fake, Real };

  // Settings must be saved before this.
  void Start(Gstreamer kind) {
    services->Add<Links::IPeerDiscovery>(discovery);
    services->Add(std::make_shared<Links::WebRTCSignalService>(*discovery, 50004, 50005));
    services->Add(hub);
    AddSource<Links::TelemetrySourceParrot>(true);
    AddSource<Links::TelemetrySourceNordicDrones>();
    AddSource<Links::TelemetrySourceDroneLab>();
    AddSource<Links::TelemetrySourceDeltaQuad>();
    AddSource<Links::TelemetrySourceXBlade>();
    AddSource<Links::TelemetrySourceHerelink>();
    AddSource<Links::TelemetrySourceTak>();
    services->Add(std::make_shared<VideoRoutingService>());
    // The bound function holds this fixture's address, so the fixture must still exist whenever
    // the coordinator asks for an interactor.
    services->Add(kind == Gstreamer::Real
                      ? std::make_shared<GstreamerPipelineCoordinator>()
                      : std::make_shared<GstreamerPipelineCoordinator>(std::bind_front(&VideoFixture::MakeFake, this)));
    // video stays empty until Build runs this function, which comes after all services are
    // registered.
    scene.Build([this] { video.emplace(BuildVideo(stage)); });
    RunFrames();
  }

  void SetDroneConnected(bool connected) {
    Services::Send(DroneConnectionStateEvent(connected ? ConnectionStates::Connected : ConnectionStates::Disconnected));
  }
  // Needs a VideoStream in the scene, so call it only after Start.
  const Engine::TexturePtr& LiveTexture() { return scene.FindComponent<VideoStream>()->CurrentVideoTexture(); }

  Testing::LogCapture log;
  // Exists before Start, like the hub, so a test can prepare it first.
  std::shared_ptr<Links::PeerDiscoveryDelegate> discovery = std::make_shared<Links::PeerDiscoveryDelegate>();
  std::shared_ptr<Telemetry::TelemetryService> hub = std::make_shared<Telemetry::TelemetryService>();
  // Null until MakeFake has run, and always null with the real GStreamer. It does not own the
  // fake, so it is valid only while the coordinator's side keeps that alive.
  FakeInteractor* gstreamer = nullptr;
  std::optional<VideoScene> video;

 private:
  template <class Source>
  void AddSource(auto... args) {
    // The hub and the services share one instance, so both see the same state of a link.
    const auto source = std::make_shared<Source>(args...);
    hub->AddSource(source);
    services->Add(source);
  }

  std::unique_ptr<GstreamerInteractor> MakeFake(GstreamerInteractor::Callbacks callbacks) {
    auto fake = std::make_unique<FakeInteractor>();
    fake->call = std::move(callbacks);
    // Noted before ownership leaves with the return value. If another fake is requested, this
    // points to the newest.
    gstreamer = fake.get();
    return fake;
  }
};

}  // namespace Corvendale::Video
