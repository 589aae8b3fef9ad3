#include "app/scene/application_scene.h"
#include "core/settings/version.h"
#include "engine/host/host.h"
#include "services/events/application_events.h"
#include "services/services.h"

int main(int argc, char** argv) {
  using namespace Corvendale;
  const Engine::Application orvane = {
      .name = "orvane",
      .version = std::string(Version()),
      .build = [] { App::BuildScene(); },
      .onQuitFromOutside =
          [] { Services::Send(InAppRequestQuitEvent{InAppRequestQuitEvent::QuitReason::UserInitiated}); }};
  return Engine::RunApplication(argc, argv, orvane);
}
