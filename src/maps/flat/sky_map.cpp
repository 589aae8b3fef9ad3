/*
 * Decides in each late update whether the picture is shown, and while it is, has the camera render
 * at most ten times a second. The visibility event only stores a flag; the head's tilt, the small
 * map's state, true north and the view mode are polled.
 */
#include "maps/flat/sky_map.h"

#include "engine/scene/scene.h"
#include "services/events/calibration_events.h"
#include "services/events/view_events.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

// Two angles above the horizon, so that it does not flicker at the limit.
constexpr float kShowAboveDeg = 25;
constexpr float kHideBelowDeg = 18;
constexpr double kPictureSeconds = 0.1;

}  // namespace

void SkyMap::Start() {
  OnVisibility(listeners, UIComponentVisibilityTarget::SkyMap, [this](bool on) { isSwitchedOn = on; });
}

void SkyMap::LateUpdate() {
  // The limit depends on the picture's present state: at 20 degrees a shown picture stays and a
  // hidden one stays hidden.
  const float limitDeg = picture->IsActiveSelf() ? kHideBelowDeg : kShowAboveDeg;
  const bool looksUp = Head().Forward().y > std::sin(limitDeg * kDegToRad);
  const bool hasSmallMap = !map->IsBig() && map->Frame().IsActiveInHierarchy();
  const bool shown = isSwitchedOn && looksUp && hasSmallMap &&
                     Services::CurrentEventValue<TrueNorthDegEvent>().HasValue &&
                     Services::CurrentEventValue<ViewModeChangeEvent>().ViewMode == ViewMode::Normal;
  picture->SetActive(shown);
  if (!shown || Time::Now() < nextPictureAt) return;
  nextPictureAt = Time::Now() + kPictureSeconds;
  camera->Render();
}

}  // namespace Corvendale::Maps
