/*
 * Runs tabbed panels whose state travels as visibility events, and texts that repeat status
 * events. A tab click, the panel toggle and outside code all send such an event; the listeners
 * from TabbedPanel::Start answer it through Select, which brings buttons, pages and title into
 * line. Derived constructors must fill the tabs first, since Start keeps references to them and
 * opens the front one.
 */
#include "panels/belt/tabbed_panels.h"

#include <array>

#include "engine/widgets/theme.h"
#include "services/events/status_events.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

struct LinkLook {
  std::string_view text;
  Color color;
};

// By ComponentStatusState.
constexpr std::array<LinkLook, 4> kLinkLooks{{{"Unknown", Theme::kMutedText},
                                              {"Not connected", Theme::kWarning},
                                              {"Waiting", Theme::kCaution},
                                              {"Connected", Theme::kGood}}};

}  // namespace

void TabbedPanel::Start() {
  for (Tab& tab : tabs) {
    // Only a page being shown leads to Select. The hiding events that Select sends for the other
    // pages are heard here as well and must do nothing, or they would set off further selections.
    OnVisibility(tab.page, [this, &tab](bool isVisible) {
      if (isVisible) Select(&tab);
    });
    OnClick(tab.button, [&tab] { SendVisibility(tab.page, true); });
    tab.button.Init();
  }
  OnVisibility(panelTarget, [this](bool isVisible) {
    if (isVisible) {
      SendVisibility(tabs.front().page, true);
    } else {
      Select(nullptr);
    }
  });
  OnClick(panelToggleBtn, [this] { SendVisibility(panelTarget, panelToggleBtn.SwitchToggle()); });
  panelToggleBtn.Init();
  SendVisibility(panelTarget, true);
}

void TabbedPanel::Select(const Tab* selected) {
  const bool isOpen = selected != nullptr;
  panelToggleBtn.SetToggle(isOpen).SetSpriteIcon(isOpen ? minimiseIcon : maximiseIcon);
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const bool isSelected = &tabs[i] == selected;
    tabs[i].button.SetToggle(isSelected);
    if (!isSelected) SendVisibility(tabs[i].page, false);
    // A tab with no matching child under panelMain still gets its toggle and events, but the title
    // keeps its old text.
    if (i >= panelMain->ChildCount()) continue;
    panelMain->Child(i).SetActive(isSelected);
    if (isSelected) title->Set(selected->button.LabelTexts().front());
  }
  open->SetActive(isOpen);
  closed->SetActive(!isOpen);
}

ConnectionsToolsPanelToggleManager::ConnectionsToolsPanelToggleManager()
    : TabbedPanel(ButtonTarget::ToolsPanelToggleBtn, VisibilityTarget::ToolsPanel) {
  tabs.emplace_back(ButtonTarget::ConnectionsPanelToggleBtn, "Connections", VisibilityTarget::ConnectionsPanel);
  tabs.emplace_back(ButtonTarget::SettingsPanelToggleBtn, "Settings", VisibilityTarget::SettigsPanel);
  tabs.emplace_back(ButtonTarget::ExtraToolsPanelToggleBtn, "Tools", VisibilityTarget::ExtraToolsPanel);
  tabs.emplace_back(ButtonTarget::AirspacesPanelToggleBtn, "Airspaces", VisibilityTarget::AirspacePanel);
  // Has to stay the last tab, as Start sets its visibility through tabs.back().
  tabs.emplace_back(ButtonTarget::DeveloperPanelToggleBtn, "Developer", VisibilityTarget::DeveloperPanel);
}

void ConnectionsToolsPanelToggleManager::Start() {
  OnVisibility(VisibilityTarget::DevelopmentMode, [this](bool isOn) { isDevMode = isOn; });
  // The flag is read once, straight after subscribing, so it reflects only what has been delivered
  // by now; a later event changes the field but not the button.
  tabs.back().button.SetVisibility(isDevMode);
  TabbedPanel::Start();
}

DiagTelePanelManager::DiagTelePanelManager()
    : TabbedPanel(ButtonTarget::DiagTelePanelToggleBtn, VisibilityTarget::DiagTelePanel) {
  tabs.emplace_back(ButtonTarget::DiagnosticsPanelToggleBtn, "Diagnostics", VisibilityTarget::DiagnosticsFeed);
  tabs.emplace_back(ButtonTarget::TelemetryPanelToggleBtn, "Telemetry", VisibilityTarget::TelemetryData);
}

void DiagnosticsPanelTextReceiver::Start() {
  listeners.OnEvent<DiagnosticsPanelTextEvent>(
      [text = Ref(Owner().Get<Text>())](const DiagnosticsPanelTextEvent& event) { text->Set(event.Builder); });
}

void LinkStatusText::Start() {
  const auto show = [text = Ref(Owner().Get<Text>())](const UIComponentStatusEvent& event) {
    // The state is the index: 3 gives "Connected", and at() throws for 4 or more.
    const LinkLook& look = kLinkLooks.at(static_cast<std::size_t>(event.State));
    text->Set(look.text);
    text->color = look.color;
  };
  // Until an event for this link arrives, the text shows the state of a default-constructed one.
  show({});
  listeners.OnEvent<UIComponentStatusEvent>(UIComponentStatusEvent::When(link), show);
}

}  // namespace Corvendale::Panels
