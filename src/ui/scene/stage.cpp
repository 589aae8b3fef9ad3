#include "ui/scene/stage.h"

#include <array>

#include "engine/input/desktop_controls.h"
#include "engine/render/render_node.h"
#include "engine/scene/scene.h"
#include "ui/behaviours/hud_area.h"
#include "ui/behaviours/switches.h"
#include "ui/belt/belt_controls.h"
#include "ui/belt/belt_size.h"
#include "ui/calibration/world_root.h"
#include "ui/scene/buttons.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

// Far enough off that the eyes need not refocus much between it and the drone.
constexpr float kHudDistance = 1.4F;
constexpr Vec2 kHudCorner{0.58F, 0.34F};
constexpr float kFeedWidth = 0.38F;
constexpr float kPromptWidth = 0.32F;
constexpr float kStatusWidth = 0.26F;

// With these, neighbouring slots of Stage::kSlotWidth clear each other at every radius.
constexpr float kMinRadius = 0.45F;
constexpr float kMaxRadius = 0.8F;
constexpr float kDistBetweenPanels = 0.55F;
constexpr float kSlotLeanDeg = 38;
// Its top edge shows from about 20 degrees down; the belt must stand still before the eyes get there.
constexpr float kHoldPitchLowBeltDeg = 10;
constexpr float kHoldPitchHighBeltDeg = -10;
constexpr float kLeanOverMetres = 0.2F;

constexpr float kMapRowTop = 0.005F;
constexpr float kMapCentre = kMapRowTop + Theme::kTightSpacing + Stage::kMapDiameter / 2;
constexpr float kModesBottom = kMapCentre + Stage::kMapDiameter / 2 + Theme::kTightSpacing;
// The faces stand this far below the ring: low enough that the modes row at the top of the middle one stays whole in a
// view pitched down at the belt by 50 degrees, also once the Sky view sets the belt further out, and high enough that
// a level view still shows it whole.
constexpr float kFaceDrop = 0.05F;
// Below the faces, so that it clears the map's buttons at every height of the belt.
constexpr float kHandleDrop = kFaceDrop + 0.085F;
constexpr float kLockButtonAside = 0.14F;
// Between the map's menus and the display panel under them: their buttons stand out of the leaning face, and with
// less they seem to run into each other when seen from aside.
constexpr float kRightSlotSpacing = 0.03F;

constexpr Vec2 kBottomCentre{0.5F, 0};
constexpr Vec2 kTopCentre{0.5F, 1};

enum Slot { kFarLeft, kNearLeft, kMiddle, kNearRight, kFarRight, kSlotCount };

Object& AddSection(Object& parent, std::string name) {
  Object& column = Widgets::Column(parent);
  column.SetName(std::move(name));
  return column;
}

// Its `pivot` stays at `place` while it grows.
Object& AddColumn(Object& parent, std::string name, float width, const Vec2& place, const Vec2& pivot) {
  Object& column = Widgets::Sized(AddSection(parent, std::move(name)), width);
  column.SetLocalPosition({place, 0});
  Widgets::ElementOf(column).SetPivot(pivot);
  return column;
}

Object& AddHudColumn(Object& hud, std::string name, float width, const Vec2& place, const Vec2& pivot) {
  Object& column = AddColumn(hud, std::move(name), width, place, pivot);
  column.Add<HudArea>();
  return column;
}

Object& AddSlotColumn(Object& face, std::string name, float bottom = 0) {
  return AddColumn(face, std::move(name), Stage::kSlotWidth, {0, bottom}, kBottomCentre);
}

Object& AddLeaning(Object& parent, std::string name, const Vec3& place = kZero) {
  Object& object = parent.AddChild(std::move(name), place);
  object.SetLocalRotation(Euler(kSlotLeanDeg, 0, 0));
  return object;
}

// The parts of the belt that the stage is made from.
struct Belt {
  Ref<Object> root;
  Ref<Object> group;
  Ref<Object> handle;
  Ref<Object> lock;
  std::array<Ref<Object>, kSlotCount> faces;
  Ref<Object> menusFace;  // stays where the near right face usually stands
  Ref<BeltSizeAdjusments> size;
};

BeltGuiLimitedOrbiter& AddOrbiter(Object& belt, float highest) {
  auto& orbiter = belt.Add<BeltGuiLimitedOrbiter>();
  orbiter.curve = Curve::Linear({{orbiter.minOffset - highest, kHoldPitchHighBeltDeg}, {0, kHoldPitchLowBeltDeg}});
  belt.Add<BeltGuiMovementApplySettingsFromUserData>().beltGuiLimitedOrbiter = orbiter;
  belt.Add<BeltFollowingController>().solver = orbiter;
  return orbiter;
}

Object& AddHandleBar(Object& group, BeltSizeAdjusments& size) {
  Object& handle = group.AddChild("Handle bar");
  Object& grip = AddLeaning(handle, "Grip", kDown * kHandleDrop);
  size.handleBar = handle;
  auto& toggle = group.Add<PanelToggle>();
  toggle.target = UIComponentVisibilityTarget::BelGuiAdjuster;
  toggle.panelOpen = handle;
  size.Attach(Widgets::Handle(grip, handle));
  return grip;
}

