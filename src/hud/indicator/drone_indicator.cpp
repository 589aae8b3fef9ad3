/*
 * Moves the marker towards the predicted drone position each frame, measures how it lies from the
 * head, announces the new position and then lets the elements redraw from those figures. Creation
 * builds the elements, scopes them to a drone if there may be several, initializes them and
 * subscribes last, so that events find them ready. Calibration, focus and view mode each show or
 * hide the elements through SetElementsActive, and the latest call wins.
 */
#include "hud/indicator/drone_indicator.h"

#include <cmath>

#include "core/logging/logger.h"
#include "core/records/telemetry_values.h"
#include "core/settings/user_data.h"
#include "engine/scene/scene.h"
#include "hud/indicator/detachable_panel.h"
#include "hud/indicator/drone_feed.h"
#include "hud/indicator/elements.h"
#include "services/events/application_events.h"
#include "services/events/drone_events.h"
#include "services/events/view_events.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

const Logger kLog("DroneIndicator");

}  // namespace

// The reference is set first because OnInitialize may already use the indicator.
void DroneIndicatorElement::Initialize(DroneIndicator& indicator) {
  droneIndicator = indicator;
  OnInitialize();
}

// An exception stays within its element, so the others still get their update in the same frame. A
// later success clears the flag, and a new failure is then logged again.
void DroneIndicatorElement::UpdateElement() {
  if (!elementIsActive) return;
  try {
    OnUpdateElement();
    isFailing = false;
  } catch (...) {
    if (!std::exchange(isFailing, true)) kLog.Error(std::current_exception(), "Element {} failed", Owner().Name());
  }
}

// The flag changes before the hook runs, so IsElementActive gives the new state there. Asking for
// the present state does nothing.
void DroneIndicatorElement::SetElementActive(bool active) {
  if (std::exchange(elementIsActive, active) == active) return;
  Owner().SetActive(active);
  OnElementActiveChanged();
}

float DroneIndicator::CurrentBracketSize() const { return brackets->CurrentBracketSize(); }

void DroneIndicator::SetElementsActive(bool active) {
  for (const auto& element : elements) {
    if (element) element->SetElementActive(active);
  }
}

void DroneIndicator::OnCreated() {
  Owner().SetRotation(kIdentity);
  Owner().SetLocalScale(1);
  // Gives the elements a real distance and direction to read during their initialization, before
  // the first Step.
  Measure(Owner().Position());

  // Elements are updated in the order of creation. The brackets come first so that those after
  // them read this frame's bracket size and not the last one's.
  brackets = CreateElement(Owner(), "Brackets", bracketsTemplate).Get<DroneIndicatorBrackets>();
  if (backgroundBlockerTemplate) CreateElement(Owner(), "Background blocker", backgroundBlockerTemplate);
  // It hangs from the scene's root, not from this object. It therefore needs a scope of its own
  // below, and OnDestroyed has to destroy it explicitly.
  detachablePanel = CreateElement(Scene::Current().Root(), "Detachable panel", detachablePanelTemplate)
                        .Get<DroneIndicatorDetachablePanel>();
  sensedHeightLine = CreateElement(Owner(), "Sensored height", sensoredHeightVisualizerTemplate)
                         .Get<DroneIndicatorSensoredHeightVisualizer>();
  if (hazardWarningTemplate) CreateElement(Owner(), "Hazard warning", hazardWarningTemplate);
  const bool isOneOfSeveral = UserDataFile::Load().ExperimentalNewMarkerSystemUsed;
  // The scopes must be in place before the elements are initialized, as a DroneFeed looks for its
  // scope just once, when it is made.
  if (isOneOfSeveral) {
    Owner().Add<DroneScope>(id);
    detachablePanel->Owner().Add<DroneScope>(id);
  }
  for (const auto& element : elements) element->Initialize(*this);
  // Elements start active while this flag starts false, so they are hidden until the application
  // is calibrated.
  SetElementsActive(elementsCurrentlyActive);

  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& application) {
    const bool active = application.State == ApplicationStates::Calibrated;
    // Acts on a change alone: a repeated state does not undo what focus or the view mode has set
    // since.
    if (std::exchange(elementsCurrentlyActive, active) != active) SetElementsActive(active);
  });
  if (isOneOfSeveral) FollowOwnDrone();
  listeners += Scene::Current().On(Phase::PreLateUpdate, [this] { Step(); });
}

