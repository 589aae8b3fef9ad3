#include "hud/scene/hud_scene.h"

#include "core/settings/deployment.h"
#include "core/settings/user_data.h"
#include "hud/feed/feed_controls.h"
#include "hud/monitors/batteries.h"
#include "hud/monitors/connections.h"
#include "hud/scene/compass_scene.h"
#include "hud/scene/feed_scene.h"
#include "hud/scene/indicator_scene.h"
#include "hud/scene/symbols.h"
#include "ui/behaviours/hud_area.h"
#include "video/display/placement.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr float kChipSide = 0.03F;
constexpr float kWarningIconSize = 0.028F;

struct LinkLook {
  const char* name;
  UIComponentStateTarget state;
  ConnectionAlertTarget alert;
  Icon icon;
};
constexpr std::array kLinks{
    LinkLook{"Drone", UIComponentStateTarget::DroneConnection, ConnectionAlertTarget::Drone, Icon::Flight},
    LinkLook{"Controller", UIComponentStateTarget::TransmitterConnection, ConnectionAlertTarget::Transmitter,
             Icon::SportsEsports},
    LinkLook{"Network", UIComponentStateTarget::NetworkStatus, ConnectionAlertTarget::Network, Icon::Wifi},
    LinkLook{"Internet", UIComponentStateTarget::InternetStatus, ConnectionAlertTarget::Internet, Icon::Public},
};

void BuildMonitors(Object& monitors) {
  monitors.Add<ConnectionsManager>().pingHost = Deployment::Current().pingHost;
  monitors.Add<ConnectionIndicatorManager>();
  monitors.Add<BatteryLevelManager>();
  monitors.Add<LowBatteryReporter>();
}

Object& AddChip(Object& slot, std::string name, Icon icon, Color face, Color content) {
  Object& chip = slot.AddChild(std::move(name));
  chip.Add<Shape>(Vec2(kChipSide), face, Theme::kControlRadius);
  AddIcon(chip, "Icon", icon, content);
  return chip;
}

// Grey until the link is first heard of; the other two looks cover that one.
Object& AddLinkIcon(Object& row, const LinkLook& link) {
  Object& slot = Widgets::Box(row, Vec2(kChipSide), fmt::format("{} link", link.name));
  AddChip(slot, "Unknown", link.icon, Theme::kControlDisabled, Theme::kDisabledText);
  auto& indicator = slot.Add<IndicatorIcon>();
  indicator.target = link.state;
  indicator.OkObject = AddChip(slot, "Ok", link.icon, Theme::kControl, Theme::kGood);
  indicator.ErrorObject = AddChip(slot, "Error", link.icon, Theme::kWarning, Theme::kText);
  indicator.OkObject->SetActive(false);
  indicator.ErrorObject->SetActive(false);
  return slot;
}

Object& AddLinkAlert(Object& panel, const LinkLook& link) {
  auto& reactor = panel.Add<ConnectionAlertTextReactor>();
  Object& row = Widgets::Row(panel, {.across = Align::Center});
  Widgets::Symbol(row, link.icon, Theme::kWarning, Theme::kHeadingSize);
  reactor.target = link.alert;
  reactor.text = Widgets::Label(row);
  reactor.hiddenWhenBlank = row;
  return row;
}

void AddWarningIcons(Object& row, Ui::HudArea& column) {
  const auto add = [&row, &column](FeedSprite sprite, std::string name) -> Image& {
    const TextSprite look = FeedSprites()[static_cast<std::size_t>(sprite)];
    Image& icon = Widgets::Symbol(row, look.icon, *look.color, kWarningIconSize);
    icon.Owner().SetName(std::move(name));
    column.KeepInSight(icon.Owner());
    return icon;
  };
  auto& icons = row.Add<DiagnosticsWarningIconManager>();
  icons.WarningIconHigh = add(FeedSprite::Error, "Warning icon high");
  icons.WarningIconMed = add(FeedSprite::Warning, "Warning icon medium");
  icons.WarningIconLow = add(FeedSprite::Info, "Warning icon low");
}

// As narrow as it can be, at the right edge, so that the link icons stay put while warning icons come and go. While
// the drone's panel covers the column, the warnings and the links stay in sight and the rest fades.
void BuildStatusPanel(Object& area) {
  Object& line = Widgets::Row(area, {.spacing = 0});
  Widgets::Spacer(line);
  Object& panel = AddDisplayPanel(line, "Status panel");
  Object& row = Widgets::Row(panel, {.spacing = Theme::kTightSpacing, .along = Align::End, .across = Align::Center});
  Ui::HudArea& column = *area.Get<Ui::HudArea>();
  AddWarningIcons(row, column);
  for (const LinkLook& link : kLinks) {
    column.KeepInSight(AddLinkIcon(row, link));
    column.KeepInSight(AddLinkAlert(panel, link));
  }
  AddBatteryCell(row, BatteryLevelTarget::Headset, "HMD");
}

// The EFPV view looks from the drone, which takes off from the compass: it would lie across the video. The big map lies
// over the floor and tells the directions itself; the compass would show only beyond its far edge, behind the map's
// buttons there.
Object& AddFloorCompassHolder(Object& worldRoot) {
  Object& holder = worldRoot.AddChild("Floor compass holder");
  Object& compass = holder.AddChild("Floor compass");
  const auto modes = {ViewMode::Normal, ViewMode::Sky};
  holder.Add<Video::ViewModeGate>(modes, compass);
  return compass;
}

}  // namespace

void BuildHud(const Ui::Stage& stage) {
  BuildFeed(stage);
  BuildMonitors(stage.managers.AddChild("Monitors"));
  BuildStatusPanel(stage.hudStatus);
  AddSmallCompass(stage.hudStatus);
  BuildFloorCompass(AddFloorCompassHolder(stage.worldRoot));
  if (!UserDataFile::Load().ExperimentalNewMarkerSystemUsed) {
    BuildDroneIndicator(stage.worldRoot, BuildPredictedDrone(stage.worldRoot));
  }
}

}  // namespace Corvendale::Hud
