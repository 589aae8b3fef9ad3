// The states that wait for the service or for the user.

#include "core/async/dispatcher.h"
#include "panels/authorization/states.h"
#include "ui/buttons/keyboard_handler.h"

namespace Corvendale::Panels {

namespace {

using Backend::AuthServiceStatusMessage;
using Ui::KeyboardHandler;
using ResultType = ResultMessage::ResultType;

// With no default case, a compiler can warn of a level that is missing here. A value outside the
// enum's names becomes None, which shows without an icon and fades like a success.
ResultType ResultTypeOf(AuthServiceStatusMessage::WarningLevel level) {
  switch (level) {
    case AuthServiceStatusMessage::WarningLevel::Low:
      return ResultType::Success;
    case AuthServiceStatusMessage::WarningLevel::Medium:
      return ResultType::Warning;
    case AuthServiceStatusMessage::WarningLevel::High:
      return ResultType::Error;
  }
  return ResultType::None;
}

constexpr const char* kLoginHint =
    "Log in with a PIN that you approve on another device, or with your user name and password.";
constexpr const char* kNoBackendHint =
    "There is no backend: this program runs offline, and the device can only be authorized locally.";
constexpr const char* kNoBackendNote = "There is no backend: the device is authorized locally.";

// Waits until the service knows whether the device is authorized.
class InitialState final : public AuthorizationPanelState {
 public:
  InitialState() : AuthorizationPanelState("InitialState", Kind::Waiting) {}

 private:
  AuthorizationInitialView& View() const override { return *Views().initialView; }
  void InitializeSpecific() override { tasks.Start(WaitForServiceInitializedAndNonBusy()); }

  // Waits for initialization first, then looks at the busy flag again after each Yield, and only
  // then chooses the next state. An exception from the wait is logged and no transition follows,
  // so the panel stays in this state.
  Task<> WaitForServiceInitializedAndNonBusy() {
    try {
      co_await authService->AwaitInitialization();
      while (authService->IsBusy()) co_await Yield();
      TransitionToState(MakeBaseState(), GetInitialResultMessageIfStatusImportant());
    } catch (const std::exception& failure) {
      kAuthorizationLog.Error("{} caught exception: {}", Name(), failure.what());
    }
  }

  // Picks out a status that the user has to see. High importance with warning level Low becomes a
  // success message that fades, with level High an error that stays. With no status, or any other
  // importance, the empty message is returned.
  ResultMessage GetInitialResultMessageIfStatusImportant() const {
    const auto& status = authService->CurrentStatusMessage();
    if (!status || status->UserNotificationImportance != AuthServiceStatusMessage::NotificationImportance::High) {
      return {};
    }
    return {ResultTypeOf(status->MessageWarningLevel), fmt::format("<size=90%>{}</size>", status->MessageText)};
  }
};

// An idle state that holds only while the device is authorized, or only while it is not.
class IdleState : public AuthorizationPanelState {
 protected:
  enum class While { Unauthorized, Authorized };

  IdleState(std::string_view name, While holds) : AuthorizationPanelState(name, Kind::Idle), holds(holds) {}

 private:
  // Follows logins and logouts that happen outside this state. DeauthorizeConfirmState holds while
  // Authorized: on true it stays, on false it gives way to a base state. It is final, so no idle
  // state can lose this rule by overriding it.
  void ReactToServiceIsAuthorizedState(bool isAuthorized) final {
    if (isAuthorized != (holds == While::Authorized)) TransitionToState(MakeBaseState());
  }

  const While holds;
};

// Offers the ways to log in.
class UnauthorizedBaseState final : public IdleState {
 public:
  UnauthorizedBaseState() : IdleState("UnauthorizedBaseState", While::Unauthorized) {}

 private:
  UnauthorizedBaseView& View() const override { return *Views().unauthorizedBaseView; }

