#include "backend/auth/auth_service.h"

namespace Corvendale::Backend {

namespace {

constexpr std::string_view kLoginNotSavedError =
    "Authorized the device for this session, but couldn't save the authorization persistently on the device.";

}  // namespace

AuthService::AuthService(Settings given)
    : AuthServiceBase(Logger("AuthService"), given.controlSessionTimeout),
      settings(std::move(given)),
      tokenFile(settings.storePath / kTokenFileName),
      api(settings.scheme, settings.host, settings.port) {
  logger.Info("Auth service for uri: {}://{}:{}, persisting to: {}", settings.scheme, settings.host, settings.port,
              settings.storePath.string());
  tasks.Start(Initialize());
}

Task<> AuthService::Initialize() {
  logger.Info("Initializing...");
  ShowInitializing();
  const auto session = co_await RequestControl();
  tasks.Start(AutoRefreshRoutine());
  try {
    co_await session->KeepAliveWhile(RestoreToken());
  } catch (const std::exception&) {
    logger.Error("Caught exception while initializing");
  }
  if (IsCurrentlyAuthorized() && settings.requireRefreshAttemptInInitialization) {
    logger.Debug("Initialization waits for the first refresh attempt");
  } else {
    SetInitializedDone();
  }
}

Task<> AuthService::RestoreToken() {
  try {
    auto reading = FileTools::Read(settings.crypto, tokenFile);
    const std::optional<std::string> stored = co_await reading;
    if (stored) SetCurrentAuthToken(FromStoredForm(*stored));
  } catch (const std::exception&) {
    logger.Error("Caught exception while trying to read auth token from file");
  }
  if (IsCurrentlyAuthorized()) {
    logger.Debug("Successfully read auth token from file");
  } else {
    logger.Debug("Did not find any auth token");
    DeleteTokenFile();
  }
}

Task<AuthServiceProcessResult> AuthService::AuthorizeWithCredentials(std::string username, std::string password) {
  logger.Debug("Authorizing device with credentials...");
  if (IsCurrentlyAuthorized()) {
    logger.Error("Tried to authorize with credentials, but device is already authorized.");
    co_return Result::Failed(kAlreadyAuthorizedError);
  }
  try {
    const AuthToken token = co_await api.UsernameLogin(username, password);
    co_return co_await FinishLogin(token, "credentials");
  } catch (const UnauthorizedAccess&) {
    logger.Write(LogLevel::Debug, kWrongCredentialsError);
    co_return Result::Failed(kWrongCredentialsError);
  } catch (const std::exception&) {
    logger.Write(LogLevel::Debug, "Caught exception while trying to authorize the device with credentials",
                 std::current_exception());
  }
  co_return Result::Failed("An unexpected error occurred while attempting to authorize the device with credentials");
}

Task<AuthServiceProcessResult> AuthService::AuthorizeWithPin(ReportPinCallback reportPinCallback) {
  logger.Debug("Authorizing device with pin session...");
  if (IsCurrentlyAuthorized()) {
    logger.Error("Tried to authorize with pin session, but device is already authorized.");
    co_return Result::Failed(kAlreadyAuthorizedError);
  }
  PinSession session;
  try {
    logger.Debug("Creating pin session...");
    session = co_await api.CreatePinSession();
    logger.Debug("Successfully created pin session");
  } catch (const std::exception&) {
    logger.Write(LogLevel::Debug, "Caught exception while trying to create pin session", std::current_exception());
    co_return Result::Failed("Failed to create pin session");
  }
  try {
    if (reportPinCallback) reportPinCallback(session.Pin);
    const std::optional<AuthToken> token = co_await AwaitPinApproval(session);
    if (token) co_return co_await FinishLogin(*token, "pin");
    logger.Debug("Pin session timed out");
    co_return Result::Failed(AuthConstants::PinSessionTimedOutError);
  } catch (const std::exception&) {
    logger.Write(LogLevel::Debug, "Caught exception while trying to authorize the device with pin",
                 std::current_exception());
  }
  co_return Result::Failed(kUnexpectedPinError);
}

Task<std::optional<AuthToken>> AuthService::AwaitPinApproval(PinSession session) {
  while (ExpiryAfter(0s) <= session.ExpiresAt) {
    try {
      co_return co_await api.PinLogin(session);
    } catch (const UnauthorizedAccess&) {
      logger.Trace("The pin is not approved yet");
    }
    co_await Delay(kPinEntryWait);
  }
  co_return std::nullopt;
}

Task<AuthServiceProcessResult> AuthService::FinishLogin(AuthToken token, std::string_view method) {
  const bool saved = co_await Adopt(token);
  if (!saved) {
    logger.Write(LogLevel::Debug, kLoginNotSavedError);
    co_return Result::Failed(kLoginNotSavedError);
  }
  logger.Debug("Successfully authorized device with {}.", method);
  co_return Result::Succeeded();
}

Task<AuthServiceProcessResult> AuthService::RefreshCurrentAuthorization(bool allowImmediateDeauthorization) {
  logger.Debug("Refreshing current authorization...");
  const std::optional<AuthToken>& current = CurrentAuthToken();
  if (!current) {
    logger.Error("A refresh of current authorization was requested but the device is not currently authorized");
    co_return Result::Failed(kNotAuthorizedError);
  }
  try {
    const AuthToken token = co_await api.RefreshTokenLogin(current->RefreshToken);
    const bool saved = co_await Adopt(token);
    if (saved) {
      logger.Debug("Successfully refreshed current authorization");
      co_return Result::Succeeded();
    }
    logger.Debug(
        "Refreshed the current authorization, but couldn't save the authorization persistently on the device.");
    co_return Result::Failed(
        "Refreshed the authorization for this session, but couldn't save the authorization persistently on the "
        "device.");
  } catch (const UnauthorizedAccess&) {
    OnRefreshRejected(allowImmediateDeauthorization);
    co_return Result::Failed("Current authorization was deemed invalid by the server");
  } catch (const std::exception&) {
    logger.Write(LogLevel::Debug, "Caught exception while trying to refresh current authorization",
                 std::current_exception());
  }
  co_return Result::Failed("An unexpected error occurred while trying to refresh current authorization");
}

// Without immediate deauthorization the token stays in force for this run: a pilot is not logged out in flight.
void AuthService::OnRefreshRejected(bool allowImmediateDeauthorization) {
  logger.Debug("Current authorization was deemed invalid by the API.\nAllow immediate deauthorization: {}.",
               ToString(allowImmediateDeauthorization));
  if (allowImmediateDeauthorization) {
    Deauthorize();
  } else {
    logger.Debug("Removing persistent auth files (if existing)");
    DeleteTokenFile();
  }
  UpdateStatusMessage(
      {fmt::format("The current device authorization was deemed invalid by the server. A re-authorization {}!",
                   allowImmediateDeauthorization ? "is required" : "will be required on next application run"),
       AuthServiceStatusMessage::WarningLevel::High, AuthServiceStatusMessage::NotificationImportance::High});
}

AuthServiceProcessResult AuthService::Deauthorize() {
  logger.Debug("Deauthorizing...");
  const bool deleted = DeleteTokenFile();
  SetCurrentAuthToken(std::nullopt);
  if (!deleted) {
    logger.Error("Caught exception while trying to deauthorize");
    return Result::Failed("An unexpected error occurred while trying to deauthorize the device");
  }
  logger.Debug("Successfully deauthorized the device");
  return Result::Succeeded();
}

// A write cannot be taken back once it has begun, so this step belongs to the service and outlasts a cancelled
// operation: the file and the token in force never disagree.
Task<bool> AuthService::Adopt(AuthToken token) {
  const Completion<bool> saved;
  tasks.Start(SaveAndSet(std::move(token), saved));
  co_return co_await saved.Wait();
}

Task<> AuthService::SaveAndSet(AuthToken token, Completion<bool> saved) {
  const int deletionsBefore = tokenFileDeletions;
  bool written = false;
  try {
    auto writing = FileTools::Write(settings.crypto, ToStoredForm(token), tokenFile);
    co_await writing;
    written = true;
  } catch (const std::exception&) {
    logger.Error("Caught exception while trying to write auth token to file");
  }
  const bool loggedOutMeanwhile = tokenFileDeletions != deletionsBefore;
  if (loggedOutMeanwhile) {
    DeleteTokenFile();
  } else {
    hasLoggedInOrRefreshed |= written;
    SetCurrentAuthToken(std::move(token));
  }
  saved.Set(written && !loggedOutMeanwhile);
}

bool AuthService::DeleteTokenFile() {
  ++tokenFileDeletions;
  std::error_code failure;
  std::filesystem::remove(tokenFile, failure);
  if (failure) logger.Error("Caught exception while trying to delete potentially existing auth token file");
  return !failure;
}

}  // namespace Corvendale::Backend
