/*
 * Builds the two tabbed panels of the stage, one for tools and settings and one for diagnostics
 * and telemetry. For each, a manager is added first, then a frame, a row of tabs and the pages,
 * and the manager holds references to the parts of the frame. The frame has to come before the
 * pages, because a page goes into the `panelMain` that the frame sets. No press is handled here: a
 * control is only bound to a ButtonTarget, and changing texts are left to the components placed
 * beside them.
 */
#include "hud/instruments/telemetry_texts.h"
#include "hud/scene/feed_scene.h"
#include "hud/scene/indicator_scene.h"
#include "panels/belt/system_panels.h"
#include "panels/belt/tabbed_panels.h"
#include "panels/scene/panels_scene.h"
#include "panels/scene/parts.h"
#include "video/projection/projector.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

// The slot less the padding on both sides, so that a wrapped note ends inside the panel.
constexpr float kInnerWidth = Ui::Stage::kSlotWidth - 2 * Theme::kPanelPadding;
// Of every page, so that the panel keeps its size from tab to tab.
constexpr float kPageHeight = 0.19F;
// Shared by the setting buttons, the group of warning distances and the wrapped Wi-Fi hint, so a
// change here moves all three.
constexpr float kSettingWidth = 0.17F;
constexpr float kTrimSpacing = 0.02F;
// Applies to the telemetry text as well as the feed, since both come from AddPageText.
constexpr float kFeedLineSpacing = 1.15F;

// The panel grows upwards, so its tabs stand at the bottom, where they stay put. Gives their row.
Object& BuildFrame(TabbedPanel& manager, Object& column, const std::string& name) {
  // The order of the children is the layout: the open part, the closed heading, and the row of
  // tabs last.
  Object& panel = Widgets::Panel(column, name);
  manager.open = Widgets::Column(panel);
  // The title starts empty, while the heading for the closed panel gets its fixed name below.
  manager.title = Widgets::Label(*manager.open, {}, {.size = Theme::kHeadingSize, .bold = true});
  manager.panelMain = Widgets::Column(*manager.open);
  // Only a lower bound, and only for the height: the 0 leaves the width to the layout.
  Widgets::ElementOf(*manager.panelMain).SetMinSize({0, kPageHeight});
  manager.closed = Widgets::Heading(panel, name).Owner();
  return Widgets::Row(panel, {.spacing = Theme::kTightSpacing});
}

// Callers add this after the tab tiles, so the button for the whole panel ends their row.
void AddPanelToggle(Object& tabs, std::string name, ButtonTarget target) {
  Ui::BindButton(Widgets::IconButton(tabs, std::move(name), Icon::ExpandMore), target);
}

// Pages become siblings under `panelMain` in the order of the calls. No call links a page to its
// tile; the two sequences simply run alike, Connections first in both, so a new tab needs its tile
// and its page at the same place in each.
Object& AddPage(TabbedPanel& manager) { return Widgets::Grow(Widgets::Column(*manager.panelMain)); }

void AddNote(Object& page, std::string_view text) {
  Widgets::Label(page, text, {.size = Theme::kCaptionSize, .color = Theme::kMutedText, .wrapWidth = kInnerWidth});
}

// The minimum width lines up short labels such as "Load" with long ones such as "Mission
// Waypoints". The button is returned for callers that want to adjust it further.
Button& AddSetting(Object& page, std::string_view name, std::string_view label, ButtonTarget target) {
  Button& button = AddToggle(AddNamedRow(page, name), label, target);
  Widgets::ElementOf(button).SetMinSize({kSettingWidth, Theme::kControlHeight});
  return button;
}

void BuildConnectionsPage(Object& page) {
  using enum UIComponentStateTarget;
  Object& card = Widgets::Card(page);
  for (const auto& [name, link] : {std::pair("Drone", DroneConnection), std::pair("Transmitter", TransmitterConnection),
                                   std::pair("Network", NetworkStatus), std::pair("Internet", InternetStatus)}) {
    // The status component goes on the object that holds the readout, and `link` is what tells the
    // four rows apart.
    Widgets::Readout(card, name).Owner().Add<LinkStatusText>(link);
  }
  Object& row = Widgets::Row(page, {.across = Align::Center});
  // The hint takes the spare width of the row, which leaves the button at its end.
  Widgets::Grow(Widgets::Label(row, "Join the drone's network in the system's own settings.",
                               {.size = Theme::kCaptionSize, .color = Theme::kMutedText, .wrapWidth = kSettingWidth}));
  Ui::BindButton(Widgets::Button(row, "Wi-Fi Settings", Icon::Wifi), ButtonTarget::WiFiSettingsBtn);
  Ui::BindButton(Widgets::Button(page, "Eye Tracking", Icon::Visibility), ButtonTarget::EyeTrackingBtn);
}

