/*
 * Builds what the user meets first: a licence panel, and a main panel with a tab for authorization
 * and one for activities. BuildStartupPanel creates the StartupPanel component before anything
 * else, because the builders hang their panels on its object and store their widgets in its `ui`.
 * It then moves both panels under a child object that shifts them clear of the HUD. The licence
 * buttons report back to the component, and the choice of what to show is left to it.
 */
#include "panels/scene/startup_scene.h"

#include <array>

#include "hud/indicator/detachable_panel.h"
#include "panels/scene/authorization_panel.h"
#include "panels/startup/startup_panel.h"
#include "ui/scene/buttons.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

constexpr float kTextWidth = 0.42F;
// The padding lies on both sides of the text. The login pages, 0.40 m wide, fit into the 0.42 m
// between.
constexpr float kPanelWidth = kTextWidth + 2 * Theme::kPanelPadding;
// Room for the tallest page, so that the tabs stay where they are.
constexpr float kPageHeight = 0.25F;
constexpr float kMinDistance = 0.6F;
constexpr float kMaxDistance = 0.8F;
// A positive distance downwards; BuildStartupPanel negates it for the solver.
constexpr float kBelowEyesMetres = 0.03F;
// Before scaling: at 1.5 a button measures 0.3 by 0.051 m, so the area's 0.15 m has the height for
// two, with 0.048 m to spare.
constexpr Vec2 kActivityButtonSize{0.2F, 0.034F};
constexpr float kActivityButtonScale = 1.5F;
constexpr float kActivityAreaHeight = 0.15F;

// The text is a view and owns nothing, so it must point to something that lasts, such as a
// literal.
struct Notice {
  Icon icon;
  std::string_view text;
};

constexpr std::array kLicenceTerms{
    Notice{Icon::Visibility,
           "<b>You are the pilot in command.</b> Orvane is an aid: keep the drone and the airspace in your own sight, "
           "and follow the rules where you fly."},
    Notice{
        Icon::Warning,
        "<b>What it shows can be late, wrong or missing.</b> Never rely on its positions, maps, airspaces or traffic "
        "alone."},
    Notice{Icon::DirectionsWalk,
           "<b>It can hide your surroundings.</b> Stand in a safe place, and have an observer for the Sky and EFPV "
           "views."},
    Notice{Icon::CloudUpload,
           "<b>It can share data.</b> With online services set up, it sends them drone positions, markers and usage "
           "reports."},
};

// The gap in the row and the one taken off the paragraph's width are the same constant. Change
// both together, or the row no longer adds up to the text width.
void AddNotice(Object& column, const Notice& notice) {
  Object& row = Widgets::Row(column, {.spacing = Theme::kControlPadding, .across = Align::Center});
  Widgets::Symbol(row, notice.icon, Theme::kAccent);
  Widgets::Grow(Widgets::Paragraph(row, notice.text, kTextWidth - Theme::kIconSize - Theme::kControlPadding));
}

// Returns the title so that it can be changed later. As the title grows, it pushes the name to the
// row's far end.
Text& AddHeader(Object& panel, std::string_view title) {
  Object& row = Widgets::Row(panel, {.across = Align::Center});
  Text& header = Widgets::Grow(Widgets::Title(row, title));
  Widgets::Heading(row, "ORVANE");
  return header;
}

Object& BuildEulaPanel(StartupPanel& startup) {
  Object& panel = Widgets::Panel(startup.Owner(), "Licence panel", kPanelWidth);
  AddHeader(panel, "End-user licence agreement");
  Widgets::Divider(panel);
  for (const Notice& term : kLicenceTerms) AddNotice(panel, term);
  Widgets::Divider(panel);
  Widgets::Caption(panel, "Orvane comes without warranty. If you reject these terms, it quits.");
  Object& row = Widgets::Row(panel, {.along = Align::Fill});
  // The handlers outlive this call, so each captures a Ref of its own and not the parameter. Both
  // answers go to one method, with false for a refusal.
  Ui::OnPress(Widgets::Button(row, "Reject", Icon::Close),
              [startup = Ref(startup)] { startup->EulaButtonClicked(false); });
  Ui::OnPress(Widgets::Button(row, "Accept", Icon::Check, ButtonKind::Primary),
              [startup = Ref(startup)] { startup->EulaButtonClicked(true); });
  return panel;
}

// Grows to the height kept for the pages, which gives `along` room to work in: Center puts a short
// page in the middle and not under the tabs.
Object& AddPage(Object& pages, std::string name, Align along = Align::Start) {
  Object& page = Widgets::Grow(Widgets::Column(pages, {.along = along}));
  page.SetName(std::move(name));
  return page;
}

Text& AddCentredNote(Object& page, std::string_view text) {
  return Widgets::Label(page, text, {.color = Theme::kMutedText, .align = TextAlign::Center});
}

