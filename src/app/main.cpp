#include "app/lifecycle.h"
#include "app/scene/application_scene.h"
#include "core/settings/version.h"
#include "engine/host/host.h"

int main(int argc, char** argv) {
  using namespace Corvendale;
  const Engine::Application orvane = {.name = "orvane",
                                      .version = std::string(Version()),
                                      .build = [] { App::BuildScene(); },
                                      .onQuitFromOutside = App::RequestQuitFromOutside};
  return Engine::RunApplication(argc, argv, orvane);
}
