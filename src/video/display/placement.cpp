/*
 * Puts video panels and cameras where the user wants them, driven by application, view mode and
 * gesture events. Components subscribe when created or started and then mostly wait for events.
 * The gesture handler keeps the state of a pinch and calls Begin once at its start, then Adjust
 * for that event and each later one, so the positioners compute from a stored starting pose
 * instead of adding up changes.
 */
#include "video/display/placement.h"

#include <algorithm>

#include "engine/render/render_node.h"
#include "engine/scene/scene.h"
#include "services/events/application_events.h"
#include "video/projection/projector.h"

namespace Corvendale::Video {

using namespace Engine;

namespace {

constexpr float kHalfTurnDeg = 180;
constexpr float kZoomDegPerDelta = 50;
constexpr float kPushMetresPerDelta = -5;
constexpr float kNearlyVertical = 0.99F;
constexpr float kCentreOffsetPerSize = -0.87F;

}  // namespace

void VideoModeUI::OnCreated() {
  videoPanel->SetActive(false);
  // The panel stays hidden until the first calibration, as its place depends on the head's pose.
  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& event) {
    if (event.State != ApplicationStates::Calibrated) return;
    TurnWithHead();
    Owner().SetPosition(Head().Position() + kDown * kDropMetres);
    videoPanel->SetActive(true);
  });
  listeners.OnEvent<UIModeSwitchEvent>([this](const UIModeSwitchEvent& event) {
    // Only the heading is renewed here; the position stays as the last calibration left it.
    if (event.Mode != UIMode::Default) TurnWithHead();
  });
}

void VideoModeUI::TurnWithHead() const {
  // Only the head's yaw is used, so a tilted head does not tilt the panel. A yaw of 30 gives 210.
  Owner().SetRotation(Euler(0, EulerAngles(Head().Rotation()).y + kHalfTurnDeg, 0));
}

void ViewModeGate::OnCreated() {
  // Normal is assumed until the first event names another mode.
  Show(ViewMode::Normal);
  listeners.OnEvent<ViewModeChangeEvent>([this](const ViewModeChangeEvent& event) { Show(event.ViewMode); });
}

void ViewModeGate::Show(ViewMode current) const { target->SetActive(std::ranges::count(modes, current) > 0); }

void PositioningGesture::OnCreated() {
  listeners.OnEvent<VideoPositioningEvent>([this](const VideoPositioningEvent& event) {
    if (Services::CurrentEventValue<ViewModeChangeEvent>().ViewMode != activeViewMode) return;
    // The old flag is kept to tell a first event from a later one: false then true runs Begin,
    // true then true only adjusts.
    const bool wasAdjusting = std::exchange(adjusting, event.AdjustingStarted);
    if (!adjusting) return;
    if (!wasAdjusting) Begin();
    Adjust(event);
  });
}

void VideoPositioner::Begin() {
  startRotation = Owner().Rotation();
  initialFOV = Owner().GetOrAdd<Camera>().fieldOfViewDeg;
}

void VideoPositioner::Adjust(const VideoPositioningEvent& event) {
  const Quat head = Head().Rotation();
  // The delta is given in the head's axes. Head and inverse around it turn it into world axes
  // before it acts on the start rotation.
  Owner().SetRotation(head * event.RotationDelta * Inverse(head) * startRotation);
  // Looking again along the same forward takes out any roll. Within about 8 degrees of vertical
  // that is skipped, as up no longer fixes a heading there.
  if (std::abs(Dot(Owner().Forward(), kUp)) < kNearlyVertical) Owner().SetRotation(LookRotation(Owner().Forward()));
  // A delta of 0.1 widens the starting angle by 5 degrees.
  SetFieldOfView(Owner().GetOrAdd<Camera>(), initialFOV + event.PositionDelta * kZoomDegPerDelta);
}

void VideoPositioner2::Begin() {
  startRotation = Owner().LocalRotation();
  initialPosition = offset->LocalPosition();
}

void VideoPositioner2::Adjust(const VideoPositioningEvent& event) {
  Owner().SetLocalRotation(Euler(0, EulerAngles(event.RotationDelta * startRotation).y, 0));
  // The minus in the factor reverses the direction: a delta of 0.1 moves the child 0.5 against
  // forward.
  if (adjustDistance)
    offset->SetLocalPosition(initialPosition + kForward * (event.PositionDelta * kPushMetresPerDelta));
}

void DetachablePanelCenterOffset::Start() {
  listeners.OnEvent<VideoDisplaySizeEvent>(VideoDisplaySizeEvent::When(VideoDisplayId::DroneIndicatorDisplay),
                                           [this](const VideoDisplaySizeEvent& event) {
                                             Owner().SetLocalPosition({event.Size * kCentreOffsetPerSize, 0, 0});
                                           });
}

void DroneVideoBillboarder::Start() {
  normalVideo->SetActive(false);
  bilboardedVideo->SetActive(true);
}

void MaterialSetter::Start() {
  const auto* provider = materialProvider ? materialProvider->Get<IMaterialProvider>() : nullptr;
  if (auto* renderer = Owner().Get<Renderer>(); renderer != nullptr && provider != nullptr)
    renderer->material = provider->GetMaterial();
}

}  // namespace Corvendale::Video
