/*
 * Shows and hides things by view mode, viewpoint and demo state. On a ViewpointToggleEvent,
 * RequestForCurrentViewpoint looks the viewpoint up in visibleModes and hands the answer to the
 * subclass's Request, where the demo flags can turn a yes into a no but never the reverse. An
 * element applies it after a short delay; a globe waits for its tiles if only its renderers are
 * switched. The hider and the highlight listen to the view mode itself instead.
 */
#include "panels/view/visibility.h"

#include <algorithm>

#include "engine/widgets/controls.h"
#include "mapkit/globe/tileset.h"
#include "services/events/calibration_events.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

constexpr double kHiddenSeconds = 0.5;
constexpr double kRequestDelaySeconds = 0.1;
constexpr double kLoadStartSeconds = 1;
constexpr double kLoadPollSeconds = 0.1;
constexpr float kLoadedPercent = 100;

void SetRenderersEnabled(const Object& root, bool areEnabled, LayerMask layers = LayerMask::All()) {
  for (Renderer* renderer : root.AllInChildren<Renderer>()) {
    if (layers.Contains(renderer->Owner().Layer())) renderer->SetEnabled(areEnabled);
  }
}

}  // namespace

void ShownWithContents::LateUpdate() {
  if (!shown || !contents) return;
  const auto children = contents->Children();
  // Goes by each child's own flag, so that hiding an object above the contents does not in itself
  // count as having no buttons.
  const bool any = std::ranges::any_of(children, [](const Object& child) { return child.IsActiveSelf(); });
  if (shown->IsActiveSelf() != any) shown->SetActive(any);
}

void ViewModeToggleHider::OnCreated() {
  listeners.OnEvent<ViewModeChangeEvent>([this](const ViewModeChangeEvent& event) {
    if (event.ViewMode == ViewMode::Normal) hiding.Restart(HideBriefly());
  });
}

Task<> ViewModeToggleHider::HideBriefly() {
  target->SetActive(false);
  co_await WaitSeconds(kHiddenSeconds);
  // The target may have gone during the wait, so it is checked again.
  if (target) target->SetActive(true);
}

void ViewModeHighlight::Start() {
  listeners.OnEvent<ViewModeChangeEvent>(
      [this](const ViewModeChangeEvent& event) { Owner().Get<Button>()->SetToggled(event.ViewMode == mode); });
}

void ViewModeVisibility::ToggleVisibility() {
  // Before the first announcement the event holds no viewpoint, and its default mode must not be
  // taken for one.
  if (Services::CurrentEventValue<ViewpointToggleEvent>().HasValue) RequestForCurrentViewpoint();
}

void ViewModeVisibility::RequestForCurrentViewpoint() {
  // An empty list hides the object from every viewpoint; a mode listed twice does no harm.
  Request(std::ranges::count(visibleModes, Services::CurrentEventValue<ViewpointToggleEvent>().Mode) > 0);
}

const DemoModeControlEvent& ViewModeVisibility::DemoState() {
  return Services::CurrentEventValue<DemoModeControlEvent>();
}

void ViewModeElementVisibility::Connect() {
  // Connect may be called early and then again by OnCreated; only the first call requests and
  // subscribes.
  if (std::exchange(isConnected, true)) return;
  // First, so that on an object that is activated late the viewpoint in force has the last word.
  Request(startVisible);
  listeners.OnEvent<ViewpointToggleEvent>([this] { RequestForCurrentViewpoint(); });
}

Task<> ViewModeElementVisibility::ApplyLater(bool isVisible) {
  co_await WaitSeconds(kRequestDelaySeconds);
  // The demo state is read after the wait, so the one in force when the change is applied decides
  // which flag counts.
  isVisible = isVisible && (DemoState().IsDemomode() ? enabledInDemoMode : enabledInFlightMode);
  if (setOnlyRendering) {
    SetRenderersEnabled(Owner(), isVisible);
  } else {
    Owner().SetActive(isVisible);
  }
}

void ViewModeGlobeVisibility::Start() {
  Request(startVisible);
  listeners.OnEvent<ViewpointToggleEvent>([this] { RequestForCurrentViewpoint(); });
  listeners.OnEvent<OriginLocationEvent>([this] { RequestForCurrentViewpoint(); });
}

void ViewModeGlobeVisibility::Request(bool isVisible) {
  if (DemoState().IsDemomode()) isVisible = isVisible && enabledInDemoMode;
  // Not written as the opposite of the test above: a state that meets neither condition leaves the
  // request as it came.
  if (DemoState().State == DemoModeState::DemoOff) {
    if (customMapHoleOverlay) customMapHoleOverlay->SetEnabled(false);
    isVisible = isVisible && enabledInFlightMode;
  }
  // The order matters: setOnlyRendering wins over keepsLoading, and only this way waits for the
  // tiles. The last way needs tilesetRoot or tileset to be set.
  if (setOnlyRendering) return applying.Restart(ApplyOnceLoaded(isVisible));
  if (keepsLoading && tileset) return tileset->SetHidden(!isVisible);
  (tilesetRoot ? *tilesetRoot : tileset->Owner()).SetActive(isVisible);
}

Task<> ViewModeGlobeVisibility::ApplyOnceLoaded(bool isVisible) {
  co_await WaitSeconds(kLoadStartSeconds);
  while (tileset && tileset->LoadProgress() < kLoadedPercent) co_await WaitSeconds(kLoadPollSeconds);
  // Reached at full progress, or as soon as the tileset is gone. World markers are left as they
  // are.
  SetRenderersEnabled(Owner(), isVisible, LayerMask::All().Without(Layers::WorldMarker));
}

}  // namespace Corvendale::Panels
