#include "ui/scene/hands_scene.h"

#include "ui/behaviours/hands.h"
#include "ui/scene/buttons.h"
#include "ui/scene/panel_parts.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr Vec3 kPalmSize{0.075F, 0.02F, 0.09F};
constexpr float kFingertipDiameter = 0.012F;
constexpr float kHandAlpha = 0.35F;
constexpr Vec3 kControllerSize{0.26F, 0.12F, 0.26F};
// Narrow, so that hands on the remote controller do not open the menu.
constexpr float kPalmFacingDeg = 30;
constexpr float kHandMenuWidth = 0.26F;

// The follower sits on the parent and refers to a child marker, so one parent can carry followers
// for several joints. The size scales a sphere, which flattens the palm to 7.5 x 2 x 9 cm.
MeshRenderer& AddJointMarker(Object& parent, Handedness hand, HandJoint joint, const Vec3& size, Color color) {
  auto& follower = parent.Add<HandJointFollower>(hand, joint);
  follower.visual = parent.AddChild("Joint");
  follower.visual->SetLocalScale(size);
  auto& marker = follower.visual->Add<MeshRenderer>(Mesh::Sphere());
  marker.color = color;
  return marker;
}

// They stand in for the real hands where those are covered.
void BuildVirtualHands(Object& holder) {
  // Only the palm markers hang here, so the visibility events below leave the fingertip markers
  // alone.
  const Ref<Object> palms = holder.AddChild("Palms");
  palms->SetActive(false);
  // The reactor is on the holder because the palms start inactive and have to be woken from
  // outside.
  auto& reactor = holder.Add<VirtualHandsVisibilityEventReactor>();
  reactor.onVisible = [palms] { palms->SetActive(true); };
  reactor.onInvisible = [palms] { palms->SetActive(false); };

  for (const Handedness hand : kBothHands) {
    AddJointMarker(*palms, hand, HandJoint::Palm, kPalmSize, Theme::kMutedText.WithAlpha(kHandAlpha));
    auto& toggler = holder.Add<FingerCursorToggler>();
    toggler.visuals = AddJointMarker(holder, hand, HandJoint::IndexTip, Vec3(kFingertipDiameter), Theme::kAccent);
    toggler.affectedViewModes = {ViewMode::BigMap};
  }
}

void BuildControllerDetection(Object& holder) {
  Object& blocker = holder.AddChild("Controller blocker");
  blocker.SetLocalScale(kControllerSize);
  // The sphere writes depth without colour: it hides rendered things behind the controller but is
  // not seen itself.
  blocker.Add<MeshRenderer>(Mesh::Sphere(), Material{.blend = Blend::DepthOnly});
  blocker.SetActive(false);
  holder.Add<ControllerHandDetection>().blocker = blocker;
}

void BuildHandMenu(Object& holder) {
  const Ref<HandPanelTest> hand = holder.Add<HandPanelTest>();
  auto& constraint = holder.Add<PalmUpConstraint>();
  constraint.facingDegrees = kPalmFacingDeg;
  hand->handMenu = constraint;

  Object& countdown = Widgets::Panel(holder, "Hand menu countdown");
  hand->text = Widgets::Title(countdown, " ");
  countdown.SetActive(false);

  hand->menu = Widgets::Panel(holder, "Hand menu panel", kHandMenuWidth);
  AddDimmingControl(*hand->menu);
  Object& row = Widgets::Row(*hand->menu, {.along = Align::Fill});
  OnPress(Widgets::Button(row, "Tilt", Icon::Flip), [hand] { hand->PaletView(); });
  OnPress(Widgets::Button(row, "Close", Icon::Close), [hand] { hand->Close(); });
  hand->menu->SetActive(false);
}

}  // namespace

void BuildHands(Object& hands) {
  BuildVirtualHands(hands.AddChild("Virtual hands"));
  BuildControllerDetection(hands.AddChild("Controller detection"));
  BuildHandMenu(hands.AddChild("Hand menu"));
}

}  // namespace Corvendale::Ui