void BuildSettingsPage(Object& page) {
  // The group as a whole gets the width that a single setting button has as its minimum, so the
  // three choices divide 0.17 between them.
  Object& choices = Widgets::Sized(AddEvenRow(AddNamedRow(page, "Hazard warning distance")), kSettingWidth);
  for (const auto& [label, target] :
       {std::pair("Off", ButtonTarget::WarningDistOffBtn), std::pair("25m", ButtonTarget::WarningDist25Btn),
        std::pair("50m", ButtonTarget::WarningDist50Btn)}) {
    // Relies on AddToggle having put a Stack on the button's object.
    AddToggle(choices, label, target).Owner().Get<Stack>()->SetStyle({.along = Align::Center});
  }
  AddSetting(page, "Drone panel stays in view", "Toggle Detach", ButtonTarget::DronePanelDetachToggleBtn);
  AddSetting(page, "Show latitude and longitude", "Enable", ButtonTarget::LatLonDisplayToggleBtn);
  AddSetting(page, "Handle for moving the belt", "Toggle", ButtonTarget::BeltGuiAdjustmentToggleBtn);
}

// One trim is a caption above a minus button, the current sum and a plus button. `type` picks the
// value shown, while `less` and `more` pick what the buttons do. Nothing checks that the three
// belong together, so the caller has to pass a matching set.
void AddTrim(Object& row, const std::string& name, GimbalAdjustmentType type, ButtonTarget less, ButtonTarget more) {
  Object& column = Widgets::Column(row, {.spacing = Theme::kTightSpacing});
  Widgets::Label(column, name, {.size = Theme::kCaptionSize, .align = TextAlign::Center});
  Object& steps = Widgets::Row(column, {.spacing = 0, .across = Align::Center});
  Ui::BindButton(Widgets::IconButton(steps, name + " -", Icon::Remove), less);
  // The component sits on the column, but the label it refers to must be created between the two
  // buttons to stand between them. "0.00" is only the text it starts with.
  auto& sum = column.Add<Video::GimbalAdjustmentText>();
  sum.adjustmentType = type;
  sum.text = Widgets::Grow(Widgets::Label(steps, "0.00", {.size = Theme::kCaptionSize, .align = TextAlign::Center}));
  Ui::BindButton(Widgets::IconButton(steps, name + " +", Icon::Add), more);
}

void BuildToolsPage(Object& page) {
  using enum ButtonTarget;
  AddSetting(page, "Show mission waypoints", "Mission Waypoints", MissionWaypointsBtn);
  AddSetting(page, "Launch this activity at start", "Auto Select", AutoSelectCurrentActivityBtn);
  Widgets::Heading(page, "Video projection trim, in degrees");
  Object& row = Widgets::Row(page, {.spacing = kTrimSpacing, .along = Align::Fill});
  AddTrim(row, "Pitch", GimbalAdjustmentType::Pitch, GimbalAdjustmentPitchDec, GimbalAdjustmentPitchInc);
  AddTrim(row, "Yaw", GimbalAdjustmentType::Yaw, GimbalAdjustmentYawDec, GimbalAdjustmentYawInc);
  AddTrim(row, "Field of view", GimbalAdjustmentType::FOV, GimbalAdjustmentFOVDec, GimbalAdjustmentFOVInc);
}

void BuildAirspacesPage(Object& page) {
  AddSetting(page, "Airspace zones on the map", "Load", ButtonTarget::AirSpacesToggleBtn);
  AddSetting(page, "Zones around you, life-size", "World Visibility", ButtonTarget::AirSpacesActiveVisibilityBtn);
  AddNote(page, "Zones can be loaded once the drone's position is known. They are an aid, and no clearance to fly.");
}

// The one page that needs the stage, because it adds managers as well as controls. All three of
// them share a single object.
void BuildDeveloperPage(const Ui::Stage& stage, Object& page) {
  Object& holder = AddManager<DevelopmentModeManager>(stage, "Development").Owner();
  holder.Add<DevelopmentPanelManager>();
  holder.Add<VideoDebugManager>();
  AddSetting(page, "Life-size buildings", "Visibility", ButtonTarget::WorldBuildingVisibilityBtn);
  AddSetting(page, "Room mesh", "Mesh Visibility", ButtonTarget::SpatialMeshBtn);
  AddSetting(page, "Video debug interval", "On", ButtonTarget::VideoDebugIntervalOffBtn);
  Hud::AddLookAheadControl(page);
}

