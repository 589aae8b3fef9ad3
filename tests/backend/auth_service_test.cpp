/*
 * Tests the authorization service against a loopback backend on a stepped clock: logins by
 * password and by pin, the stored token file, and when refreshes happen. Restart puts a new
 * service on the same data folder, as a new run of the program would, and Settle pumps until it is
 * idle. Logging in and out goes through a control session requested from the service.
 */
#include "backend/auth/auth_service.h"

#include <gmock/gmock.h>

#include "backend/auth/crypto.h"
#include "core/settings/data_folder.h"
#include "tests/backend/support/loopback_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/tasks.h"

namespace Corvendale::Backend {
namespace {

namespace fs = std::filesystem;
using Testing::Await;
using testing::EndsWith;
using testing::HasSubstr;
using Testing::LoopbackBackend;
using testing::Not;
using Testing::PumpUntil;
using Testing::Running;

class AuthServiceTest : public testing::Test {
 public:
  AuthServiceTest() {
    backend.Authority().Trust();
    Restart();
    Settle();
  }

  // Runs after each test of the fixture, so a password, pin or token that reaches the log fails
  // whichever test caused it.
  void TearDown() override {
    for (const char* secret : {LoopbackBackend::kPassword, LoopbackBackend::kPin, "-secret-", "harbor"}) {
      EXPECT_FALSE(log.Contains(secret)) << secret;
    }
  }

  void Restart(bool requireRefresh = false) {
    // emplace destroys the old service before it builds the new one, so the two never share the
    // token file.
    service.emplace(AuthService::Settings{.host = LoopbackBackend::kHost,
                                          .port = backend.Port(),
                                          .crypto = CreateCrypto(DataFolder()),
                                          .storePath = DataFolder(),
                                          .requireRefreshAttemptInInitialization = requireRefresh});
  }

  void Settle() {
    ASSERT_TRUE(PumpUntil([this] { return service->IsInitialized() && !service->IsBusy(); }));
  }

  void Pass(Duration time) {
    clock.Advance(time);
    // Lets work that has come due start first; otherwise Settle could find the service still idle
    // and return too early.
    Dispatcher::Pump();
    Settle();
  }

  std::shared_ptr<IAuthServiceControlSession> Session() { return Await(service->RequestControl()); }

  AuthServiceProcessResult LogIn(const char* password = LoopbackBackend::kPassword) {
    // The test's hold on the session ends with this statement, while the login goes on.
    auto login = Session()->AuthorizeWithCredentials(LoopbackBackend::kUsername, password);
    return Await(std::move(login));
  }

  void AwaitPinRefusal(int number) {
    ASSERT_TRUE(PumpUntil([&] { return log.Count("not approved yet") == number; }));
  }

  std::string Status() const { return service->CurrentStatusMessage().value().MessageText; }