InitialView& BuildInitialView(Object& pages) {
  Object& page = AddPage(pages, "Initial view", Align::Center);
  AddCentredNote(page, "Checking the device's authorization...");
  return page.Add<InitialView>();
}

AuthorizationView& BuildAuthorizationView(Object& pages) {
  Object& page = AddPage(pages, "Authorization view");
  auto& view = page.Add<AuthorizationView>();
  // Built before the login pages so that it stands above them, and set to the end of the row
  // because the Activities tab, to which the arrow points, is the last one.
  Object& hint = Widgets::Row(page, {.along = Align::End, .across = Align::Center});
  view.activitiesPageNotificationArrow = Widgets::Symbol(hint, Icon::ArrowUpward);
  view.activitiesPageNotificationText = Widgets::Label(hint, "Go on to choose an activity");
  BuildAuthorizationPanel(page);
  return view;
}

ActivitiesView& BuildActivitiesView(Object& pages) {
  Object& page = AddPage(pages, "Activities view", Align::Center);
  auto& view = page.Add<ActivitiesView>();
  // The buttons go on a child of the box and the scale on that child, so the layout still reckons
  // with the box's own unscaled height.
  view.buttonArea = Widgets::Box(page, {0, kActivityAreaHeight}).AddChild("Activity buttons");
  view.buttonArea->SetLocalScale(kActivityButtonScale);
  // A recipe and not a button: nothing is built until it is called with a parent, and the label is
  // a placeholder.
  view.activityButtonTemplate = [](Object& parent) -> Button& {
    Button& button = Widgets::Button(parent, "Activity", Icon::None, ButtonKind::Primary);
    return Widgets::Sized(button, kActivityButtonSize.x, kActivityButtonSize.y);
  };
  view.noActivitiesAvailableNotification = AddCentredNote(page, "No activities are available.").Owner();
  AddCentredNote(page, "<b>Flight</b> connects to your drone on the local network.");
  AddCentredNote(page, "<b>Demo</b> shows a simulated flight, and needs no drone.");
  view.authServiceBusyNotification = AddCentredNote(page, "The authorization service is busy...").Owner();
  return view;
}

// The caller becomes the controller's sole owner. BuildMainPanel stores it in `ui`; if it were
// dropped, the controller would be destroyed at once.
std::unique_ptr<Ui::IToggleButtonControllable> AddTab(Object& row, std::string_view label, Icon icon) {
  return std::make_unique<Ui::LocalToolkitToggleButtonController>(Widgets::Toggle(row, label, icon), false);
}

Object& BuildMainPanel(StartupPanel& startup) {
  Object& panel = Widgets::Panel(startup.Owner(), "Main panel", kPanelWidth);
  // A reference, since the fields must be set in the component itself; a copy would be lost on
  // return.
  StartupPanel::UI& ui = startup.ui;
  // Has no title yet, and is kept so that one can be set.
  ui.topBarHeader = AddHeader(panel, {});
  Object& tabs = Widgets::Row(panel, {.along = Align::Fill});
  ui.authorizationTabBtn = AddTab(tabs, "Authorization", Icon::VerifiedUser);
  ui.activitiesTabBtn = AddTab(tabs, "Activities", Icon::Apps);
  Object& pages = Widgets::Column(panel);
  // Zero width asks for nothing: the panel's fixed width decides, and just the height is reserved.
  Widgets::ElementOf(pages).SetMinSize({0, kPageHeight});
  ui.initialView = BuildInitialView(pages);
  ui.authorizationView = BuildAuthorizationView(pages);
  ui.activitiesView = BuildActivitiesView(pages);
  return panel;
}

}  // namespace

void BuildStartupPanel(Object& root) {
  auto& startup = root.AddChild("Start-up panel").Add<StartupPanel>();
  auto& solver = startup.Owner().Add<RadialView>();
  solver.minDistance = kMinDistance;
  solver.maxDistance = kMaxDistance;
  // Negative is below: the panel is put 0.03 m under eye level.
  solver.fixedVerticalPosition = -kBelowEyesMetres;
  startup.radialViewSolver = solver;
  startup.eulaPanel = BuildEulaPanel(startup);
  startup.mainPanel = BuildMainPanel(startup);
  // Moves down out of the HUD's corners, which the user's look after a click low on the licence may bring over it.
  Object& clearance = startup.Owner().AddChild("Clearance");
  // On a child and not beside the solver, which places the outer object. The shift then adds to
  // the solver's placement, and the two do not write to the same position.
  auto& keepsClear = clearance.Add<Hud::DetachablePanelHudClearance>();
  for (Object* panel : {startup.eulaPanel.Get(), startup.mainPanel.Get()}) {
    // The builders attached the panels to the outer object. Keeping the local pose makes them take
    // up the same place under the new parent, and so follow its shift.
    panel->SetParent(clearance, Keep::Local);
    keepsClear.wings.emplace_back(*panel);
  }
}

}  // namespace Corvendale::Panels