  void InitializeSpecific() override {
    const bool hasBackend = authService->HasBackend();
    View().HintField->Set(hasBackend ? kLoginHint : kNoBackendHint);
    View().AuthorizeWithPinBtnCtrl.SetVisibility(hasBackend);
    View().AuthorizeWithCredsBtnCtrl.SetVisibility(hasBackend);
    View().AuthorizeLocallyBtnCtrl.SetVisibility(!hasBackend);
    Link(View().AuthorizeWithPinBtnCtrl, MakeAuthorizeWithPinState);
    // True selects the user name field on entry; the return from a failed login passes false.
    Link(View().AuthorizeWithCredsBtnCtrl, [] { return MakeAuthorizeWithCredsInputState(true); });
    // Without a backend, a login with credentials is the local one, which checks nothing.
    Link(View().AuthorizeLocallyBtnCtrl, [] { return MakeAuthorizeWithCredsState({}, {}); });
    View().AuthorizeWithDevCredsBtnCtrl.Hide();
    // Drops what was typed on an earlier visit. A failed login goes straight back to the input
    // state and not through here, so its fields stay filled.
    Views().authorizeWithCredsInputView->ClearInputFields();
  }

  // The PIN and local buttons start an operation at once, so they wait for the service. The
  // credentials button only opens the input fields, whose own Authorize button does the waiting.
  void ReactToServiceBusyState(bool isBusy) override {
    View().AuthorizeWithPinBtnCtrl.SetSelectability(!isBusy);
    View().AuthorizeWithDevCredsBtnCtrl.SetSelectability(!isBusy);
    View().AuthorizeLocallyBtnCtrl.SetSelectability(!isBusy);
  }
};

// Takes the user name and password. It leaves them in their fields, so that a failed login returns to them.
class AuthorizeWithCredsInputState final : public IdleState {
 public:
  explicit AuthorizeWithCredsInputState(bool autoSelectUsernameField)
      : IdleState("AuthorizeWithCredsInputState", While::Unauthorized),
        autoSelectUsernameField(autoSelectUsernameField) {}

 private:
  AuthorizeWithCredsInputView& View() const override { return *Views().authorizeWithCredsInputView; }
  Ui::IInputFieldControllable& Username() const { return View().UserInputFieldCtrl; }
  Ui::IInputFieldControllable& Password() const { return View().PasswordInputFieldCtrl; }

  void InitializeSpecific() override {
    SubscribeToFields();
    subscriptions += View().AuthorizeBtnCtrl.OnClicked.Subscribe([this] { OnAuthorizeClicked(); });
    Link(View().BackBtnCtrl, MakeUnauthorizedBaseState);
    // Instance can be null; the view then works as if the keyboard were closed.
    if (KeyboardHandler* keyboard = KeyboardHandler::Instance()) {
      subscriptions += keyboard->OnKeyboardIsOpenChanged.Subscribe([this](bool) { UpdateSelectability(); });
    }
    // Comes last, so that events raised by the selection find the handlers in place.
    if (autoSelectUsernameField) Username().Select();
  }

  // The state can be left with the keyboard open, by a submit in the password field or a change of
  // the login, and the keyboard would otherwise stay over the next view.
  void DisposeSpecific() override {
    if (KeyboardHandler* keyboard = KeyboardHandler::Instance()) keyboard->CloseKeyboard();
  }

  // The flag is ignored because UpdateSelectability asks the service itself and weighs the answer
  // with the keyboard and the fields.
  void ReactToServiceBusyState(bool /*isBusy*/) override { UpdateSelectability(); }

  // Leads the user from field to field: submit or forward in the user name goes to the password,
  // backward in the password returns. The opposite directions do nothing here.
  void SubscribeToFields() {
    for (auto* field : {&Username(), &Password()}) {
      subscriptions += field->OnValueChanged.Subscribe([this](const std::string&) { UpdateSelectability(); });
    }
    subscriptions += Username().OnSubmit.Subscribe([this](const std::string&) { Password().Select(); });
    subscriptions += Username().OnNavigate.Subscribe([this](bool forward) {
      if (forward) Password().Select();
    });
    subscriptions += Password().OnNavigate.Subscribe([this](bool forward) {
      if (!forward) Username().Select();
    });
    subscriptions += Password().OnSubmit.Subscribe([this](const std::string&) {
      // A submit does not pass through the button, so it repeats the button's conditions, except
      // for the keyboard, which may be open while typing. If one fails, nothing happens and the
      // input stays.
      if (CredentialsCouldBeValid() && !authService->IsBusy()) Authorize();
    });
  }

