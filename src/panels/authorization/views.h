#pragma once

#include "engine/scene/object.h"
#include "ui/buttons/local_controllers.h"

// The pages of the authorization panel. Each wraps its widgets in controllers, so that the panel's states deal only
// with clicks, selectability and values.

namespace Corvendale::Panels {

// One page, on an object of its own. As it stands, it is a page without controls.
class AuthorizationPanelView : public Engine::Component {
 public:
  void Show() const { Owner().SetActive(true); }
  void Hide() const { Owner().SetActive(false); }
};

// An operation in progress that the user may cancel.
struct CancellableView : AuthorizationPanelView {
  explicit CancellableView(Engine::Button& cancel) : CancelBtnCtrl(cancel) {}

  Ui::LocalToolkitButtonController CancelBtnCtrl;
};

using AuthorizationInitialView = AuthorizationPanelView;
using DeauthorizeView = AuthorizationPanelView;
using AuthorizeWithCredsView = CancellableView;
using RefreshAuthorizationView = CancellableView;

// The choice between the ways to log in; without a backend, only the local login.
struct UnauthorizedBaseView : AuthorizationPanelView {
  struct Buttons {
    Engine::Button& pin;
    Engine::Button& credentials;
    Engine::Button& developer;
    Engine::Button& local;
  };

  UnauthorizedBaseView(Engine::Text& hint, const Buttons& buttons)
      : HintField(hint),
        AuthorizeWithPinBtnCtrl(buttons.pin),
        AuthorizeWithCredsBtnCtrl(buttons.credentials),
        AuthorizeWithDevCredsBtnCtrl(buttons.developer),
        AuthorizeLocallyBtnCtrl(buttons.local) {}

  Engine::Ref<Engine::Text> HintField;
  Ui::LocalToolkitButtonController AuthorizeWithPinBtnCtrl;
  Ui::LocalToolkitButtonController AuthorizeWithCredsBtnCtrl;
  Ui::LocalToolkitButtonController AuthorizeWithDevCredsBtnCtrl;
  Ui::LocalToolkitButtonController AuthorizeLocallyBtnCtrl;
};

// Where the user name and the password are typed.
struct AuthorizeWithCredsInputView : AuthorizationPanelView {
  AuthorizeWithCredsInputView(Engine::InputField& username, Engine::InputField& password, Engine::Button& back,
                              Engine::Button& authorize)
      : UserInputFieldCtrl(username),
        PasswordInputFieldCtrl(password),
        BackBtnCtrl(back),
        AuthorizeBtnCtrl(authorize) {}

  void ClearInputFields() {
    UserInputFieldCtrl.SetValue("");
    PasswordInputFieldCtrl.SetValue("");
  }

  Ui::LocalToolkitInputFieldController UserInputFieldCtrl;
  Ui::LocalToolkitInputFieldController PasswordInputFieldCtrl;
  Ui::LocalToolkitButtonController BackBtnCtrl;
  Ui::LocalToolkitButtonController AuthorizeBtnCtrl;
};

// The PIN to approve, or the notice that it is on its way.
struct AuthorizeWithPinView : CancellableView {
  AuthorizeWithPinView(Engine::Text& pin, Engine::Text& gettingPin, Engine::Button& cancel)
      : CancellableView(cancel), PinDisplayField(pin), GettingPinField(gettingPin) {}

  Engine::Ref<Engine::Text> PinDisplayField;
  Engine::Ref<Engine::Text> GettingPinField;
};

// The account that is logged in.
struct AuthorizedBaseView : AuthorizationPanelView {
  AuthorizedBaseView(Engine::Text& info, Engine::Button& refresh, Engine::Button& deauthorize)
      : InfoField(info), RefreshAuthorizationBtnCtrl(refresh), DeauthorizeBtnCtrl(deauthorize) {}

  Engine::Ref<Engine::Text> InfoField;
  Ui::LocalToolkitButtonController RefreshAuthorizationBtnCtrl;
  Ui::LocalToolkitButtonController DeauthorizeBtnCtrl;
};

// Asks before logging out.
struct DeauthorizeConfirmView : AuthorizationPanelView {
  DeauthorizeConfirmView(Engine::Button& deauthorize, Engine::Button& cancel)
      : DeauthorizeBtnCtrl(deauthorize), CancelBtnCtrl(cancel) {}

  Ui::LocalToolkitButtonController DeauthorizeBtnCtrl;
  Ui::LocalToolkitButtonController CancelBtnCtrl;
};

}  // namespace Corvendale::Panels
