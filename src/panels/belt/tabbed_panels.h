#pragma once

#include <deque>
#include <vector>

#include "engine/text/text.h"
#include "panels/event_receiver.h"

namespace Corvendale::Panels {

// A panel that is closed, or shows one of its pages. Both go over the bus, so anyone may open a page by its target.
// Opening the panel lands on the first page.
class TabbedPanel : public EventReceiver {
 public:
  Engine::Ref<Engine::Object> panelMain;  // its children are the pages, in the order of the tabs
  Engine::Ref<Engine::Object> open;
  Engine::Ref<Engine::Object> closed;
  Engine::Ref<Engine::Text> title;
  Engine::Icon minimiseIcon = Engine::Icon::ExpandMore;
  Engine::Icon maximiseIcon = Engine::Icon::ExpandLess;

 protected:
  // The tab of one page.
  struct Tab {
    Tab(ButtonTarget target, std::string label, VisibilityTarget page)
        : button(target, true, {std::move(label)}), page(page) {}

    Ui::ButtonController button;
    VisibilityTarget page;
  };

  TabbedPanel(ButtonTarget toggleTarget, VisibilityTarget panelTarget)
      : panelToggleBtn(toggleTarget, true, true, {}), panelTarget(panelTarget) {}

  void Start() override;

  std::deque<Tab> tabs;

 private:
  // Null closes the panel.
  void Select(const Tab* selected);

  Ui::ButtonController panelToggleBtn;
  VisibilityTarget panelTarget;
};

// The tools panel. Its last tab is offered only if development mode is on when it starts.
class ConnectionsToolsPanelToggleManager final : public TabbedPanel {
 public:
  ConnectionsToolsPanelToggleManager();

 private:
  void Start() override;

  bool isDevMode = false;
};

// The diagnostics and telemetry panel.
class DiagTelePanelManager final : public TabbedPanel {
 public:
  DiagTelePanelManager();
};

// Shows the message feed's full text in the text on its object.
class DiagnosticsPanelTextReceiver final : public EventReceiver {
 private:
  void Start() override;
};

// Says in words how a link stands, in the text on its object.
class LinkStatusText final : public EventReceiver {
 public:
  explicit LinkStatusText(UIComponentStateTarget link) : link(link) {}

 private:
  void Start() override;

  UIComponentStateTarget link;
};

}  // namespace Corvendale::Panels
