#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backend/auth/auth_token.h"
#include "core/async/signal.h"
#include "core/async/task.h"
#include "core/records/record.h"

// How the application sees the device's authorization with the backend. Main thread only.

namespace Corvendale::Backend {

// The service's state in a sentence for the user.
struct AuthServiceStatusMessage {
  ORVANE_NESTED_ENUM(WarningLevel, Low, Medium, High);
  // High asks the authorization panel to show the text when it opens.
  ORVANE_NESTED_ENUM(NotificationImportance, Normal, High);

  std::string MessageText;
  WarningLevel MessageWarningLevel = WarningLevel::Low;
  NotificationImportance UserNotificationImportance = NotificationImportance::Normal;

  ORVANE_RECORD(AuthServiceStatusMessage, MessageText, MessageWarningLevel, UserNotificationImportance);
};

// How an operation ended. It may have failed and still have authorized the device, if the token could not be saved.
struct AuthServiceProcessResult {
  static AuthServiceProcessResult Succeeded() { return {true, ""}; }
  static AuthServiceProcessResult Failed(std::string_view error) { return {false, std::string(error)}; }

  bool Success = false;
  std::string Error;  // for the user; empty on success

  ORVANE_RECORD(AuthServiceProcessResult, Success, Error);
};

struct AuthConstants {
  static constexpr std::string_view PinSessionTimedOutError = "Pin session timed out";
};

// Ends a wait whose session, queue or client was disposed meanwhile.
class OperationCancelled : public std::runtime_error {
 public:
  OperationCancelled() : std::runtime_error("The operation was canceled.") {}
};

using ReportPinCallback = std::function<void(const std::string& pin)>;

// The operations that change the authorization.
class IAuthOperations {
 public:
  virtual ~IAuthOperations() = default;

  virtual Task<AuthServiceProcessResult> AuthorizeWithPin(ReportPinCallback reportPinCallback) = 0;
  virtual Task<AuthServiceProcessResult> AuthorizeWithCredentials(std::string username, std::string password) = 0;
  virtual Task<AuthServiceProcessResult> RefreshCurrentAuthorization(bool allowImmediateDeauthorization) = 0;
  virtual AuthServiceProcessResult Deauthorize() = 0;
  // Only waits.
  virtual Task<> TestTask(int durationMs) = 0;
};

// The exclusive right to run those operations. It passes on at Dispose, when the session goes away, or when it has
// been idle too long. Operations then throw: OperationCancelled if they were running, else std::logic_error.
class IAuthServiceControlSession : public IAuthOperations {
 public:
  virtual bool IsDisposed() const = 0;
  // Holds off the idle time-out until the task ends.
  virtual Task<> KeepAliveWhile(Task<> task) = 0;
  virtual void Dispose() = 0;
};

// The login state. Each signal is raised only on a real change.
class IAuthService {
 public:
  virtual ~IAuthService() = default;

  virtual const std::optional<AuthToken>& CurrentAuthToken() const = 0;
  virtual Signal<const std::optional<AuthToken>&>& CurrentAuthTokenChanged() = 0;
  // True exactly while there is a token.
  virtual bool IsCurrentlyAuthorized() const = 0;
  virtual Signal<const bool&>& IsCurrentlyAuthorizedChanged() = 0;
  virtual const std::optional<AuthServiceStatusMessage>& CurrentStatusMessage() const = 0;
  virtual Signal<const std::optional<AuthServiceStatusMessage>&>& CurrentStatusMessageChanged() = 0;
  // True while a control session exists.
  virtual bool IsBusy() const = 0;
  virtual Signal<const bool&>& IsBusyChanged() = 0;

  virtual bool IsInitialized() const = 0;
  virtual Task<> AwaitInitialization() = 0;
  // False for the local stand-in of a program without a backend: its login with credentials is the local one, which
  // checks nothing, and a PIN means nothing to it.
  virtual bool HasBackend() const { return true; }
  // Waits in line; throws OperationCancelled if the service is disposed.
  virtual Task<std::shared_ptr<IAuthServiceControlSession>> RequestControl() = 0;
  virtual void Dispose() = 0;
};

}  // namespace Corvendale::Backend