void BuildToolsPanel(const Ui::Stage& stage) {
  // The manager has to exist before the frame, which writes its references into it.
  auto& manager = AddManager<ConnectionsToolsPanelToggleManager>(stage, "Tools tabs");
  Object& tabs = BuildFrame(manager, stage.tools, "Tools and settings");
  AddToggleTile(tabs, "Connections", Icon::SettingsInputAntenna, ButtonTarget::ConnectionsPanelToggleBtn);
  AddToggleTile(tabs, "Settings", Icon::Settings, ButtonTarget::SettingsPanelToggleBtn);
  AddToggleTile(tabs, "Tools", Icon::Build, ButtonTarget::ExtraToolsPanelToggleBtn);
  AddToggleTile(tabs, "Airspaces", Icon::Flight, ButtonTarget::AirspacesPanelToggleBtn);
  AddToggleTile(tabs, "Developer", Icon::Code, ButtonTarget::DeveloperPanelToggleBtn);
  AddPanelToggle(tabs, "Toggle Tools", ButtonTarget::ToolsPanelToggleBtn);
  BuildConnectionsPage(AddPage(manager));
  BuildSettingsPage(AddPage(manager));
  BuildToolsPage(AddPage(manager));
  BuildAirspacesPage(AddPage(manager));
  BuildDeveloperPage(stage, AddPage(manager));
}

// It takes the room that the page has left, and ends in an ellipsis where that is too little.
Text& AddPageText(Object& page, std::string_view initial, float fontSize) {
  auto& text = Widgets::Grow(Widgets::Box(page, {})).Add<Text>(initial, fontSize);
  text.style.align = TextAlign::Left;
  text.style.verticalAlign = VerticalAlign::Top;
  text.style.wrap = true;
  text.style.overflow = TextOverflow::Ellipsis;
  text.style.lineSpacing = kFeedLineSpacing;
  return text;
}

void BuildDiagnosticsPage(Object& page) {
  Text& feed = AddPageText(page, "No messages", Theme::kCaptionSize);
  // Sets the wrapped lines of a message in from its first, so that the start of each message
  // stands out.
  feed.style.hangingIndent = true;
  feed.SetSprites(Hud::FeedSprites());
  // The receiver shares its object with the feed text. "No messages" stands there until the text
  // is replaced.
  feed.Owner().Add<DiagnosticsPanelTextReceiver>();
  // Added after the feed, which grows, so the filters keep to the bottom of the page.
  Object& filters = Widgets::Row(page, {.spacing = Theme::kTightSpacing, .across = Align::Center});
  Widgets::Grow(Widgets::Caption(filters, "Show"));
  AddToggle(filters, "Alerts", ButtonTarget::ErrorFilterBtn);
  AddToggle(filters, "Warnings", ButtonTarget::WarningFilterBtn);
  AddToggle(filters, "Info", ButtonTarget::InfoFilterBtn);
  AddToggle(filters, "ADS-B", ButtonTarget::AdsbFilterBtn);
}

void BuildTelemetryPage(Object& page) {
  // The component goes on the page and not on the text. The right side of an assignment is
  // evaluated first, so the text already exists when the component is added.
  page.Add<Hud::DroneTelemetryPanel>().TMPanel = AddPageText(page, {}, Theme::kBodySize);
}

void BuildDiagnosticsPanel(const Ui::Stage& stage) {
  auto& manager = AddManager<DiagTelePanelManager>(stage, "Diagnostics tabs");
  Object& tabs = BuildFrame(manager, stage.diagnostics, "Diagnostics and telemetry");
  AddToggleTile(tabs, "Diagnostics", Icon::ListAlt, ButtonTarget::DiagnosticsPanelToggleBtn);
  AddToggleTile(tabs, "Telemetry", Icon::Speed, ButtonTarget::TelemetryPanelToggleBtn);
  AddPanelToggle(tabs, "Toggle Diagnostics", ButtonTarget::DiagTelePanelToggleBtn);
  BuildDiagnosticsPage(AddPage(manager));
  BuildTelemetryPage(AddPage(manager));
}

}  // namespace

void BuildTabbedPanels(const Ui::Stage& stage) {
  BuildToolsPanel(stage);
  BuildDiagnosticsPanel(stage);
}

}  // namespace Corvendale::Panels
