/*
 * Builds the login pages and hands their texts and buttons to the views that run them.
 * BuildAuthorizationPanel makes a column with a holder of fixed minimum size for the pages, and
 * under it the busy notice and the result message. A page builder lays out its widgets from top to
 * bottom, then adds the view to the page's own object and returns it, so that the caller can
 * collect the views in `panel.ui`. Which page shows, and what a press does, is not settled here.
 */
#include "panels/scene/authorization_panel.h"

#include "engine/widgets/widgets.h"
#include "panels/authorization/authorization_panel.h"

namespace Corvendale::Panels {

namespace {

using namespace Engine;

// Shared by the page holder, the hints' wrapping and the message, so that a long text breaks into
// lines and does not widen the column.
constexpr float kWidth = 0.40F;
// The room that is kept for the tallest page and for a message, so that the buttons do not move under the hand.
constexpr float kPageHeight = 0.165F;
constexpr float kMessageHeight = 0.056F;
constexpr float kPinSize = 0.042F;
// The error detail is set at 70 % of this, and must still be readable.
constexpr float kMessageSize = Theme::kCaptionSize / 0.7F;

// A page starts with an icon and a line that says where the user stands.
Object& AddPage(Object& pages, std::string_view headline, Icon icon, Color iconColor = Theme::kAccent) {
  // The page grows to the holder's full height; without that the spacer in AddButtonRow would have
  // nothing to fill, and the buttons would follow right after the text.
  Object& page = Widgets::Grow(Widgets::Column(pages));
  Object& row = Widgets::Row(page, {.across = Align::Center});
  Widgets::Symbol(row, icon, iconColor);
  Widgets::Label(row, headline, {.size = Theme::kHeadingSize, .bold = true});
  return page;
}

// Gives the text back, as some pages start with an empty hint that their view gets to fill.
Text& AddHint(Object& page, std::string_view text) {
  return Widgets::Label(page, text, {.color = Theme::kMutedText, .wrapWidth = kWidth});
}

// Along the page's bottom edge.
Object& AddButtonRow(Object& page) {
  // The spacer takes up the height that is left, so this comes after the rest of the page: what is
  // added later lands below the buttons.
  Widgets::Spacer(page);
  return Widgets::Row(page, {.along = Align::Fill});
}

Button& AddCancel(Object& page) { return Widgets::Button(AddButtonRow(page), "Cancel", Icon::Close); }

// Serves two pages, the first check and the deauthorizing. They offer no button, so the user can
// but wait.
AuthorizationPanelView& BuildWaitingView(Object& pages, std::string_view headline) {
  return AddPage(pages, headline, Icon::HourglassTop).Add<AuthorizationPanelView>();
}

// Unlike the waiting pages, these two can be left: Cancel goes to the view along with the page.
CancellableView& BuildProgressView(Object& pages, std::string_view headline) {
  Object& page = AddPage(pages, headline, Icon::HourglassTop);
  AddHint(page, "Waiting for the server to answer.");
  return page.Add<CancellableView>(AddCancel(page));
}

// The state writes the hint, which depends on whether there is a backend.
UnauthorizedBaseView& BuildUnauthorizedView(Object& pages) {
  Object& page = AddPage(pages, "The device is not authorized", Icon::Lock, Theme::kCaution);
  Text& hint = AddHint(page, "");
  Object& row = AddButtonRow(page);
  Button& pin = Widgets::Button(row, "Log in with PIN", Icon::Dialpad, ButtonKind::Primary);
  Button& credentials = Widgets::Button(row, "Log in with password", Icon::Keyboard);
  Button& developer = Widgets::Button(row, "Developer login");
  Button& local = Widgets::Button(row, "Authorize locally", Icon::Login, ButtonKind::Primary);
  // The buttons are matched by position and are all of one type, so a swapped pair would compile
  // and give a button another one's action.
  return page.Add<UnauthorizedBaseView>(hint, UnauthorizedBaseView::Buttons{pin, credentials, developer, local});
}

AuthorizeWithCredsInputView& BuildCredentialsView(Object& pages) {
  Object& page = AddPage(pages, "Log in to your account", Icon::Person);
  InputField& username = Widgets::InputField(page, "User name");
  username.keyboardLayout = KeyboardLayout::Email;
  InputField& password = Widgets::InputField(page, "Password", ContentType::Password);
  Object& row = AddButtonRow(page);
  Button& back = Widgets::Button(row, "Back", Icon::ArrowBack);
  Button& authorize = Widgets::Button(row, "Authorize", Icon::Login, ButtonKind::Primary);
  // Two fields and then two buttons, again by position: keep to the constructor's order.
  return page.Add<AuthorizeWithCredsInputView>(username, password, back, authorize);
}

AuthorizeWithPinView& BuildPinView(Object& pages) {
  Object& page = AddPage(pages, "Approve this PIN", Icon::Dialpad);
  AddHint(page, "Enter it on a device where you are logged in.");
  // With the spacer that AddCancel brings, the free height is split above and below the PIN, which
  // keeps it between the hint and the button.
  Widgets::Spacer(page);
  Text& pin = Widgets::Label(page, "", {kPinSize, Theme::kAccent, TextAlign::Center, true});
  // Stands in below the PIN's label, which is empty at first. The view gets both, and so can
  // exchange one for the other.
  Text& gettingPin = Widgets::Label(page, "Getting a PIN...", {.align = TextAlign::Center});
  return page.Add<AuthorizeWithPinView>(pin, gettingPin, AddCancel(page));
}

AuthorizedBaseView& BuildAuthorizedView(Object& pages) {
  Object& page = AddPage(pages, "The device is authorized", Icon::VerifiedUser, Theme::kGood);
  Text& info = AddHint(page, "");
  Object& row = AddButtonRow(page);
  // Made in a statement of its own because C++ leaves open the order in which a call's arguments
  // are evaluated: with both buttons built in the list below, either could come first in the row.
  Button& refresh = Widgets::Button(row, "Refresh", Icon::Refresh);
  return page.Add<AuthorizedBaseView>(info, refresh, Widgets::Button(row, "Deauthorize", Icon::Logout));
}

// Cancel stands where Deauthorize stood, so that a double pinch logs nobody out.
DeauthorizeConfirmView& BuildConfirmationView(Object& pages) {
  Object& page = AddPage(pages, "Deauthorize this device?", Icon::Logout, Theme::kCaution);
  AddHint(page, "You will have to log in again before you can fly.");
  Object& row = AddButtonRow(page);
  // Has to stay first in the row, as Refresh is on the page before: that is what puts Cancel in
  // the second place.
  Button& deauthorize = Widgets::Button(row, "Deauthorize", Icon::Logout, ButtonKind::Danger);
  return page.Add<DeauthorizeConfirmView>(deauthorize, Widgets::Button(row, "Cancel", Icon::Close));
}

AuthorizationPanelResultMessageDisplay& BuildResultDisplay(Object& column) {
  Object& row = Widgets::Row(column, {.across = Align::Center});
  // Holds the height even while there is no message, so that the arrival of one does not push the
  // column about.
  Widgets::ElementOf(row).SetMinSize({0, kMessageHeight});
  auto& display = row.Add<AuthorizationPanelResultMessageDisplay>();
  display.iconRenderer = Widgets::Symbol(row, Icon::None);
  // What the icon and the gap beside it leave of the width, so that the row with a wrapped message
  // is no wider than the pages.
  const float textWidth = kWidth - Theme::kIconSize - Theme::kSpacing;
  display.messageField = Widgets::Grow(Widgets::Label(row, "", {.size = kMessageSize, .wrapWidth = textWidth}));
  return display;
}

// Returns the row and not the caption, so that the icon and the text are switched together.
Object& BuildBusyNotification(Object& column) {
  Object& row = Widgets::Row(column, {.across = Align::Center});
  Widgets::Symbol(row, Icon::Sync, Theme::kMutedText);
  Widgets::Caption(row, "The authorization service is busy...");
  return row;
}

}  // namespace

void BuildAuthorizationPanel(Object& slot) {
  Object& column = Widgets::Column(slot);
  column.SetName("Authorization panel");
  Object& pages = Widgets::Column(column);
  Widgets::ElementOf(pages).SetMinSize({kWidth, kPageHeight});

  auto& panel = column.Add<AuthorizationPanel>();
  // Braced initialisers run in the order written, so the pages are added in this order, and the
  // busy notice enters the column ahead of the result message built below.
  panel.ui = {.initialView = BuildWaitingView(pages, "Checking the authorization..."),
              .unauthorizedBaseView = BuildUnauthorizedView(pages),
              .authorizeWithCredsInputView = BuildCredentialsView(pages),
              .authorizeWithPinView = BuildPinView(pages),
              .authorizeWithCredsView = BuildProgressView(pages, "Authorizing the device..."),
              .authorizedBaseView = BuildAuthorizedView(pages),
              .refreshAuthorizationView = BuildProgressView(pages, "Refreshing the authorization..."),
              .deauthorizeConfirmView = BuildConfirmationView(pages),
              .deauthorizeView = BuildWaitingView(pages, "Deauthorizing the device..."),
              .serviceBusyNotification = BuildBusyNotification(column)};
  panel.resultMessageDisplay = BuildResultDisplay(column);
}

}  // namespace Corvendale::Panels
