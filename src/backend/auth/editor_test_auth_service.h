#pragma once

#include <string>

#include "backend/auth/auth_service_base.h"

namespace Corvendale::Backend {

// Authorizes the device locally, for running without a backend and for tests. It contacts nobody and writes no file;
// its tokens are placeholders that no backend accepts.
class EditorTestAuthService final : public AuthServiceBase {
 public:
  struct Settings {
    bool authorizeFromStart = false;
    // Stands in for the backend of a program that has none: HasBackend is false, and logins and refreshes take no
    // time, since nothing is asked of anyone. A login with a user name and password is the local one and succeeds
    // whatever they are.
    bool offline = false;
    // With a backend, the only login that succeeds.
    std::string acceptUsername;
    std::string acceptPassword;
    Duration controlSessionTimeout = kControlSessionTimeout;
  };

  // Initialized on return.
  explicit EditorTestAuthService(Settings settings);
  ~EditorTestAuthService() override { Dispose(); }

  bool HasBackend() const override { return !settings.offline; }

  // Each waits for control and runs its operation; the result is not shown.
  void OnInspectorBtnAuthorizeWithCredentials();
  void OnInspectorBtnDeauthorize();

  // Setting it to the reported PIN approves a PIN login.
  std::string pinEntry;

 private:
  Task<Result> AuthorizeWithPin(ReportPinCallback reportPinCallback) override;
  Task<Result> AuthorizeWithCredentials(std::string username, std::string password) override;
  Task<Result> RefreshCurrentAuthorization(bool allowImmediateDeauthorization) override;
  Result Deauthorize() override;
  Task<> TestTask(int durationMs) override;

  Task<Result> AwaitPinEntry(std::string pin);
  Task<> AuthorizeInSession();
  Task<> DeauthorizeInSession();

  const Settings settings;
};

}  // namespace Corvendale::Backend