  SteppedClock clock;
  Testing::LogCapture log;
  LoopbackBackend backend;
  const fs::path tokenFile = DataFolder() / "userdata-2.bin";
  // Declared last and so destroyed first, while the clock, the log and the backend still exist.
  std::optional<AuthService> service;
};

TEST_F(AuthServiceTest, LoginIsKeptEncryptedAcrossRunsUntilDeauthorized) {
  EXPECT_EQ(Status(), "The device is not authorized");
  EXPECT_EQ(LogIn("wrong").Error, "Failed to authorize the device with the specified username and password");
  EXPECT_TRUE(LogIn().Success);
  EXPECT_THAT(LogIn().Error, HasSubstr("already authorized"));
  // The wrong and the right password make two calls; the third login is refused without asking the
  // backend.
  EXPECT_EQ(backend.Count("UserAuth"), 2U);
  const AuthToken token = service->CurrentAuthToken().value();
  EXPECT_EQ(ToString(token.AccountId), "01234567-89ab-cdef-fedc-ba9876543210");
  EXPECT_THAT(Testing::ReadFile(tokenFile), Not(HasSubstr("secret")));

  // With the backend stopped, the token of the next run can only come from the file.
  backend.Stop();
  Restart();
  EXPECT_EQ(Status(), "Authorization service is initializing...");
  Settle();
  EXPECT_TRUE(service->CurrentAuthToken() == token);
  EXPECT_EQ(Status(), "The device is authorized");

  EXPECT_TRUE(Session()->Deauthorize().Success);
  EXPECT_FALSE(fs::exists(tokenFile));
  EXPECT_EQ(Status(), "The device is not authorized");
}

TEST_F(AuthServiceTest, CorruptTokenFileIsRemoved) {
  Testing::WriteFile(tokenFile, std::string(64, 'x'));
  Restart();
  Settle();

  EXPECT_EQ(Status(), "The device is not authorized");
  EXPECT_FALSE(fs::exists(tokenFile));
  EXPECT_EQ(log.Count("[E] "), 1);
}

TEST_F(AuthServiceTest, FileThatCannotBeWrittenOrDeletedIsReported) {
  // Turns the path of the token file into a directory with something in it, which can neither be
  // written as a file nor simply removed.
  Testing::WriteFile(tokenFile / "in-the-way", "");

  EXPECT_THAT(LogIn().Error, HasSubstr("couldn't save the authorization"));
  // The login holds in memory although it was not saved, and deauthorizing below likewise takes
  // effect although the deletion fails.
  EXPECT_TRUE(service->IsCurrentlyAuthorized());
  EXPECT_EQ(Session()->Deauthorize().Error, "An unexpected error occurred while trying to deauthorize the device");
  EXPECT_FALSE(service->IsCurrentlyAuthorized());
}

TEST_F(AuthServiceTest, PinLoginAsksEveryFiveSecondsUntilItIsApproved) {
  std::string shown;
  Running login(Session()->AuthorizeWithPin([&](const std::string& pin) { shown = pin; }));
  // The clock moves only after a refusal is logged, so that the service has asked before the next
  // five seconds pass.
  AwaitPinRefusal(1);
  clock.Advance(5s);
  AwaitPinRefusal(2);
  backend.ApprovePin();
  clock.Advance(5s);

  EXPECT_TRUE(login.Result().Success);
  EXPECT_EQ(shown, LoopbackBackend::kPin);
  // Asked at 0, 5 and 10 s: two refusals, then the approval.
  EXPECT_EQ(backend.Count("PinLoginAuth"), 3U);
}

TEST_F(AuthServiceTest, PinLoginFailures) {
  {
    Running login(Session()->AuthorizeWithPin(nullptr));
    AwaitPinRefusal(1);
    // Outlasts the pin session, which then ends with its own error instead of asking on.
    clock.Advance(61s);
    EXPECT_EQ(login.Result().Error, "Pin session timed out");
  }
  const auto session = Session();
  backend.Play("PinLoginAuth", {{""}});
  EXPECT_THAT(Await(session->AuthorizeWithPin(nullptr)).Error, HasSubstr("An unexpected error occurred"));
  backend.Fail("PinLoginSessionCreate", StatusCode::Unauthenticated);
  EXPECT_EQ(Await(session->AuthorizeWithPin(nullptr)).Error, "Failed to create pin session");
}

TEST_F(AuthServiceTest, RefreshesAtStartAndEveryThreeHours) {
  LogIn();
  Restart();
  Settle();
  // Each refresh gives a new token: the login had the first, and the restart fetched the second.
  EXPECT_EQ(service->CurrentAuthToken()->AccessToken, "access-secret-2");
  Pass(3h - 1s);
  // One second short of three hours, the only refresh is still the one at the start.
  EXPECT_EQ(backend.Count("RefreshTokenAuth"), 1U);
  Pass(1s);
  EXPECT_EQ(service->CurrentAuthToken()->AccessToken, "access-secret-3");
}

TEST_F(AuthServiceTest, StalledFirstRefreshTimesOutAndIsTriedTenMoreTimes) {
  LogIn();
  backend.Stall("RefreshTokenAuth");
  Restart();
  ASSERT_TRUE(PumpUntil([&] { return backend.OpenCalls() == 1; }));
  Pass(10s);
  EXPECT_TRUE(log.Contains("Timeout in initial auto-refresh server communication"));

  backend.Fail("RefreshTokenAuth", StatusCode::Internal);
  for (int i = 0; i < 15; ++i) Pass(2min);

  // The stalled refresh and ten more tries. The 30 minutes that pass leave room for more, but none
  // follow.
  EXPECT_EQ(backend.Count("RefreshTokenAuth"), 11U);
  // A failure other than a rejection costs neither the login nor its file.
  EXPECT_TRUE(service->IsCurrentlyAuthorized());
  EXPECT_TRUE(fs::exists(tokenFile));
}

TEST_F(AuthServiceTest, RejectedRefreshLogsOutAtOnceOnlyDuringInitialization) {
  // True must come first: it ends logged out, so the next LogIn is accepted. After false the
  // service is still authorized and would refuse it.
  for (const bool duringInitialization : {true, false}) {
    LogIn();
    backend.RevokeRefreshTokens();
    Restart(duringInitialization);
    Settle();

    // Without the required refresh the user stays logged in for this run, but the file is gone in
    // both cases, so the next run starts without a login.
    EXPECT_EQ(service->IsCurrentlyAuthorized(), !duringInitialization);
    EXPECT_THAT(Status(), EndsWith(duringInitialization ? "is required!" : "on next application run!"));
    EXPECT_FALSE(fs::exists(tokenFile));
  }
}

TEST_F(AuthServiceTest, DisposingDuringAStalledCallIsNoErrorAndKeepsTheToken) {
  LogIn();
  backend.Stall("RefreshTokenAuth");
  Restart();
  ASSERT_TRUE(PumpUntil([&] { return backend.OpenCalls() == 1; }));

  service->Dispose();

  EXPECT_TRUE(PumpUntil([&] { return backend.OpenCalls() == 0; }));
  EXPECT_FALSE(log.Contains("[E] "));
  // The call was cut off and not rejected, so the token stays for the next run.
  EXPECT_TRUE(fs::exists(tokenFile));
}

}  // namespace
}  // namespace Corvendale::Backend