void DroneIndicator::OnDestroyed() {
  // The frame step and the events stop first, so they cannot reach elements that are being
  // disposed of.
  listeners.Dispose();
  for (const auto& element : elements) {
    if (element) element->Dispose();
  }
  if (detachablePanel) detachablePanel->Owner().Destroy();
}

Object& DroneIndicator::CreateElement(Object& parent, std::string name, const Template& build) {
  Object& object = Instantiate(parent, std::move(name), build);
  // The template must have put an element on the object, since OnCreated initializes the entries
  // without checking them.
  elements.emplace_back(object.Get<DroneIndicatorElement>());
  return object;
}

void DroneIndicator::FollowOwnDrone() {
  listeners.OnEvent<IndicatorFocusEvent>([this](const IndicatorFocusEvent& focus) {
    // Focus on another drone ends this one's.
    if (focus.Id != id) return detachablePanel->StopFocusing();
    SetElementsActive(true);
    detachablePanel->StartFocusing();
  });
  DroneFeed(*this, listeners).On<DroneAttitude>([this](const DroneAttitude& attitude) {
    detachablePanel->UpdateHeading(static_cast<float>(attitude.Value.Yaw));
  });
}

void DroneIndicator::Step() {
  if (!predictedDroneIndicator || IsDestroyed()) return;
  // Eased by the share of the way that the smoothing covers in this frame's time, whatever the frame's length: a share
  // in proportion to the frame's length would follow more closely in long frames, as far as overshooting along with
  // the prediction where that overshoots.
  const float share = Time::EasedShare(kSmoothSeconds);
  Owner().SetPosition(Lerp(Owner().Position(), predictedDroneIndicator->Position(), share));
  // Read once: until something reads its transform, each read works the place out again from the parent's.
  const Vec3 position = Owner().Position();
  Measure(position);
  Services::Send(DroneSmoothedPositionEvent(id, position));
  for (const auto& element : elements) {
    if (element) element->UpdateElement();
  }
}

// Points from the head to the marker, so the billboard's forward leads away from the user. A head
// at (0, 2, 0) and a marker at (3, 2, 4) give (3, 0, 4) and a distance of 5. The scale comes last,
// as it needs that distance.
void DroneIndicator::Measure(const Vec3& position) {
  vectorFromUser = position - Head().Position();
  billboardRotation = LookRotation(vectorFromUser);
  distanceToUser = Length(vectorFromUser);
  indicatorScale = GetIndicatorScaleAtDistance(distanceToUser);
}

void IndicatorViewModeReactor::Start() {
  const Ref<DroneIndicator> indicator = Owner().Get<DroneIndicator>();
  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& application) {
    indicatorActivity = application.State == ApplicationStates::Calibrated;
  });
  listeners.OnEvent<StartupEvent>([this](const StartupEvent& startup) { startedUp = startup.IsReady; });
  // Calibration is merely noted above and takes effect here at the next change of view. A change
  // before startup is ready is dropped, not made up for later.
  listeners.OnEvent<ViewModeChangeEvent>([this, indicator](const ViewModeChangeEvent& view) {
    const bool seesRealWorld = view.ViewMode == ViewMode::Normal || view.ViewMode == ViewMode::BigMap;
    if (startedUp) indicator->SetElementsActive(seesRealWorld && indicatorActivity);
  });
}

}  // namespace Corvendale::Hud
