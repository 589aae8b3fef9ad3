#include "backend/auth/editor_test_auth_service.h"

#include <random>

namespace Corvendale::Backend {

namespace {

constexpr Duration kCallTime = 1s;
constexpr Duration kPinCreationTime = 400ms;
constexpr Duration kPinLifetime = 1min;
constexpr Duration kTokenLifetime = 24h;
constexpr std::size_t kPinLength = 4;

AuthToken CreateDummyAuthToken() {
  return {Uuid::Random().ToGuid(), "FixtureBearerValue01", "FixtureRenewalValue02", ExpiryAfter(kTokenLifetime)};
}

std::string RandomPin() {
  std::random_device source;
  std::uniform_int_distribution<int> letters('a', 'z');
  std::string pin;
  while (pin.size() < kPinLength) pin += static_cast<char>(letters(source));
  return pin;
}

}  // namespace

EditorTestAuthService::EditorTestAuthService(Settings settings)
    : AuthServiceBase(Logger("EditorTestAuthService"), settings.controlSessionTimeout), settings(std::move(settings)) {
  logger.Info("Initializing...");
  if (this->settings.authorizeFromStart) SetCurrentAuthToken(CreateDummyAuthToken());
  SetInitializedDone();
}

Task<AuthServiceProcessResult> EditorTestAuthService::AuthorizeWithCredentials(std::string username,
                                                                               std::string password) {
  logger.Debug("Dummy-authorizing device with credentials...");
  if (IsCurrentlyAuthorized()) {
    logger.Error("Tried to dummy-authorize with credentials, but device is already authorized.");
    co_return Result::Failed(kAlreadyAuthorizedError);
  }
  if (!settings.offline) co_await Delay(kCallTime);
  if (!settings.offline && (username != settings.acceptUsername || password != settings.acceptPassword)) {
    logger.Debug("Entered username and password do not match 'Accepted Username' and 'Accepted Password'");
    co_return Result::Failed(kWrongCredentialsError);
  }
  SetCurrentAuthToken(CreateDummyAuthToken());
  logger.Debug(
      "Successfully dummy-authorized device with credentials. Note that this is not persistent (not saved to file).");
  co_return Result::Succeeded();
}

Task<AuthServiceProcessResult> EditorTestAuthService::AuthorizeWithPin(ReportPinCallback reportPinCallback) {
  logger.Debug("Dummy-authorizing device with pin session...");
  if (IsCurrentlyAuthorized()) {
    logger.Error("Tried to dummy-authorize with pin session, but device is already authorized.");
    co_return Result::Failed(kAlreadyAuthorizedError);
  }
  co_await Delay(kPinCreationTime);
  try {
    logger.Debug("Creating dummy pin");
    const std::string pin = RandomPin();
    if (reportPinCallback) reportPinCallback(pin);
    co_return co_await AwaitPinEntry(pin);
  } catch (const std::exception&) {
    logger.Debug("Caught exception while trying to dummy-authorize the device with pin");
  }
  co_return Result::Failed(kUnexpectedPinError);
}

Task<AuthServiceProcessResult> EditorTestAuthService::AwaitPinEntry(std::string pin) {
  pinEntry.clear();
  for (const Instant expiry = Clock::Now() + kPinLifetime; Clock::Now() <= expiry;) {
    if (pinEntry == pin) {
      SetCurrentAuthToken(CreateDummyAuthToken());
      logger.Debug(
          "Successfully dummy-authorized device with pin. Note that this is not persistent (not saved to file).");
      co_return Result::Succeeded();
    }
    co_await Delay(kPinEntryWait);
  }
  logger.Debug("Pin session timed out");
  co_return Result::Failed(AuthConstants::PinSessionTimedOutError);
}

Task<AuthServiceProcessResult> EditorTestAuthService::RefreshCurrentAuthorization(
    bool /*allowImmediateDeauthorization*/) {
  logger.Debug("Dummy-refreshing current authorization...");
  if (!IsCurrentlyAuthorized()) {
    logger.Error("A dummy-refresh of current authorization was requested but the device is not currently authorized");
    co_return Result::Failed(kNotAuthorizedError);
  }
  if (!settings.offline) co_await Delay(kCallTime);
  SetCurrentAuthToken(CreateDummyAuthToken());
  logger.Debug("Successfully dummy-refreshed current authorization.");
  co_return Result::Succeeded();
}

AuthServiceProcessResult EditorTestAuthService::Deauthorize() {
  logger.Debug("Dummy-deauthorizing...");
  SetCurrentAuthToken(std::nullopt);
  logger.Debug("Successfully dummy-deauthorized the device");
  return Result::Succeeded();
}

Task<> EditorTestAuthService::TestTask(int durationMs) { co_await Delay(std::chrono::milliseconds(durationMs)); }

void EditorTestAuthService::OnInspectorBtnAuthorizeWithCredentials() { tasks.Start(AuthorizeInSession()); }

void EditorTestAuthService::OnInspectorBtnDeauthorize() { tasks.Start(DeauthorizeInSession()); }

Task<> EditorTestAuthService::AuthorizeInSession() {
  const auto session = co_await RequestControl();
  auto login = session->AuthorizeWithCredentials(settings.acceptUsername, settings.acceptPassword);
  co_await login;
}

Task<> EditorTestAuthService::DeauthorizeInSession() {
  const auto session = co_await RequestControl();
  session->Deauthorize();
}

}  // namespace Corvendale::Backend