Object& AddLockButton(Object& belt, Object& middleSlot, const BeltSizeAdjusments& size) {
  auto& following = belt.Add<ToggleFollowing>();
  following.iconLocked = Icon::PushPin;
  following.iconUnlocked = Icon::DirectionsWalk;

  Object& mount = AddLeaning(middleSlot, "Belt lock mount", {kLockButtonAside, -kHandleDrop, -size.barOffset});
  Button& button = BindButton(Widgets::Button(mount, "Lock", Icon::DirectionsWalk), ButtonTarget::BeltGuiLockToggleBtn);
  auto& proximity = button.Owner().Add<LockedButtonController>();
  proximity.beltCenterPivot = middleSlot;
  proximity.proximityDist = kLeanOverMetres;
  proximity.beltGuiLimitedorbiter = size.orbiter;
  return mount;
}

Belt BuildBelt(Object& parent) {
  Belt belt{.root = parent.AddChild("Belt")};
  belt.group = belt.root->AddChild("Belt group");
  auto& size = belt.group->AddChild("Ring").Add<BeltSizeAdjusments>();
  size.orbiter = AddOrbiter(*belt.root, size.heightOffsetMax);
  size.minRadius = kMinRadius;
  size.maxRadius = kMaxRadius;
  size.distBetweenPanels = kDistBetweenPanels;
  size.middlePanel = kMiddle;
  constexpr std::array<std::string_view, kSlotCount> kFaceNames{"Far left face", "Left face", "Middle face",
                                                                "Right face", "Far right face"};
  for (std::size_t i = 0; i < belt.faces.size(); ++i) {
    auto& slot = size.Owner().AddChild("Slot").Add<PanelPosition>();
    slot.distOffset = slot.Owner().AddChild("Offset");
    size.panelPositions.emplace_back(slot);
    belt.faces[i] = AddLeaning(*slot.distOffset, std::string(kFaceNames[i]), kDown * kFaceDrop);
  }
  auto& menus = size.Owner().AddChild("Menus slot").Add<PanelPosition>();
  menus.distOffset = menus.Owner().AddChild("Offset");
  size.menusSlot = menus;
  size.menusPanel = kNearRight;
  belt.menusFace = AddLeaning(*menus.distOffset, "Menus face", kDown * kFaceDrop);
  belt.size = size;
  belt.handle = AddHandleBar(*belt.group, size);
  belt.lock = AddLockButton(*belt.root, *size.panelPositions[kMiddle]->distOffset, size);
  return belt;
}

}  // namespace

Stage BuildStage(Object& root) {
  Object& managers = root.AddChild("Managers");
  Object& worldRoot = root.AddChild(kWorldRootName).Add<WorldRootPositioner>().Owner();
  Object& hud = Head().AddChild("HUD", kForward * kHudDistance);
  hud.SetLocalScale(kHudDistance / Theme::kReadingDistance);
  // Nothing in the world, however near, may hide the feed or the status icons.
  hud.Add<SortingGroup>().onTop = true;
  const Belt belt = BuildBelt(root);
  Object& left = AddSlotColumn(*belt.faces[kNearLeft], "Left slot");
  Object& middle = *belt.faces[kMiddle];
  Object& right = AddSlotColumn(*belt.faces[kNearRight], "Right slot");
  right.Get<Stack>()->SetStyle({.spacing = kRightSlotSpacing});

  const Stage stage{
      .root = root,
      .managers = managers,
      .worldRoot = worldRoot,
      .hud = hud,
      .hudFeed = AddHudColumn(hud, "Feed area", kFeedWidth, {-kHudCorner.x, kHudCorner.y}, {0, 1}),
      .hudPrompt = AddHudColumn(hud, "Prompt area", kPromptWidth, {0, kHudCorner.y}, kTopCentre),
      .hudStatus = AddHudColumn(hud, "Status area", kStatusWidth, kHudCorner, {1, 1}),
      .belt = *belt.root,
      .beltHandle = *belt.handle,
      .beltLock = *belt.lock,
      .diagnostics = AddSlotColumn(*belt.faces[kFarLeft], "Diagnostics area"),
      .calibration = AddSection(left, "Calibration area"),
      .system = AddSection(left, "System area"),
      .modes = AddSlotColumn(middle, "Modes area", kModesBottom),
      .map = middle.AddChild("Map area", kUp * kMapCentre),
      .mapRow = AddColumn(middle, "Map row area", Stage::kSlotWidth, {0, kMapRowTop}, kTopCentre),
      .mapMenus = AddSection(right, "Map menus area"),
      .display = AddSection(right, "Display area"),
      .tools = AddSlotColumn(*belt.faces[kFarRight], "Tools area"),
  };
  Object& menus = AddSlotColumn(*belt.menusFace, "Open menus slot");
  belt.size->menus = stage.mapMenus;
  belt.size->menusColumn = menus;
  // In a window, the strip that tells how to steer stands along the view's bottom edge, where the belt comes as the
  // user looks down; it gives way to the belt as the HUD's corners do.
  if (Object* help = Head().Find(Engine::DesktopControls::kHelpName)) help->Add<HudArea>();
  auto& clearance = stage.belt.Add<HudClearance>();
  clearance.worldGivesWay = true;
  for (Object* column : {&stage.diagnostics, &left, &stage.modes, &stage.mapRow, &right, &menus, &stage.tools}) {
    clearance.panels.emplace_back(*column);
  }
  auto& manager = stage.belt.Add<BeltGuiManager>();
  manager.beltGuiGroup = belt.group;
  manager.diagTelePanel = stage.diagnostics;
  manager.devTools = stage.tools;
  return stage;
}

}  // namespace Corvendale::Ui
