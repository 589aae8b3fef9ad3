/*
 * Puts together the start-up panel and the belt's panels, of which the quit and display panels are
 * built here. The quit panel holds two rows that take turns on one switch, and the display panel
 * has a menu of lighting modes above a row with its tile and the dimming control.
 */
#include "panels/scene/panels_scene.h"

#include "panels/belt/dev_panel.h"
#include "panels/belt/system_panels.h"
#include "panels/scene/parts.h"
#include "panels/scene/startup_scene.h"
#include "ui/buttons/button_reactors.h"
#include "ui/scene/panel_parts.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

// Cancel comes to stand where QUIT stood, so that a double pinch ends no flight.
void BuildQuitPanel(const Ui::Stage& stage) {
  AddManager<ApplicationExitButtonManager>(stage, "Quit");
  Object& panel = Widgets::Panel(stage.system, "System panel");
  Object& idle = AddNamedRow(AddShownWith(panel, VisibilityTarget::CancelQuitPanel, true), {});
  auto& info = idle.Add<AppInfoText>();
  // Looked up before QUIT is added, while the row's empty label is the one text in it; later the
  // search could meet the button's.
  info.textField = idle.GetInChildren<Text>();
  info.textField->color = Theme::kMutedText;
  Ui::BindButton(Widgets::Button(idle, "QUIT", Icon::PowerSettingsNew), ButtonTarget::QuitQuessBtn);

  // The same switch as the idle row but without the flip, so one of the two rows shows at a time.
  Object& asking = AddNamedRow(AddShownWith(panel, VisibilityTarget::CancelQuitPanel), "<b>Quit Orvane?</b>");
  Ui::BindButton(Widgets::Button(asking, "Confirm", Icon::Check, ButtonKind::Danger), ButtonTarget::QuitConfirmBtn);
  Ui::BindButton(Widgets::Button(asking, "Cancel", Icon::Close), ButtonTarget::QuitCancelBtn);
}

void BuildDisplayPanel(const Ui::Stage& stage) {
  auto& lighting = AddManager<UIEffectModeManager>(stage, "Lighting");
  Object& panel = Widgets::Panel(stage.display, "Display panel");
  Object& menu = AddShownWith(panel, VisibilityTarget::LightingModeSettings);
  Object& modes = AddEvenRow(menu);
  // Enters a mode in three places together: the button, the manager's targets and its icons. A
  // mode missing from one of them would be half known to the manager.
  const auto addMode = [&](std::string_view label, Icon icon, ButtonTarget target, UIEffectType mode) {
    Widgets::Button(modes, label, icon).Owner().Add<Ui::UIEffectButtonClickReactor>(target).Connect();
    lighting.buttonTargets.push_back(target);
    lighting.icons[mode] = icon;
  };
  addMode("Normal", Icon::Contrast, ButtonTarget::UIEffectNormalBtn, UIEffectType::NormalMode);
  addMode("Night", Icon::DarkMode, ButtonTarget::UIEffectNightBtn, UIEffectType::NightMode);
  addMode("Bright", Icon::WbSunny, ButtonTarget::UIEffectBrightBtn, UIEffectType::SunnyMode);

  Object& row = Widgets::Row(panel, {.spacing = Theme::kPanelPadding, .across = Align::Center});
  AddTile(row, "Lighting", Icon::Contrast, ButtonTarget::UIEffectContrastBtn);
  // The tile is no mode, so it is listed as a target but gets no entry in `icons`.
  lighting.buttonTargets.push_back(ButtonTarget::UIEffectContrastBtn);
  Widgets::Grow(Ui::AddDimmingControl(row));
}

}  // namespace

void BuildPanels(const Ui::Stage& stage) {
  BuildStartupPanel(stage.root);
  AddManager<DevPanelManager>(stage, "Settings and tools");
  BuildTabbedPanels(stage);
  BuildMapPanels(stage);
  BuildQuitPanel(stage);
  BuildDisplayPanel(stage);
}

}  // namespace Corvendale::Panels
