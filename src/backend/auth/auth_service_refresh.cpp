// The auto-refresh: once at start, a few more times if that settled nothing, then every few hours.

#include "backend/auth/auth_service.h"

namespace Corvendale::Backend {

namespace {

constexpr Duration kFirstAttemptLimit = 10s;
constexpr Duration kWaitBetweenInitialAttempts = 2min;
constexpr int kMaxInitialAttempts = 10;  // after the first
constexpr Duration kLongRunInterval = 3h;

}  // namespace

Task<> AuthService::AutoRefreshRoutine() {
  const Finally exit([this] { logger.Debug("Exiting AutoRefreshRoutine due to service being disposed"); });
  try {
    co_await FirstRefreshAttempt();
    SetInitializedDone();

    for (int tried = 0; !IsInitialRefreshDone(tried); ++tried) {
      logger.Debug("Will wait a bit and then re-attempt initial auto-refresh");
      co_await Delay(kWaitBetweenInitialAttempts);
      if (IsInitialRefreshDone(tried)) break;
      logger.Debug("Re-attempting initial auto-refresh");
      co_await RefreshInOwnSession();
    }

    for (;;) {
      co_await Delay(kLongRunInterval);
      if (!IsCurrentlyAuthorized()) continue;
      logger.Debug("Attempting auto-refresh after a long run time");
      co_await RefreshInOwnSession();
    }
  } catch (const std::exception&) {
    logger.Error("Caught unexpected exception in AutoRefreshRoutine");
  }
}

// Waits in line behind the initialization, and so for the stored token.
Task<> AuthService::FirstRefreshAttempt() {
  const auto session = co_await RequestControl();
  if (!IsCurrentlyAuthorized()) co_return;
  logger.Debug("Attempting initial auto-refresh");
  auto attempt = WithTimeout(AutoRefreshAuthorization(session, !IsInitialized()), kFirstAttemptLimit);
  const auto finished = co_await attempt;
  if (!finished) logger.Debug("Timeout in initial auto-refresh server communication");
}

Task<> AuthService::RefreshInOwnSession() {
  const auto session = co_await RequestControl();
  co_await AutoRefreshAuthorization(session, false);
}

Task<> AuthService::AutoRefreshAuthorization(std::shared_ptr<IAuthServiceControlSession> session,
                                             bool allowImmediateDeauthorization) {
  if (!IsCurrentlyAuthorized()) {
    logger.Debug("Auto-refresh is not relevant because the device is not authorized");
    co_return;
  }
  const Result result = co_await session->RefreshCurrentAuthorization(allowImmediateDeauthorization);
  logger.Debug("Auto-refresh {}", result.Success ? "succeeded" : "was not successful");
}

bool AuthService::IsInitialRefreshDone(int attemptsTried) const {
  std::string reason;
  if (!IsCurrentlyAuthorized()) {
    reason = "the device is not currently authorized";
  } else if (hasLoggedInOrRefreshed) {
    reason = "a login or refresh has succeeded during this run";
  } else if (attemptsTried >= kMaxInitialAttempts) {
    reason = fmt::format("we have now attempted {} times", attemptsTried);
  } else {
    return false;
  }
  logger.Debug("Determining that initial auto-refresh is done because {}", reason);
  return true;
}

}  // namespace Corvendale::Backend
