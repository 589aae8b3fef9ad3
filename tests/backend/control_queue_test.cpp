/*
 * Exercises the queue that hands out control of an auth service one session at a time, using the
 * local service and a stepped clock. A test requests control, runs operations on the session it
 * gets and moves time on with PumpFor, so time limits are reached in stepped time. Ending a
 * session, by Dispose or by letting go of it, passes control to the next request. The fixture
 * gathers busy changes and log text for the tests to check.
 */
#include "backend/auth/control_queue.h"

#include <gmock/gmock.h>

#include "backend/auth/editor_test_auth_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/tasks.h"

namespace Corvendale::Backend {
namespace {

using Testing::Await;
using testing::ElementsAre;
using Testing::PumpFor;
using Testing::Running;
using Session = std::shared_ptr<IAuthServiceControlSession>;

// The queue as a service uses it; the local service's operations take fixed times.
class ControlQueueTest : public testing::Test {
 public:
  SteppedClock clock;
  Testing::LogCapture log;
  std::vector<bool> busyEvents;
  EditorTestAuthService service{{.acceptUsername = "me", .acceptPassword = "Secret"}};
  // Declared last and so destroyed first, while the service and the vector that the handler writes
  // to still exist.
  Subscription busy = service.IsBusyChanged().Subscribe([this](bool isBusy) { busyEvents.push_back(isBusy); });
};

TEST_F(ControlQueueTest, ServesRequestsInOrderAndIsBusyOnceThroughout) {
  Running first(service.RequestControl());
  ASSERT_TRUE(first.IsDone());
  std::optional<Running<Session>> leaving(service.RequestControl());
  std::optional<Running<Session>> leavingLate(service.RequestControl());
  Running second(service.RequestControl());
  Running third(service.RequestControl());

  // One request goes while it waits in the queue, the other just after Dispose has freed control,
  // when it is next in line. Neither may keep second from its turn.
  leaving.reset();
  first.Result()->Dispose();
  leavingLate.reset();
  Session session = second.Result();
  EXPECT_FALSE(third.IsDone());
  session.reset();
  // The discarded result ends the last session too, which the closing false in busyEvents needs.
  third.Result();

  EXPECT_THAT(busyEvents, ElementsAre(true, false));
}

TEST_F(ControlQueueTest, ForgottenSessionTimesOutOnlyWhileIdle) {
  const Session session = Await(service.RequestControl());
  // The idle limit of 5000 ms counts from the end of the 8000 ms task, so the session ends at
  // 13000 ms: it lives at 12900 and is gone at 13100.
  const Running work(session->TestTask(8000));
  PumpFor(clock, 12900ms);
  EXPECT_FALSE(session->IsDisposed());
  PumpFor(clock, 200ms);

  EXPECT_TRUE(session->IsDisposed());
  EXPECT_FALSE(service.IsBusy());
  EXPECT_TRUE(log.Contains("timed out after being idle for more than 5000 milliseconds"));
  EXPECT_THROW(session->Deauthorize(), std::logic_error);
}

TEST_F(ControlQueueTest, DisposingEndsRunningOperationsAndWaitingRequests) {
  const Session session = Await(service.RequestControl());
  Running login(session->AuthorizeWithCredentials("me", "Secret"));
  Running waiting(service.RequestControl());

  service.Dispose();
  PumpFor(clock, 2s);

  EXPECT_THROW(login.Result(), OperationCancelled);
  EXPECT_THROW(waiting.Result(), OperationCancelled);
  EXPECT_FALSE(service.IsCurrentlyAuthorized());
}

TEST_F(ControlQueueTest, HandlerMayDropTheOperationThatNotifiesIt) {
  std::optional<Running<AuthServiceProcessResult>> login(
      Await(service.RequestControl())->AuthorizeWithCredentials("me", "Secret"));
  // The handler destroys the login from inside the notification that this login raises. The
  // service must still finish the step, publish its status and stop being busy.
  const Subscription drop = service.IsCurrentlyAuthorizedChanged().Subscribe([&](bool) { login.reset(); });
  PumpFor(clock, 2s);

  EXPECT_THAT(busyEvents, ElementsAre(true, false));
  EXPECT_EQ(service.CurrentStatusMessage()->MessageText, "The device is authorized");
}

TEST_F(ControlQueueTest, LocalServiceChecksCredentialsAndPinAndHoldsItsStatusBack) {
  Session session = Await(service.RequestControl());
  Running wrongCase(session->AuthorizeWithCredentials("me", "secret"));
  PumpFor(clock, 2s);
  EXPECT_FALSE(wrongCase.Result().Success);

  std::string pin;
  Running login(session->AuthorizeWithPin([&](const std::string& shown) { pin = shown; }));
  PumpFor(clock, 20s);
  EXPECT_THAT(pin, testing::MatchesRegex("[a-z]{4}"));
  EXPECT_FALSE(login.IsDone());
  service.pinEntry = pin;
  PumpFor(clock, 5s);
  EXPECT_TRUE(login.Result().Success);

  // The login has succeeded, but the status text changes only when the session is let go.
  EXPECT_EQ(service.CurrentStatusMessage()->MessageText, "The device is not authorized");
  session.reset();
  EXPECT_EQ(service.CurrentStatusMessage()->MessageText, "The device is authorized");
}

// The program without a backend: its local login checks nothing, so the panel's button does not hang on what the
// stand-in was set to accept.
TEST_F(ControlQueueTest, OfflineTheLocalLoginTakesAnyCredentials) {
  EditorTestAuthService offline{{.authorizeFromStart = true, .offline = true, .acceptUsername = "me"}};
  EXPECT_FALSE(offline.HasBackend());
  EXPECT_TRUE(service.HasBackend());
  const Session session = Await(offline.RequestControl());
  // The service starts out authorized, so only after this can the last check show that the login
  // worked.
  EXPECT_TRUE(session->Deauthorize().Success);
  EXPECT_TRUE(Await(session->AuthorizeWithCredentials("", "")).Success);
  EXPECT_TRUE(offline.IsCurrentlyAuthorized());
}

}  // namespace
}  // namespace Corvendale::Backend
