#include "app/main_component.h"

#include "app/lifecycle.h"
#include "backend/brumwick_telemetry_sender.h"
#include "core/async/completion.h"
#include "core/logging/engine_log.h"
#include "core/logging/log_manager.h"
#include "core/settings/data_folder.h"
#include "core/settings/platform.h"
#include "core/settings/user_data.h"
#include "core/settings/version.h"
#include "core/tools/files.h"
#include "engine/scene/scene.h"
#include "links/discovery/peer_discovery.h"
#include "services/events/status_events.h"
#include "services/services.h"

namespace Corvendale::App {

namespace {

const Logger kLog("Main");

constexpr std::string_view kQualityLevel = "Standard";  // the renderer's only one

#ifdef NDEBUG
constexpr bool kIsDebugBuild = false;
#else
constexpr bool kIsDebugBuild = true;
#endif

// As one of the scene's systems, it frees the services after the last component.
struct ServiceLifetime {
  ~ServiceLifetime() { Services::Reset(); }
};

// Writing the settings straight back creates a missing file. The log switches change in memory only. A run killed in a
// save of the settings, the token or its key has left a temporary file, which goes first.
UserData LoadSettingsAndSetUpLogging() {
  for (const std::filesystem::path& leftover : RemoveLeftoverTemporaries(DataFolder())) {
    EngineLog::Info("Removed what an interrupted save left: " + leftover.string());
  }
  UserData userData = UserDataFile::Load();
  UserDataFile::Save(userData);
  userData.LogSetting.SendToEngineLogging = true;
  userData.LogSetting.ReceiveFromEngineLogging = false;
  LogManager::SetUp(userData.LogSetting);
  return userData;
}

Task<> LogQuality() {
  co_await Engine::NextFrame();
  kLog.Info("Current quality level: '{}'", kQualityLevel);
}

void OnAuthServiceStatusMessage(const std::optional<Backend::AuthServiceStatusMessage>& message) {
  if (!message) return;
  Services::Send(StatusMessageEvent(StatusMessageID::AuthService, message->MessageText,
                                    static_cast<int>(message->MessageWarningLevel)));
}

void PlacePlatformContent(const std::map<std::string, Engine::Template>& templates) {
  const auto content = templates.find(fmt::format("PlatformSpecificContent_{}", PlatformTools::CurrentPlatform()));
  if (content != templates.end()) Engine::Instantiate(Engine::Scene::Current().Root(), content->first, content->second);
}

}  // namespace

Main& Main::Create(AppConfig config, const Composition& composition) {
  Engine::Scene& scene = Engine::Scene::Current();
  scene.System<ServiceLifetime>();
  Engine::Object& object = scene.Root().AddChild("Main");
  object.SetSiblingIndex(0);  // destroyed last, so that every other component still finds the services running

  Main& main = object.Add<Main>(std::move(config));
  try {
    scene.Build([&] { main.StartUp(composition); });
  } catch (...) {
    main.Dispose();
    throw;
  }
  return main;
}

void Main::StartUp(const Composition& composition) {
  // Errors, assertions and exceptions say where they come from; warnings and plain lines need not.
  EngineLog::SetStackTraces(true);
  const UserData userData = LoadSettingsAndSetUpLogging();
  LogIntroduction();
  StartRoutine(LogQuality());

  services =
      ServiceBuilder::Build([&](ServiceBuilder& builder) { composition.addServices(builder, config, userData); });
  kLog.Info("Default services created");
  Services::SetProvider([container = services] { return container; });

  if (auto* auth = services->TryGet<Backend::IAuthService>()) {
    relays += auth->CurrentStatusMessageChanged().Subscribe(OnAuthServiceStatusMessage);
    OnAuthServiceStatusMessage(auth->CurrentStatusMessage());
  }
  Owner().Add<ApplicationLifecycleHandler>().Initialize([this] { Dispose(); });
  if (auto* discovery = services->TryGet<Links::IPeerDiscovery>()) discovery->Start();
  PlacePlatformContent(composition.templates);
  if (auto* uplink = services->TryGet<Backend::BrumwickTelemetrySender>()) uplink->Start();
}

void Main::LogIntroduction() const {
  kLog.Info("Application: {} {}", Constants::Appname, Version());
  kLog.Info("Debug mode: {}", ToString(kIsDebugBuild));
  kLog.Info("Creating default services with config:\n {}", config.ToIndentedJson());
  kLog.Info("User data path: {}", UserDataFile::DefaultUserDataFilePath().string());
}

void Main::Dispose() {
  if (std::exchange(disposed, true)) return;
  kLog.Info("Disposing services...");
  relays.Clear();
  if (services) services->Dispose();
  StopWorkers();
  kLog.Info("Closing down logging...");
  LogManager::Dispose();
}

}  // namespace Corvendale::App
