/*
 * Follows the application from Main::Create through quit requests to the shutdown of its scene,
 * and checks what it logs, which services it disposes and when. Most of the evidence is the order
 * of log lines, taken from the live capture or from the log files, and the disposal count of a
 * Probe that is registered as a service. The fixture shares ownership of that Probe, so its count
 * can still be read after the services are gone. The last tests need a bare scene or a lone
 * lifecycle handler instead.
 */
#include <filesystem>
#include <map>
#include <stdexcept>

#include "app/lifecycle.h"
#include "app/main_component.h"
#include "app/scene/application_scene.h"
#include "core/logging/engine_log.h"
#include "core/logging/log_manager.h"
#include "core/logging/log_tap.h"
#include "core/settings/user_data.h"
#include "services/events/application_events.h"
#include "tests/engine/support/scene_test.h"
#include "tests/services/support/services_test.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace Corvendale::App {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using QuitReason = InAppRequestQuitEvent::QuitReason;

// Each search starts where the previous part was found, not behind it, so parts that overlap pass
// and the same part listed twice matches one occurrence: "ab" then "b" both fit in the text "ab".
// An empty list succeeds.
testing::AssertionResult HasInOrder(std::string_view text, std::initializer_list<std::string_view> parts) {
  std::size_t place = 0;
  for (const std::string_view part : parts) {
    place = text.find(part, place);
    if (place == text.npos) return testing::AssertionFailure() << "Missing or too early: " << part << "\n" << text;
  }
  return testing::AssertionSuccess();
}

// A service that says when it is disposed.
struct Probe {
  int disposals = 0;
  void Dispose() { ++disposals; }
};

// Reports, when it is destroyed, whether the Probe was still running.
struct LateUser : Engine::Component {
  explicit LateUser(int& disposalsSeen) : disposalsSeen(disposalsSeen) {}
  void OnDestroyed() override { disposalsSeen = Services::Get<Probe>().disposals; }
  // Refers to a variable of the test, which must outlive the component, as it is written during
  // the scene's shutdown.
  int& disposalsSeen;
};

class MainTest : public Testing::SceneTest {
 protected:
  // The lambda captures the fixture, so the composition must not be used after the test ends. An
  // event bus goes in beside the probe for the tests that send quit requests.
  Composition WithProbe() {
    return {.addServices = [this](ServiceBuilder& builder, const AppConfig&, const UserData&) {
      builder.Add(std::make_shared<EventBusService>());
      builder.Add(probe);
    }};
  }

  // Joins the files in whatever order the directory yields them, so checks on order or on the
  // ending are meaningful only while the folder holds a single log. A folder that does not exist
  // makes the iterator throw.
  static std::string LogFileText() {
    std::string text;
    for (const auto& file : std::filesystem::directory_iterator(LogManager::DefaultLogFolder())) {
      text += Testing::ReadFile(file);
    }
    return text;
  }

  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
  Testing::LogCapture log;
};

TEST_F(MainTest, AFirstRunLeavesTheSettingsFileAndALogOfStartAndQuit) {
  BuildScene();
  RunFrames(2);
  Services::Send(InAppRequestQuitEvent(QuitReason::UserInitiated));
  scene.Shutdown();

  // Read only after the shutdown, because the closing lines checked below are written during it.
  const std::string text = LogFileText();
  EXPECT_TRUE(
      HasInOrder(text, {"[Main] Application: Orvane 1.", "Debug mode: ", "Creating default services with config:\n {",
                        "User data path: ", "Default services created", "Initializing...", "Current quality level: '",
                        "Initiating quit sequence", "Finalizing quit sequence", "Disposing services..."}));
  EXPECT_THAT(text, EndsWith("Closing down logging...\n"));
  EXPECT_FALSE(log.Contains("[E]")) << log.Text();
  EXPECT_THAT(Testing::ReadFile(UserDataFile::DefaultUserDataFilePath()), HasSubstr("\"SendToEngineLogging\": false"));
}