  bool CredentialsCouldBeValid() const { return !Username().Value().empty() && !Password().Value().empty(); }

  // The open keyboard lies over the buttons, and a key press must not reach them.
  void UpdateSelectability() const {
    const KeyboardHandler* keyboard = KeyboardHandler::Instance();
    const bool isKeyboardOpen = keyboard != nullptr && keyboard->KeyboardIsOpen();
    View().BackBtnCtrl.SetSelectability(!isKeyboardOpen);
    // With the keyboard closed and the service free, "user" and "x" make this selectable; emptying
    // either field takes that back.
    View().AuthorizeBtnCtrl.SetSelectability(!isKeyboardOpen && !authService->IsBusy() && CredentialsCouldBeValid());
  }

  void OnAuthorizeClicked() const {
    if (CredentialsCouldBeValid()) return Authorize();
    kAuthorizationLog.Error(
        "Authorize button was clicked while user credentials were not potentially valid.\n"
        "This should be able not happen.");
    View().ClearInputFields();
  }

  // The new state takes the strings by value, so it keeps its own copies when the fields are
  // cleared.
  void Authorize() const { TransitionToState(MakeAuthorizeWithCredsState(Username().Value(), Password().Value())); }

  const bool autoSelectUsernameField;
};

// Asks before logging out.
class DeauthorizeConfirmState final : public IdleState {
 public:
  DeauthorizeConfirmState() : IdleState("DeauthorizeConfirmState", While::Authorized) {}

 private:
  DeauthorizeConfirmView& View() const override { return *Views().deauthorizeConfirmView; }

  void InitializeSpecific() override {
    Link(View().DeauthorizeBtnCtrl, MakeDeauthorizeState);
    Link(View().CancelBtnCtrl, MakeAuthorizedBaseState);
  }

  void ReactToServiceBusyState(bool isBusy) override { View().DeauthorizeBtnCtrl.SetSelectability(!isBusy); }
};

// Shows the account.
class AuthorizedBaseState final : public IdleState {
 public:
  AuthorizedBaseState() : IdleState("AuthorizedBaseState", While::Authorized) {}

 private:
  AuthorizedBaseView& View() const override { return *Views().authorizedBaseView; }

  void InitializeSpecific() override {
    Link(View().RefreshAuthorizationBtnCtrl, MakeRefreshAuthorizationState);
    Link(View().DeauthorizeBtnCtrl, [] { return std::make_shared<DeauthorizeConfirmState>(); });
    // Reached after a successful login, so the password does not stay in its field.
    Views().authorizeWithCredsInputView->ClearInputFields();
  }

  // The logout button stays selectable because it only opens the question, whose own button waits
  // for the service.
  void ReactToServiceBusyState(bool isBusy) override { View().RefreshAuthorizationBtnCtrl.SetSelectability(!isBusy); }

  void ReactToServiceAuthToken(const std::optional<Backend::AuthToken>& authToken) override {
    // Without a token the line reads "Account ID: None". Without a backend, the note follows on a
    // second line.
    const std::string account = "Account ID: " + (authToken ? ToString(authToken->AccountId) : "None");
    View().InfoField->Set(authService->HasBackend() ? account : account + "\n" + kNoBackendNote);
  }
};

}  // namespace

std::shared_ptr<AuthorizationPanelState> MakeInitialState() { return std::make_shared<InitialState>(); }

std::shared_ptr<AuthorizationPanelState> MakeUnauthorizedBaseState() {
  return std::make_shared<UnauthorizedBaseState>();
}

std::shared_ptr<AuthorizationPanelState> MakeAuthorizeWithCredsInputState(bool autoSelectUsernameField) {
  return std::make_shared<AuthorizeWithCredsInputState>(autoSelectUsernameField);
}

std::shared_ptr<AuthorizationPanelState> MakeAuthorizedBaseState() { return std::make_shared<AuthorizedBaseState>(); }

}  // namespace Corvendale::Panels
