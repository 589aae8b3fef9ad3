/*
 * Drives the device authorization panel with simulated clicks and typing, and judges it by the
 * shown texts, the controls that can be clicked and the state of the service behind it. A test
 * opens the panel first, directly or through a local service that accepts one fixed login, and
 * then acts on the panel, on the service or on both. The last test puts an AuthService in front of
 * a loopback backend and therefore waits in real time; the others advance the fixture's own time.
 */
#include "panels/scene/authorization_panel.h"

#include "backend/auth/auth_service.h"
#include "backend/auth/crypto.h"
#include "backend/auth/editor_test_auth_service.h"
#include "core/settings/data_folder.h"
#include "engine/text/shown_texts.h"
#include "tests/backend/support/loopback_backend.h"
#include "tests/engine/support/user_test.h"
#include "tests/services/support/services_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/tasks.h"
#include "ui/buttons/keyboard_handler.h"

namespace Corvendale::Panels {
namespace {

using namespace Backend;
using Testing::Await;
using Testing::LoopbackBackend;

class AuthorizationPanelTest : public Testing::ServicesTest {
 public:
  // The service and the keyboard are in place before the panel is built, and two frames pass
  // before a test looks at it.
  void Open(const std::shared_ptr<IAuthService>& service) {
    services->Add(service);
    Engine::Instantiate(scene.Root(), "Keyboard", [](Engine::Object& holder) {
      holder.Add<Ui::KeyboardHandler>().nonNativeKeyboard = Engine::Keyboard::Build(holder);
    });
    panel = Engine::Instantiate(user.AddSlot(), "Panel", BuildAuthorizationPanel);
    RunFrames(2);
  }

  // The returned service is the one behind the panel, so a test can inspect it or act on it
  // without going through the buttons.
  std::shared_ptr<EditorTestAuthService> OpenLocal(bool authorized) {
    auto service = std::make_shared<EditorTestAuthService>(EditorTestAuthService::Settings{
        .authorizeFromStart = authorized, .acceptUsername = "me", .acceptPassword = "pw"});
    Open(service);
    return service;
  }

  // The match is a case-sensitive part of a single shown text; words spread over two texts are not
  // found.
  static bool Shows(std::string_view part) {
    return std::ranges::any_of(Engine::ShownTexts(),
                               [part](const std::string& text) { return text.find(part) != std::string::npos; });
  }
  bool ComesToShow(std::string_view part, Duration limit = 5s) {
    return RunUntil([&] { return Shows(part); }, limit);
  }