// Consumers see each envelope in the order of their creation, and none may outlast what it sends through.
TEST_F(MainTest, CreatesAndDisposesTheServicesInOrder) {
  Main::Create({});
  EXPECT_TRUE(HasInOrder(
      log.Text(), {"[UdpBroadcastPeerDiscoveryService] Configure", "[TelemetrySourceUdp] Start listening",
                   "[WebRTCSignalService] Listen port: 50004, send port: 50005", "[TelemetrySourceNordicDrones] Start",
                   "[TelemetrySourceHerelink] Start", "[TelemetryListener] Creating", "[TelemetryListener2] Creating",
                   "[AlarmsProvider] Start", "[MissionProvider] Creating", "[VideoRoutingService] Creating",
                   "[AudioService] Creating", "[BrumwickTelemetrySender] Start ...", "Default services created"}));
  // From here on the capture holds only what the shutdown logs.
  log.Clear();

  scene.Shutdown();

  // Nearly the reverse of the creation, but not quite: TelemetrySourceUdp goes before
  // WebRTCSignalService, although its line came first at the start too.
  EXPECT_TRUE(HasInOrder(log.Text(), {"[BrumwickTelemetrySender] Disposing", "[AudioService] Disposing",
                                      "[TelemetrySourceHerelink] Disposing", "[TelemetrySourceNordicDrones] Disposing",
                                      "[TelemetrySourceUdp] Disposing", "[WebRTCSignalService] Disposing",
                                      "[UdpBroadcastPeerDiscoveryService] Disposing", "AuthService] Disposing"}));
}

TEST_F(MainTest, GivesErrorsOnTheEngineLogTheirStackTraceAndWarningsNone) {
  std::map<std::string, std::string> traces;  // of the texts
  const LogTap<EngineLogMessage> tap(
      [&](const EngineLogMessage& message) { traces[std::string(message.text)] = message.stackTrace; });
  Main::Create({}, WithProbe());
  EngineLog::Error("Broken");
  EngineLog::Warning("Odd");
  // The switch belongs to the class and not to an object, so it is turned off again here for
  // whatever runs next in the process.
  EngineLog::SetStackTraces(false);

  EXPECT_THAT(traces["Broken"], testing::StartsWith("at "));
  // Needed before the next check, since operator[] would add an empty entry for a warning that
  // never arrived, and the comparison with "" would then pass.
  EXPECT_TRUE(traces.contains("Odd"));
  EXPECT_EQ(traces["Odd"], "");
}

TEST_F(MainTest, HandsOutCopiesOfItsConfiguration) {
  Main::Create({.numOfSatellites = 7});
  AppConfig copy = Services::Get<AppConfig>();
  copy.numOfSatellites = 8;
  EXPECT_EQ(Services::Get<AppConfig>().numOfSatellites, 7);
}

TEST_F(MainTest, QuitsOnceHoweverOftenItIsAsked) {
  Main::Create({}, WithProbe());
  EXPECT_FALSE(scene.IsQuitRequested());
  Services::Send(InAppRequestQuitEvent(QuitReason::EulaRejected));
  Services::Send(InAppRequestQuitEvent(QuitReason::UserInitiated));

  EXPECT_TRUE(scene.IsQuitRequested());
  EXPECT_EQ(log.Count("[I] [ApplicationLifecycleHandler] Received quit request"), 2);
  EXPECT_TRUE(log.Contains("with reason: EulaRejected. Initializing quit sequence."));
  EXPECT_EQ(log.Count("[I] [ApplicationLifecycleHandler] Initiating quit sequence"), 1);
  // A quit request by itself disposes nothing; that waits for the scene to shut down.
  EXPECT_EQ(probe->disposals, 0);
}

TEST_F(MainTest, DisposesTheServicesAfterEveryOtherComponentEvenWithoutAQuitRequest) {
  Main::Create({}, WithProbe());
  // Starting at -1 tells a component that was never destroyed from one that saw no disposals.
  int seenOnHead = -1;
  int seenElsewhere = -1;
  scene.Head().Add<LateUser>(seenOnHead);
  AddObject().Add<LateUser>(seenElsewhere);
  RunFrames();
  scene.Shutdown();

  // Both components still found the probe undisposed when they were destroyed, and it was disposed
  // once after them.
  EXPECT_THAT((std::array{seenOnHead, seenElsewhere, probe->disposals}), ElementsAre(0, 0, 1));
  // No quit was requested before the shutdown, which the handler logs as an error while still
  // disposing the services.
  EXPECT_TRUE(log.Contains("[E] [ApplicationLifecycleHandler] FinalizeQuitSequence() called unexpectedly."));
}

