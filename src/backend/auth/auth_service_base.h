#pragma once

#include <optional>
#include <string_view>

#include "backend/auth/auth_interfaces.h"
#include "backend/auth/control_queue.h"
#include "core/async/completion.h"
#include "services/event_property.h"

namespace Corvendale::Backend {

// The state, signals and control queue of an authorization service; a derived class supplies the operations, and
// calls Dispose in its destructor.
class AuthServiceBase : public IAuthService, private IAuthOperations {
 public:
  static constexpr Duration kControlSessionTimeout = 5s;

  const std::optional<AuthToken>& CurrentAuthToken() const override { return token.Value(); }
  Signal<const std::optional<AuthToken>&>& CurrentAuthTokenChanged() override { return token.ValueChanged; }
  bool IsCurrentlyAuthorized() const override { return authorized.Value(); }
  Signal<const bool&>& IsCurrentlyAuthorizedChanged() override { return authorized.ValueChanged; }
  const std::optional<AuthServiceStatusMessage>& CurrentStatusMessage() const override { return status.Value(); }
  Signal<const std::optional<AuthServiceStatusMessage>&>& CurrentStatusMessageChanged() override {
    return status.ValueChanged;
  }
  bool IsBusy() const override { return controlQueue.HasActiveControlSession(); }
  Signal<const bool&>& IsBusyChanged() override { return controlQueue.HasActiveControlSessionChanged; }

  bool IsInitialized() const override { return isInitialized; }
  Task<> AwaitInitialization() override;
  Task<std::shared_ptr<IAuthServiceControlSession>> RequestControl() override { return controlQueue.RequestControl(); }
  void Dispose() final;

 protected:
  using Result = AuthServiceProcessResult;

  static constexpr Duration kPinEntryWait = 5s;
  static constexpr std::string_view kAlreadyAuthorizedError =
      "The device is already authorized. Please deauthorize before trying to authorize again.";
  static constexpr std::string_view kWrongCredentialsError =
      "Failed to authorize the device with the specified username and password";
  static constexpr std::string_view kUnexpectedPinError =
      "An unexpected error occurred while attempting to authorize the device with pin";
  static constexpr std::string_view kNotAuthorizedError =
      "Can't refresh current authorization because the device is not currently authorized";

  AuthServiceBase(Logger logger, Duration controlSessionTimeout);

  void SetCurrentAuthToken(std::optional<AuthToken> value) { token.Set(std::move(value)); }
  // While a session is active the message is held back, so that the user sees only how its work ended.
  void UpdateStatusMessage(AuthServiceStatusMessage message);
  void ShowInitializing();
  void SetInitializedDone();

  const Logger logger;
  // Cancelled at Dispose.
  TaskScope tasks;

 private:
  virtual void OnDisposed() {}
  AuthServiceStatusMessage DefaultStatusMessage() const;

  EventProperty<std::optional<AuthToken>> token;
  EventProperty<bool> authorized;
  EventProperty<std::optional<AuthServiceStatusMessage>> status;
  std::optional<AuthServiceStatusMessage> pendingStatusMessage;
  bool isInitialized = false;
  bool isDisposed = false;
  Completion<> initialization;
  AuthServiceControlQueue controlQueue;
  Subscriptions ownHandlers;
};

}  // namespace Corvendale::Backend