  Testing::LogCapture log;
  Testing::TestUser user{*this};
  Engine::Ref<Engine::Object> panel;
};

TEST_F(AuthorizationPanelTest, WrongPasswordKeepsTheFieldsAndItsMessageUntilTheRightOne) {
  const auto service = OpenLocal(false);
  EXPECT_FALSE(Shows("Developer"));
  user.Click("Log in with password");
  user.Type("me");
  // The first Enter moves on from the user name to the password, and the second one submits both.
  user.Click("Enter");
  user.Type("p");
  EXPECT_FALSE(user.CanClick("Authorize") || user.CanClick("Back"));
  user.Click("Enter");

  ASSERT_TRUE(ComesToShow("Error(s) occurred: Failed to authorize the device with the specified username"));
  // An error has to outlast these 15 seconds, whereas the success message further down is gone
  // after 11.5.
  RunFor(15s);
  EXPECT_TRUE(Shows("Attempt to authorize the device failed due to error(s)"));

  user.Click("Password");
  // Only "w" is typed: the rejected "p" is still in the field, so the password becomes "pw", and
  // "me" need not be entered again.
  user.Type("w");
  // Authorize cannot be clicked during typing, as checked above, so the keyboard is closed first.
  Ui::KeyboardHandler::Instance()->CloseKeyboard();
  user.Click("Authorize");
  ASSERT_TRUE(ComesToShow("The device was successfully authorized"));
  EXPECT_TRUE(Shows("Account ID: " + ToString(service->CurrentAuthToken()->AccountId)));
  RunFor(9s);
  EXPECT_TRUE(Shows("successfully"));
  RunFor(2500ms);
  EXPECT_FALSE(Shows("successfully"));
  EXPECT_FALSE(log.Contains("[E] "));
}

TEST_F(AuthorizationPanelTest, PinLoginCanBeCancelledAndTimesOut) {
  const auto service = OpenLocal(false);
  user.Click("Log in with PIN");
  EXPECT_TRUE(Shows("Getting a PIN"));
  user.Click("Cancel");
  EXPECT_FALSE(service->IsBusy());

  user.Click("Log in with PIN");
  RunFor(1s);
  EXPECT_FALSE(Shows("Getting a PIN"));
  // MatchesRegex needs a full match, so one shown text must consist of exactly four lowercase
  // letters.
  EXPECT_THAT(Engine::ShownTexts(), testing::Contains(testing::MatchesRegex("[a-z]{4}")));
  EXPECT_TRUE(ComesToShow("The pin authorization session timed out.", 70s));
  EXPECT_TRUE(user.CanClick("Log in with PIN"));
}

TEST_F(AuthorizationPanelTest, DeauthorizingNeedsConfirmationAndAFreeService) {
  const auto service = OpenLocal(true);
  // Holds the service as another operation would, until the reset below lets go of it.
  auto background = Await(service->RequestControl());
  EXPECT_FALSE(user.CanClick("Refresh"));
  EXPECT_TRUE(Shows("busy"));
  user.Click("Deauthorize");
  // The confirming button bears the same label as the one that asked, and it stays blocked while
  // the service is held.
  EXPECT_FALSE(user.CanClick("Deauthorize"));
  background.reset();
  user.Click("Cancel");
  EXPECT_TRUE(service->IsCurrentlyAuthorized());
  EXPECT_FALSE(Shows("busy"));

  user.Click("Deauthorize");
  user.Click("Deauthorize");
  EXPECT_TRUE(ComesToShow("The device was successfully deauthorized"));
  EXPECT_FALSE(service->IsCurrentlyAuthorized());
}

TEST_F(AuthorizationPanelTest, FollowsALoginFromElsewhereAndClosesTheKeyboard) {
  const auto service = OpenLocal(false);
  user.Click("Log in with password");
  service->OnInspectorBtnAuthorizeWithCredentials();

  EXPECT_TRUE(ComesToShow("Account ID: "));
  EXPECT_FALSE(Ui::KeyboardHandler::Instance()->KeyboardIsOpen());
}

TEST_F(AuthorizationPanelTest, DestroyingThePanelEndsItsOperation) {
  const auto service = OpenLocal(false);
  user.Click("Log in with PIN");
  panel->Destroy();
  // The test above has its PIN within one second, so two seconds leave time for a late answer to
  // reach the destroyed panel and log an error.
  RunFor(2s);

  EXPECT_FALSE(service->IsBusy());
  EXPECT_FALSE(log.Contains("[E] "));
}

TEST_F(AuthorizationPanelTest, OpensWithTheNewsThatTheBackendRejectedTheStoredToken) {
  const LoopbackBackend backend;
  backend.Authority().Trust();
  const auto crypto = std::make_shared<DummyCrypto>();
  // The token has to be on disk before the service is created on the same folder.
  Testing::WriteFile(DataFolder() / AuthService::kTokenFileName, ToStoredForm({.RefreshToken = "revoked"}));
  Open(std::make_shared<AuthService>(AuthService::Settings{
      .host = LoopbackBackend::kHost, .port = backend.Port(), .crypto = crypto, .storePath = DataFolder()}));

  ASSERT_TRUE(RunInRealTimeUntil([] { return Shows("will be required on next application run!"); }));
  user.Click("Refresh");
  EXPECT_TRUE(RunInRealTimeUntil([] { return Shows("Current authorization was deemed invalid by the server"); }));
  EXPECT_TRUE(user.CanClick("Log in with PIN"));
}

}  // namespace
}  // namespace Corvendale::Panels
