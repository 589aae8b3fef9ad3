// The states that run one operation of the service and report how it ended.

#include "panels/authorization/states.h"

namespace Corvendale::Panels {

namespace {

using Session = Backend::IAuthServiceControlSession;
using Result = Backend::AuthServiceProcessResult;
using ResultType = ResultMessage::ResultType;

// The main text for each way in which an operation can end.
struct Wording {
  const char* succeeded;
  const char* succeededWithErrors;
  const char* failed;
};

constexpr Wording kLoginWording{"The device was successfully authorized",
                                "The device was successfully authorized but error(s) occurred",
                                "Attempt to authorize the device failed due to error(s)"};
constexpr Wording kLogoutWording{"The device was successfully deauthorized",
                                 "The device was deauthorized but error(s) occurred",
                                 "Deauthorization process failed due to error(s)"};

// An error text alone does not mean failure. Success with an empty error gives a success message
// that fades; success with the error "x" gives a warning that stays and shows "x" below the main
// text. Without success it is an error, whatever the text.
ResultMessage Report(const Result& result, const Wording& wording) {
  if (!result.Success) return {ResultType::Error, wording.failed, result.Error};
  if (result.Error.empty()) return {ResultType::Success, wording.succeeded};
  return {ResultType::Warning, wording.succeededWithErrors, result.Error};
}

// Takes control of the service, runs the operation and moves on. Leaving the state cancels all that.
class OperationState : public AuthorizationPanelState {
 protected:
  OperationState(std::string_view name, std::string_view taskName)
      : AuthorizationPanelState(name, Kind::Operation), taskName(taskName) {}

  void InitializeSpecific() override { tasks.Start(Run()); }

 private:
  virtual Task<Result> Operate(Session& session) = 0;
  virtual ResultMessage CreateResultMessage(const Result& result) const { return Report(result, kLoginWording); }
  virtual Pointer MakeFailureState() const { return MakeUnauthorizedBaseState(); }

  Task<> Run() {
    Result result;
    try {
      // The session's handle ends with the try block, so this state has let go of it before the
      // transition.
      const auto session = co_await authService->RequestControl();
      result = co_await Operate(*session);
    } catch (const Backend::OperationCancelled&) {
      // No transition here: once the state has been left, the panel would refuse one and log an
      // error.
      co_return;
    } catch (const std::exception& failure) {
      kAuthorizationLog.Error("{} caught unexpected exception while running {} task: {}", Name(), taskName,
                              failure.what());
      // Turned into a failed result, so that the user sees the error and the state still ends.
      result = Result::Failed(fmt::format("An unexpected error occurred: {}", failure.what()));
    }
    // The device's status decides where to go, not the result. After a failed refresh of a login
    // that still holds, the account is shown with the error. After a successful logout, the way
    // leads through MakeFailureState, although nothing failed.
    TransitionToState(authService->IsCurrentlyAuthorized() ? MakeAuthorizedBaseState() : MakeFailureState(),
                      CreateResultMessage(result));
  }

  // Appears only in the log. It is a view, so the text passed in must outlive the state, as a
  // literal does.
  const std::string_view taskName;
};

// An operation with a Cancel button.
class CancellableState : public OperationState {
 protected:
  using OperationState::OperationState;

  void InitializeSpecific() override {
    // Linked before the base class starts the operation. The button needs no cancel call, since
    // leaving the state does that.
    Link(View().CancelBtnCtrl, [this] { return MakeBaseState(); });
    OperationState::InitializeSpecific();
  }

 private:
  // Narrows the return type, so that the Cancel button can be reached here. The view of each
  // cancellable state must therefore derive from CancellableView.
  CancellableView& View() const override = 0;
};

// Logs in with a user name and password.
class AuthorizeWithCredsState final : public CancellableState {
 public:
  AuthorizeWithCredsState(std::string username, std::string password)
      : CancellableState("AuthorizeWithCredsState", "AuthorizeWithUserCreds"),
        username(std::move(username)),
        password(std::move(password)) {}

 private:
  AuthorizeWithCredsView& View() const override { return *Views().authorizeWithCredsView; }
  Task<Result> Operate(Session& session) override { return session.AuthorizeWithCredentials(username, password); }
  // The input state finds the user name and password still in their fields.
  Pointer MakeFailureState() const override { return MakeAuthorizeWithCredsInputState(false); }

  const std::string username;
  const std::string password;
};

// Shows a PIN until it is approved on another device.
class AuthorizeWithPinState final : public CancellableState {
 public:
  AuthorizeWithPinState() : CancellableState("AuthorizeWithPinState", "AuthorizeWithPinSession") {}

 private:
  AuthorizeWithPinView& View() const override { return *Views().authorizeWithPinView; }

  void InitializeSpecific() override {
    // The view outlives the state, so a PIN from an earlier visit is cleared before a new one is
    // requested.
    ShowPin(std::nullopt);
    CancellableState::InitializeSpecific();
  }

  Task<Result> Operate(Session& session) override {
    return session.AuthorizeWithPin([this](const std::string& pin) { ShowPin(pin); });
  }

  ResultMessage CreateResultMessage(const Result& result) const override {
    // Compares the whole result: no success and exactly this error text. A timeout then becomes a
    // warning without error detail, which stays until it is replaced; any other result is worded
    // as a login.
    if (result != Result::Failed(Backend::AuthConstants::PinSessionTimedOutError)) return Report(result, kLoginWording);
    return {ResultType::Warning, "The pin authorization session timed out.\nPlease try again."};
  }

  // Keeps exactly one of the two fields active: the PIN once there is one, the waiting field
  // before.
  void ShowPin(std::optional<std::string_view> pin) const {
    View().PinDisplayField->SetLiteral(pin.value_or(""));
    View().PinDisplayField->Owner().SetActive(pin.has_value());
    View().GettingPinField->Owner().SetActive(!pin);
  }
};

// Renews the login; one that the backend rejects ends at once.
class RefreshAuthorizationState final : public CancellableState {
 public:
  RefreshAuthorizationState() : CancellableState("RefreshAuthorizationState", "RefreshAuthorization") {}

 private:
  RefreshAuthorizationView& View() const override { return *Views().refreshAuthorizationView; }
  Task<Result> Operate(Session& session) override { return session.RefreshCurrentAuthorization(true); }
};

// Logs out.
class DeauthorizeState final : public OperationState {
 public:
  DeauthorizeState() : OperationState("DeauthorizeState", "Deauthorize") {}

 private:
  DeauthorizeView& View() const override { return *Views().deauthorizeView; }
  // Deauthorize returns its result directly; co_return wraps it in the task that Run awaits.
  Task<Result> Operate(Session& session) override { co_return session.Deauthorize(); }
  // The default would word this as a login.
  ResultMessage CreateResultMessage(const Result& result) const override { return Report(result, kLogoutWording); }
};

}  // namespace

std::shared_ptr<AuthorizationPanelState> MakeAuthorizeWithCredsState(std::string username, std::string password) {
  return std::make_shared<AuthorizeWithCredsState>(std::move(username), std::move(password));
}

std::shared_ptr<AuthorizationPanelState> MakeAuthorizeWithPinState() {
  return std::make_shared<AuthorizeWithPinState>();
}

std::shared_ptr<AuthorizationPanelState> MakeRefreshAuthorizationState() {
  return std::make_shared<RefreshAuthorizationState>();
}

std::shared_ptr<AuthorizationPanelState> MakeDeauthorizeState() { return std::make_shared<DeauthorizeState>(); }

}  // namespace Corvendale::Panels