TEST_F(MainTest, AFailedBuildStopsWhatWasMadeAndClosesLogging) {
  const Composition failing{.addServices = [this](ServiceBuilder& builder, const AppConfig&, const UserData&) {
    // Added before the throw, so there is already a service to dispose when the build fails.
    builder.Add(probe);
    throw std::runtime_error("no socket");
  }};
  EXPECT_THROW(Main::Create({}, failing), std::runtime_error);

  EXPECT_EQ(probe->disposals, 1);
  EXPECT_THAT(LogFileText(), HasSubstr("Service creation failed!"));
  EXPECT_THAT(LogFileText(), EndsWith("Closing down logging...\n"));
}

TEST_F(MainTest, PlacesOnlyThisPlatformsContent) {
  Composition composition = WithProbe();
  composition.templates["PlatformSpecificContent_Linux"] = [](Engine::Object& content) { content.AddChild("Ours"); };
  composition.templates["PlatformSpecificContent_Quest"] = [](Engine::Object& content) { content.AddChild("Theirs"); };
  Main::Create({}, composition);

  ASSERT_NE(scene.Find("Ours"), nullptr);
  // Content is placed under an object that bears the name of its template.
  EXPECT_EQ(scene.Find("Ours")->Parent()->Name(), "PlatformSpecificContent_Linux");
  EXPECT_EQ(scene.Find("Theirs"), nullptr);
}

TEST_F(MainTest, TheHeartbeatComesEveryTenSecondsUntilItIsDestroyed) {
  auto& heartbeat = AddObject().Add<HeartbeatLogger>();
  RunFor(9s);
  EXPECT_EQ(log.Count("Alive"), 0);
  // That makes 21 s in all, with beats due at 10 s and 20 s.
  RunFor(12s);
  EXPECT_EQ(log.Count("[D] [Heartbeat] Alive ..."), 2);
  heartbeat.Destroy();
  // Runs to 33 s, past the beat that would be due at 30 s if the component were still there.
  RunFor(12s);
  EXPECT_EQ(log.Count("Alive"), 2);
}

TEST(MainLifetime, TheServicesAreFreedWithTheScene) {
  std::weak_ptr<Probe> watched;
  {
    Engine::Scene scene;
    Main::Create({}, {.addServices = [&](ServiceBuilder& builder, const AppConfig&, const UserData&) {
                   // The local pointer ends with the lambda, so from then on only the application
                   // keeps the probe alive, and the weak pointer shows when it lets go.
                   const auto probe = std::make_shared<Probe>();
                   watched = probe;
                   builder.Add(std::make_shared<EventBusService>());
                   builder.Add(probe);
                 }});
    scene.Shutdown();
    // Shutting down disposes the services but does not free them; the end of the scene's lifetime
    // does.
    EXPECT_FALSE(watched.expired());
  }
  EXPECT_TRUE(watched.expired());
}

// Should disposing the services fail, the quit is not finished: the failure reaches the engine, and the next
// destruction call tries again.
class LifecycleHandlerTest : public Testing::ServicesTest {};

TEST_F(LifecycleHandlerTest, IsFinalizedOnlyOnceTheServicesAreDisposed) {
  int attempts = 0;
  auto& handler = AddObject().Add<ApplicationLifecycleHandler>();
  handler.Initialize([&] {
    if (++attempts == 1) throw std::runtime_error("stuck service");
  });
  // Finalizing is expected only after a request, so one is sent first.
  Services::Send(InAppRequestQuitEvent(QuitReason::UserInitiated));

  EXPECT_THROW(handler.FinalizeQuitSequence(), std::runtime_error);
  handler.FinalizeQuitSequence();
  // The first call threw and the second succeeded, so this third one must not run the callback
  // again, and the count stays at 2.
  handler.FinalizeQuitSequence();
  EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace Corvendale::App
