#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "backend/auth/auth_api.h"
#include "backend/auth/auth_service_base.h"
#include "core/tools/encrypted_files.h"

namespace Corvendale::Backend {

// Logs the device in to the backend, keeps the token encrypted in a file across runs, and refreshes it by itself.
// Its log lines never quote a failure's message, which could hold a secret.
class AuthService final : public AuthServiceBase {
 public:
  static constexpr std::string_view kTokenFileName = "userdata-2.bin";

  struct Settings {
    std::string scheme = "https";
    std::string host;
    int port = kBackendPort;
    std::shared_ptr<ICrypto> crypto;
    std::filesystem::path storePath;
    Duration controlSessionTimeout = kControlSessionTimeout;
    // Initialization then lasts until the backend has been asked about a stored token.
    bool requireRefreshAttemptInInitialization = false;
  };

  // Begins to initialize.
  explicit AuthService(Settings settings);
  ~AuthService() override { Dispose(); }

 private:
  Task<Result> AuthorizeWithPin(ReportPinCallback reportPinCallback) override;
  Task<Result> AuthorizeWithCredentials(std::string username, std::string password) override;
  Task<Result> RefreshCurrentAuthorization(bool allowImmediateDeauthorization) override;
  Result Deauthorize() override;
  Task<> TestTask(int durationMs) override { return api.TestTask(durationMs); }
  void OnDisposed() override { api.Dispose(); }

  Task<> Initialize();
  Task<> RestoreToken();
  Task<std::optional<AuthToken>> AwaitPinApproval(PinSession session);
  Task<Result> FinishLogin(AuthToken token, std::string_view method);
  void OnRefreshRejected(bool allowImmediateDeauthorization);
  // Saves the token and puts it in force; false if it could not be saved.
  Task<bool> Adopt(AuthToken token);
  Task<> SaveAndSet(AuthToken token, Completion<bool> saved);
  bool DeleteTokenFile();

  Task<> AutoRefreshRoutine();
  Task<> FirstRefreshAttempt();
  Task<> RefreshInOwnSession();
  Task<> AutoRefreshAuthorization(std::shared_ptr<IAuthServiceControlSession> session,
                                  bool allowImmediateDeauthorization);
  bool IsInitialRefreshDone(int attemptsTried) const;

  const Settings settings;
  const std::filesystem::path tokenFile;
  AuthApi2 api;
  bool hasLoggedInOrRefreshed = false;  // during this run
  int tokenFileDeletions = 0;
};

}  // namespace Corvendale::Backend
