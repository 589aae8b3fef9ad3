/*
 * Builds the HUD in a test scene and looks up its objects by name, type or shown text. The
 * constructor registers the services and places the head, while the HUD itself waits for Start, so
 * a test can send events or add objects in between.
 */
#pragma once

#include <gmock/gmock.h>

#include "engine/text/shown_texts.h"
#include "hud/scene/hud_scene.h"
#include "links/discovery/peer_discovery.h"
#include "services/events/application_events.h"
#include "telemetry/providers/mission_provider.h"
#include "telemetry/telemetry_service.h"
#include "tests/services/support/services_test.h"
#include "video/routing/routing_service.h"

namespace Corvendale::Hud {

// The whole display on a bare stage, with the head at the origin. The test plays everything else through the bus.
class HudTest : public Testing::ServicesTest {
 protected:
  HudTest() : stage(Ui::BuildStage(scene.Root())) {
    services->Add<Links::IPeerDiscovery>(discovery);
    services->Add<Telemetry::IMissionProvider>(missions);
    services->Add(std::make_shared<Video::VideoRoutingService>());
    Engine::Head().SetPosition(Engine::kZero);
  }

  // The state goes out after the build, once the HUD's objects exist to receive it.
  void Start(ApplicationStates state = ApplicationStates::Calibrated) {
    scene.Build([this] { BuildHud(stage); });
    Services::Send(ApplicationStateEvent(state));
    RunFrames(2);
  }

  // Active or not.
  Engine::Object& Find(std::string_view name) {
    Engine::Object* found = scene.Root().Find(name);
    if (found == nullptr) throw std::logic_error(fmt::format("No object is called {}", name));
    return *found;
  }

  // Takes the first match, even if the scene holds several.
  template <class T>
  T& The() {
    return *scene.Root().AllInChildren<T>().at(0);
  }

  // An unknown name throws in Find, so a misspelt one cannot pass as hidden.
  bool IsShown(std::string_view name) { return Find(name).IsActiveInHierarchy(); }

  // Compares whole texts: "8.3" does not match "8.3m".
  static bool Reads(std::string_view text) { return std::ranges::count(Engine::ShownTexts(), text) > 0; }

  // Declared before missions, whose initializer uses it.
  Telemetry::TelemetryService hub;
  const std::shared_ptr<Links::PeerDiscoveryDelegate> discovery = std::make_shared<Links::PeerDiscoveryDelegate>();
  const std::shared_ptr<Telemetry::MissionProvider> missions = std::make_shared<Telemetry::MissionProvider>(hub);
  const Ui::Stage stage;
};

}  // namespace Corvendale::Hud
