#pragma once

#include <vector>

#include "panels/event_receiver.h"
#include "services/events/demo_events.h"
#include "services/events/view_events.h"

namespace Corvendale::Engine {
class Button;
}
namespace Corvendale::MapKit {
class Tileset;
}

// What shows in some view modes only.

namespace Corvendale::Panels {

// Hides its target for half a second at each return to the normal view.
class ViewModeToggleHider final : public EventReceiver {
 public:
  Engine::Ref<Engine::Object> target;

 private:
  void OnCreated() override;
  Task<> HideBriefly();

  TaskScope hiding;
};

// Shows `shown` only while `contents` has an active child: a bar whose buttons are all hidden, as the modes bar's are
// beside the big map outside the demo, shows no empty backing.
class ShownWithContents final : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> shown;
  Engine::Ref<Engine::Object> contents;

 private:
  void LateUpdate() override;
};

// Lights the button on its object while a view mode is in force.
class ViewModeHighlight final : public EventReceiver {
 public:
  explicit ViewModeHighlight(ViewMode mode) : mode(mode) {}

 private:
  void Start() override;

  ViewMode mode;
};

// Shows something from some viewpoints, and perhaps only in the demo or only outside it.
class ViewModeVisibility : public EventReceiver {
 public:
  bool setOnlyRendering = true;  // switches the renderers on and below its object, and leaves the object active
  std::vector<TrackingMode> visibleModes{TrackingMode::Default};
  bool startVisible = true;
  bool enabledInDemoMode = true;
  bool enabledInFlightMode = true;

  // Applies the current viewpoint again, if one has been announced.
  void ToggleVisibility();

 protected:
  void RequestForCurrentViewpoint();
  static const DemoModeControlEvent& DemoState();

 private:
  virtual void Request(bool isVisible) = 0;
};

// For its own object. A change takes effect a tenth of a second later.
class ViewModeElementVisibility final : public ViewModeVisibility {
 public:
  // Happens by itself when the object is first active; earlier for one that starts hidden.
  void Connect();

 private:
  void OnCreated() override { Connect(); }
  void Request(bool isVisible) override { StartTask(ApplyLater(isVisible)); }
  Task<> ApplyLater(bool isVisible);

  bool isConnected = false;
};

// For a globe, whose renderers are switched only once its tiles have loaded.
class ViewModeGlobeVisibility final : public ViewModeVisibility {
 public:
  Engine::Ref<MapKit::Tileset> tileset;
  Engine::Ref<Engine::Object> tilesetRoot;  // the tileset's own object, unless set
  // Without setOnlyRendering: the tileset is hidden rather than deactivated, and so goes on loading what the view
  // needs, to show it whole as soon as it is asked for.
  bool keepsLoading = false;
  Engine::Ref<Engine::Component> customMapHoleOverlay;  // optional; is disabled outside the demo

 private:
  void Start() override;
  void Request(bool isVisible) override;
  Task<> ApplyOnceLoaded(bool isVisible);

  TaskScope applying;
};

}  // namespace Corvendale::Panels
