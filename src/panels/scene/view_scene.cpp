#include "engine/scene/scene.h"
#include "engine/widgets/solvers.h"
#include "mapkit/globe/tileset.h"
#include "panels/scene/panels_scene.h"
#include "panels/scene/parts.h"
#include "panels/view/proximity_trigger.h"
#include "panels/view/sign_clearance.h"
#include "panels/view/view_modes.h"
#include "panels/view/visibility.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

// From the room's origin, in metres: high up and behind, so that a level gaze takes in the whole field.
constexpr Vec3 kSkyViewpoint{0, 50, -110};
// Within reach, and above the middle of the view.
constexpr float kExitDistance = 0.55F;
constexpr float kExitAboveEyesMetres = 0.195F;
constexpr float kExitSlackDeg = 3;
constexpr float kPlayWidth = 0.12F;

void AddModeTile(Object& row, std::string_view label, Icon icon, ButtonTarget target, ViewMode mode) {
  AddTile(row, label, icon, target).Owner().Add<ViewModeHighlight>(mode);
}

void BuildModesBar(const Ui::Stage& stage) {
  Object& bar = AddBar(stage.modes, "Modes");
  Button& play = AddToggle(bar, "Play", ButtonTarget::DemoModePlayToggleBtn, Icon::PlayArrow);
  play.SetKind(ButtonKind::Primary);
  play.label->style.bold = true;
  play.label->style.fontSize = Theme::kTitleSize;
  Widgets::Sized(play, kPlayWidth);
  // The big map is a mode too, which only its own button ends.
  Object& views =
      Widgets::Row(AddShownWith(bar, VisibilityTarget::BigMapMode, true), {.spacing = Theme::kTightSpacing});
  AddModeTile(views, "Normal View", Icon::Visibility, ButtonTarget::ViewModeNormalBtn, ViewMode::Normal);
  AddModeTile(views, "Sky View", Icon::Landscape, ButtonTarget::ViewModeSkyBtn, ViewMode::Sky);
  AddModeTile(views, "EFPV View", Icon::Videocam, ButtonTarget::ViewModeEFPVBtn, ViewMode::EFPV);
  // What stands behind the belt gives way to the bar as it is shown, which is narrower than its column without the
  // demo's button or in the big map's mode, rather than to the empty ends of the column.
  Object* backing = &bar;
  while (backing->Get<Shape>() == nullptr) backing = backing->Parent();
  for (Ref<Object>& panel : stage.belt.Get<Ui::HudClearance>()->panels) {
    if (panel == &stage.modes) panel = *backing;
  }
}

// It stands alone and keeps itself in sight, so that a wave of the hand brings the real surroundings back. It steps
// aside from a waypoint that comes to lie behind it, as one does in the EFPV view.
void BuildExitButton(Object& parent) {
  auto& solver = parent.AddChild("Exit view").Add<RadialView>();
  solver.minDistance = solver.maxDistance = kExitDistance;
  solver.maxViewDegrees = kExitSlackDeg;
  solver.fixedVerticalPosition = kExitAboveEyesMetres;
  solver.smoothing = false;
  auto& clearance = solver.Owner().AddChild("Clear of signs").Add<SignClearance>();
  Button& exit = Widgets::Button(clearance.Owner(), "Exit View", Icon::Close, ButtonKind::Primary);
  clearance.held = exit.Owner();
  exit.pressByTouch = false;
  exit.Owner().Add<ButtonProximityTrigger>();
  exit.Owner().SetActive(false);
  Ui::BindButton(exit, ButtonTarget::ExitViewModeBtn);
}

Object& BuildDroneTarget(Object& parent, Object& drone) {
  auto& follower = parent.AddChild("Drone viewpoint").Add<TransformFollower>();
  follower.positionTarget = drone;
  follower.followPosition = true;
  // In the update, so that the view goes to where the drone stands this frame before the frame's late work.
  follower.updateMode = TransformFollower::UpdateMode::Update;
  return follower.Owner();
}

// The life-size terrain stands in for the real one where that cannot be seen. It loads in the normal view too, hidden,
// so that a virtual view opens on its ground in full detail rather than on the coarse tiles that a start from nothing
// shows for seconds, a tile a frame.
void ShowTerrainInVirtualViews(Object& holder, MapKit::Tileset& terrain) {
  auto& visibility = holder.Add<ViewModeGlobeVisibility>();
  visibility.tileset = terrain;
  visibility.keepsLoading = true;
  visibility.setOnlyRendering = visibility.startVisible = false;
  visibility.visibleModes = {TrackingMode::SkyView, TrackingMode::FPV};
}

}  // namespace

void BuildViewModes(const Ui::Stage& stage, Object& drone, MapKit::Tileset& terrain) {
  // What the user operates travels with them.
  Object& carried = stage.root.AddChild("Carried panels");
  stage.belt.SetParent(carried);
  BuildExitButton(carried);
  BuildModesBar(stage);

  auto& modes = AddManager<ViewModeManager>(stage, "View modes");
  Object& world = *PlaySpace().Parent();
  modes.centerEye = Head();
  modes.playSpace = modes.trackingSpace = PlaySpace();
  modes.beltGUI = carried;
  modes.followTarget = BuildDroneTarget(world, drone);
  modes.followTargetSky = world.AddChild("Sky viewpoint", kSkyViewpoint);
  modes.Owner().Add<CameraModeManager>();
  modes.Owner().Add<PassthroughHandler>();
  modes.Owner().Add<FloorLevelFallbackHandler>();
  ShowTerrainInVirtualViews(modes.Owner(), terrain);
}

}  // namespace Corvendale::Panels
