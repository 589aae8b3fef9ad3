#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/default_services.h"
#include "core/async/signal.h"
#include "core/settings/app_config.h"
#include "engine/scene/object.h"

namespace Corvendale::App {

// What Main builds.
struct Composition {
  std::function<void(ServiceBuilder&, const AppConfig&, const UserData&)> addServices = AddDefaultServices;
  // By name. The one called "PlatformSpecificContent_" and this build's platform is placed in the scene.
  std::map<std::string, Engine::Template> templates;
};

// The root component. It sets up logging, builds the services and points the facade at them, and at quit takes all
// that down again. Nothing else creates services.
class Main : public Engine::Component {
 public:
  // Adds Main to the current scene and runs the start-up; call it before any other component exists. If that fails it
  // stops what was started, closes logging and throws.
  static Main& Create(AppConfig config, const Composition& composition = {});

  explicit Main(AppConfig config) : config(std::move(config)) {}

  // Stops the services and the workers, and closes logging, once. The services stay valid until the scene is gone.
  void Dispose();

 private:
  void StartUp(const Composition& composition);
  void LogIntroduction() const;

  AppConfig config;
  std::shared_ptr<ServiceBuilder> services;
  Subscriptions relays;
  bool disposed = false;
};

}  // namespace Corvendale::App
