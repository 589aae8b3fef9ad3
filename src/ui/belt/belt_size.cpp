/*
 * Sizes the ring of belt panels from a handle the user pulls, and keeps the result for the next
 * session. While the handle is held, each LateUpdate first moves the belt's offset, then fits the
 * radius and places the panels; on release the handle returns to the spot that matches the radius.
 * The same fitting runs for a moment after start-up if the user has not pulled the handle yet.
 */
#include "ui/belt/belt_size.h"

#include <algorithm>
#include <cmath>

#include "core/settings/platform.h"
#include "core/settings/user_data.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"
#include "services/events/application_events.h"
#include "services/events/panel_events.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr float kFurthestBackMetres = -0.15F;
constexpr float kNearClipMarginMetres = 0.03F;
constexpr double kInitialLayoutSeconds = 1;

}  // namespace

void PanelPosition::SetPanelPos(float panelAngle, float zOffset) {
  // The turn is about the ring's centre and the offset runs along the turned axis, so equal
  // offsets put panels on a circle.
  Owner().SetLocalRotation(Euler(0, panelAngle, 0));
  distOffset->SetLocalPosition(kForward * zOffset);
}

void BeltSizeAdjusments::Start() {
  // Read before LoadData, which writes this position back with only z changed.
  defaultPos = handleBar->LocalPosition();
  LoadData();
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::BigMapMode),
      [this](const UIComponentVisibilityEvent& event) {
        isBigMapShown = event.IsVisible;
        KeepMenusInPlace();
        PlacePanels();
      });
  listeners.OnEvent<StartupEvent>([this](const StartupEvent& event) {
    if (!event.IsReady) return;
    LoadData();
    if (!userRadius) initialLayout.Start(AdjustmentInit());
  });
}

void BeltSizeAdjusments::LoadData() {
  // A radius pulled in this session wins over the file, so a later StartupEvent does not undo it.
  radius = std::clamp(userRadius.value_or(UserDataFile::Load().BeltGuiPanelRadius), minRadius, maxRadius);
  ResetHandlePosition();
  PlacePanels();
}

Task<> BeltSizeAdjusments::AdjustmentInit() {
  isAdjusting = true;
  {
    const Finally end([this] { isAdjusting = false; });
    co_await WaitSeconds(kInitialLayoutSeconds);
  }
  ResetHandlePosition();
}

void BeltSizeAdjusments::Attach(Grabbable& grip) {
  listeners += grip.OnGrabbed.Subscribe([this] { OnGrabtarted(); });
  listeners += grip.OnReleased.Subscribe([this] { OnGrabCompleted(); });
}

void BeltSizeAdjusments::OnGrabtarted() {
  // Stopped first: ending the routine clears isAdjusting, which the grab needs set.
  initialLayout.Stop();
  isGrabbed = isAdjusting = true;
  Services::Send(UIInteractableStateEvent(UIComponentStateTarget::BeltGuiHandle, true));
}

void BeltSizeAdjusments::OnGrabCompleted() {
  Services::Send(UIInteractableStateEvent(UIComponentStateTarget::BeltGuiHandle, false));
  isGrabbed = isAdjusting = false;
  ResetHandlePosition();
}

void BeltSizeAdjusments::ResetHandlePosition() {
  defaultPos.z = std::clamp(radius - barOffset, kFurthestBackMetres, maxRadius - barOffset);
  handleBar->SetLocalPosition(defaultPos);
  handleBar->SetLocalRotation(kIdentity);
}

void BeltSizeAdjusments::LateUpdate() {
  if (isGrabbed) FollowHandle();
  if (isAdjusting) FitRing();
  // Only a pull counts as the user's radius. The initial layout fits the ring too, but gives
  // OnQuit nothing to save.
  if (isGrabbed) userRadius = radius;
}

void BeltSizeAdjusments::FollowHandle() {
  const float height = std::clamp(handleBar->Position().y - Head().Position().y, heightOffsetMin, heightOffsetMax);
  // Negative once the handle is inside minRadius: z 0.3 with minRadius 0.4 gives -0.1, which draws
  // the belt back.
  float forward = handleBar->LocalPosition().z - minRadius;
  if (PlatformTools::BehavesAs(Platform::MagicLeap)) {
    // Its near plane is so far out that it would cut the handle off.
    const float near = Camera::Main().nearClip + kNearClipMarginMetres;
    // The root is how far forward a handle at this height clears the near distance: near 0.5 and
    // height -0.3 give 0.4. A handle hanging lower than near is clear already, and the root would
    // be of a negative number.
    if (near >= -height) forward = std::max(forward, barOffset + std::sqrt(near * near - height * height) - radius);
  }
  orbiter->SetWorldOffset({0, height, std::clamp(forward, kFurthestBackMetres, 0.0F)});
}

void BeltSizeAdjusments::FitRing() {
  const float reach = std::clamp(handleBar->LocalPosition().z + barOffset, minRadius, maxRadius);
  const float headDistance = Length(WithY(Head().Position() - Owner().Parent()->Position(), 0));
  radius = std::clamp(headDistance, reach, maxRadius);
  // Moves the centre back by what radius exceeds reach, so the front stays at the handle: reach
  // 0.5 and radius 0.7 give -0.2.
  Owner().SetLocalPosition(kForward * (reach - radius));
  PlacePanels();
}

void BeltSizeAdjusments::PlacePanels() {
  const float stepDeg = std::atan2(distBetweenPanels, radius) * kRadToDeg;
  int place = -middlePanel;
  for (const Ref<PanelPosition>& slot : panelPositions) {
    // With five slots and middlePanel 2 the places run from -2 to 2. The big map sends -1 and 1
    // out to -2 and 2, which clears both sides of the middle.
    const int steps = isBigMapShown && std::abs(place) == 1 ? 2 * place : place;
    slot->SetPanelPos(stepDeg * static_cast<float>(steps), radius);
    ++place;
  }
  if (menusSlot) menusSlot->SetPanelPos(stepDeg * static_cast<float>(menusPanel - middlePanel), radius);
}

void BeltSizeAdjusments::KeepMenusInPlace() {
  if (!menus || !menusColumn) return;
  Object& section = *menus;
  // A repeated event ends here; otherwise menusHome would become the column itself and the way
  // back would be lost.
  if (isBigMapShown == (section.Parent() == menusColumn.Get())) return;
  Object& from = *section.Parent();
  if (isBigMapShown) {
    menusHome = from;
    menusIndex = section.SiblingIndex();
    section.SetParent(*menusColumn, Keep::Local);
  } else if (menusHome) {
    section.SetParent(*menusHome, Keep::Local);
    section.SetSiblingIndex(menusIndex);
  }
  for (Object* column : {&from, section.Parent()}) {
    if (auto* element = column->Get<Element>()) element->Invalidate();
  }
}

void BeltSizeAdjusments::OnQuit() {
  if (!userRadius) return;
  UserDataFile::Update([this](UserData& settings) {
    settings.BeltGuiVerticalOffsetFromHeadMeters = orbiter->GetWorldOffset().y;
    settings.BeltGuiVerticalOffsetFromCenterMeters = orbiter->GetWorldOffset().z;
    settings.BeltGuiPanelRadius = *userRadius;
  });
}

}  // namespace Corvendale::Ui
