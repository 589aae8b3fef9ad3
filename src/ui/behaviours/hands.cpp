/*
 * Drives what shows at the user's hands from tracked input and events. Over the big map,
 * ControllerHandDetection measures the gap between the palms in each frame and sends
 * VirtualHandsVisibilityEvent, to which the reactor and the cursor toggler listen. HandPanelTest
 * works apart from these: its palm constraint starts and stops a countdown routine that ends by
 * opening the menu.
 */
#include "ui/behaviours/hands.h"

#include <algorithm>

#include "core/logging/logger.h"
#include "engine/scene/scene.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

const Logger kLog("ControllerHandDetection");

constexpr float kControllerWidthMetres = 0.3F;
constexpr float kRestAheadMetres = 0.3F;
constexpr float kRestBelowMetres = 0.6F;
constexpr int kCountdownSeconds = 3;
constexpr float kPalettePitchDeg = 45;

}  // namespace

void HandJointFollower::LateUpdate() {
  visual->SetActive(Input::Current().Hand(hand).tracked);
  if (visual->IsActiveSelf()) visual->SetWorldPose(Input::Current().Joint(hand, joint).WorldPose());
}

void VirtualHandsVisibilityEventReactor::Start() {
  listeners.OnEvent<VirtualHandsVisibilityEvent>([this](const VirtualHandsVisibilityEvent& event) {
    const std::function<void()>& reaction = event.Visible ? onVisible : onInvisible;
    if (event.HasValue && reaction) reaction();
  });
}

void FingerCursorToggler::Start() {
  listeners.OnEvent<VirtualHandsVisibilityEvent>([this](const VirtualHandsVisibilityEvent& event) {
    // The mode is looked up when the hands' event arrives; a change of mode alone leaves the
    // cursor as it was.
    const ViewMode mode = Services::CurrentEventValue<ViewModeChangeEvent>().ViewMode;
    if (event.HasValue && std::ranges::count(affectedViewModes, mode) > 0) visuals->SetEnabled(event.Visible);
  });
}

void ControllerHandDetection::OnCreated() {
  kLog.Debug("Starting...");
  listeners.OnEvent<ViewpointToggleEvent>([this](const ViewpointToggleEvent& event) {
    if (event.Mode != TrackingMode::BigMap) HandsAreCloseEnough(false);
  });
}

void ControllerHandDetection::LateUpdate() {
  isBigMapVisible = Services::CurrentEventValue<ViewpointToggleEvent>().Mode == TrackingMode::BigMap;
  if (!isBigMapVisible) return;
  const HandState& left = Input::Current().Hand(Handedness::Left);
  const HandState& right = Input::Current().Hand(Handedness::Right);
  if (left.tracked && right.tracked) {
    // Placed before it is switched on, so that it appears at the midpoint. Palms 0.2 metres apart
    // count as holding the controller, while exactly 0.3 do not.
    blocker->SetPosition((left.palm.position + right.palm.position) / 2.0F);
    return HandsAreCloseEnough(Distance(left.palm.position, right.palm.position) < kControllerWidthMetres);
  }
  HandsAreCloseEnough(false);
  // Looking straight up or down leaves no level direction to normalize, so the object then stays
  // where it was.
  if (const Vec3 ahead = WithY(Head().Forward(), 0); ahead != kZero) {
    Owner().SetPosition(Head().Position() + Normalized(ahead) * kRestAheadMetres + kDown * kRestBelowMetres);
  }
}

void ControllerHandDetection::HandsAreCloseEnough(bool isControllerVisible) {
  blocker->SetActive(isControllerVisible);
  const auto& stored = Services::CurrentEventValue<VirtualHandsVisibilityEvent>();
  const bool visible = stored.HasValue && isBigMapVisible && !isControllerVisible;
  // LateUpdate comes here in each frame over the big map, so only a change is sent. With no value
  // stored yet, the first call sends false.
  if (!stored.HasValue || visible != stored.Visible) Services::Send(VirtualHandsVisibilityEvent(visible));
}

void HandPanelTest::OnCreated() {
  palms += handMenu->OnActivated.Subscribe([this] { OnHandActive(); });
  palms += handMenu->OnDeactivated.Subscribe([this] { OnHandDeactive(); });
}

void HandPanelTest::OnHandLost() {
  worldAttacher.Stop();
  text->Set(" ");
}

void HandPanelTest::OnHandDeactive() {
  menuOpener.Stop();
  text->Owner().Parent()->SetActive(false);
}

Task<> HandPanelTest::AttachToWorld() {
  // Shows 2, 1 and 0 for a second each.
  for (int left = kCountdownSeconds - 1; left >= 0; --left) {
    text->Set(std::to_string(left));
    co_await WaitSeconds(1);
  }
  text->Set(" ");
  handMenu->SetEnabled(false);
}

Task<> HandPanelTest::OpenMenu() {
  text->Owner().Parent()->SetActive(true);
  // The menu opens only once the countdown has run out; OnHandDeactive stops this routine, so
  // turning the palm away earlier keeps it from opening.
  co_await AttachToWorld();
  menu->SetActive(true);
  text->Owner().Parent()->SetActive(false);
}

void HandPanelTest::PaletView() {
  isPalet = !isPalet;
  // Only the pitch is replaced; the other two angles are kept.
  Owner().SetRotation(Euler(WithX(EulerAngles(Owner().Rotation()), isPalet ? kPalettePitchDeg : 0)));
}

void HandPanelTest::Close() {
  isPalet = false;
  menu->SetActive(false);
  // Undoes what the end of AttachToWorld switched off.
  handMenu->SetEnabled(true);
}

}  // namespace Corvendale::Ui
