#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/settings/user_data.h"
#include "engine/render/camera.h"
#include "engine/widgets/layout.h"
#include "engine/widgets/widgets.h"
#include "services/events/application_events.h"
#include "services/events/panel_events.h"
#include "services/events/view_events.h"
#include "tests/ui/support/stage_test.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Ui {
namespace {

using namespace Engine;
using Testing::IsNear;

class Belt : public Testing::StageTest {
 protected:
  // The belt's heading once it has settled.
  float YawAfterLooking(float yawDeg, float pitchDeg) {
    user.PlaceHead(kHead, yawDeg, pitchDeg);
    RunFor(1500ms);
    return DeltaAngle(0, Heading(stage.belt.Forward()));
  }

  void PullHandle(const Vec3& by) {
    YawAfterLooking(0, 40);
    user.DragBetween(stage.beltHandle.Position(), stage.beltHandle.Position() + by, 1);
    RunFor(1500ms);
  }

  // With a glance down at the belt: the way to what its modes row stands before.
  Vec3 BehindModes() {
    Widgets::Box(stage.modes, {Stage::kSlotWidth, 0.07F});
    YawAfterLooking(0, 30);
    const auto seenModes = Seen(Head(), stage.modes);
    EXPECT_TRUE(seenModes);
    if (!seenModes) return kForward;
    return Head().TransformDirection(glm::normalize(Vec3((seenModes->min + seenModes->max) / 2.0F, 1)));
  }

  // As a drone's panel far ahead, facing the head.
  Object& AddFarPanel(const Vec3& at) {
    Object& panel = Widgets::Box(stage.root, {2, 1}, "Far panel");
    panel.SetPosition(at);
    panel.SetRotation(Head().Rotation());
    panel.Add<GivesWayToBelt>();
    return panel;
  }
};

// Moves its object where it is told late in the frame, as a drone panel's layout does.
class LateMover : public Component {
 public:
  std::optional<Vec3> to;

 private:
  void LateUpdate() override {
    if (to) Owner().SetPosition(*std::exchange(to, std::nullopt));
  }
};

TEST_F(Belt, FollowsALevelHeadAndIsDraggedByOneThatLooksDown) {
  Services::Send(ViewModeChangeEvent(ViewMode::Normal));
  EXPECT_NEAR(YawAfterLooking(170, 0), 170, 0.1);
  EXPECT_NEAR(YawAfterLooking(-115, 40), 170, 0.1);
  EXPECT_NEAR(YawAfterLooking(-90, 40), -170, 0.1);
  EXPECT_NEAR(YawAfterLooking(0, -30), 0, 0.1);
  EXPECT_THAT(stage.belt.Position(), IsNear({0, 1.2F, -0.05F}));

  Services::Send(ViewModeChangeEvent(ViewMode::Sky));
  EXPECT_NEAR(YawAfterLooking(-45, 0), 0, 0.1);
  EXPECT_THAT(stage.belt.Position(), IsNear({0, 1.2F, 0.05F}));
}

TEST_F(Belt, StaysWhileLockedOrWhileAMarkerIsCarried) {
  YawAfterLooking(0, 0);
  Services::Send(LockButtonControlEvent(false, true));
  EXPECT_NEAR(YawAfterLooking(40, 0), 0, 0.1);
  Services::Send(LockButtonControlEvent(true, true));
  EXPECT_NEAR(YawAfterLooking(40, 0), 40, 0.1);

  user.Click("Lock");
  Services::Send(LockButtonControlEvent(true, true));
  EXPECT_NEAR(YawAfterLooking(0, 0), 40, 0.1);
  user.Click("Unlock");
  EXPECT_NEAR(YawAfterLooking(0, 0), 0, 0.1);
}

// Beside the big map the outer panels hide, and the near side panels stand in their places, clear of the map's near
// corners, until it goes.
TEST_F(Belt, HidesDuringStartUpAndLosesTwoPanelsToTheBigMap) {
  RunFrames();
  Services::Send(StartupEvent(false));
  EXPECT_FALSE(stage.map.IsActiveInHierarchy());
  Services::Send(StartupEvent(true));
  const auto face = [](const Object& column) { return column.Parent()->Position(); };
  const Object& left = *stage.calibration.Parent();
  const Object& right = *stage.display.Parent();
  const Vec3 leftBefore = face(left);
  const Vec3 rightBefore = face(right);
  const Vec3 farLeft = face(stage.diagnostics);
  const Vec3 farRight = face(stage.tools);
  Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, true));
  EXPECT_TRUE(stage.map.IsActiveInHierarchy());
  EXPECT_FALSE(stage.tools.IsActiveInHierarchy());
  EXPECT_FALSE(stage.diagnostics.IsActiveInHierarchy());
  EXPECT_THAT(face(left), IsNear(farLeft));
  EXPECT_THAT(face(right), IsNear(farRight));

  Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, false));
  EXPECT_TRUE(stage.tools.IsActiveInHierarchy());
  EXPECT_THAT(face(left), IsNear(leftBefore));
  EXPECT_THAT(face(right), IsNear(rightBefore));
}

// A menu opened from the big map's controls opens where it stands beside the small map, in a column of its own there,
// at every radius of the ring, while the display panel under it stands aside; it goes back over that panel after.
TEST_F(Belt, MenusStayAtTheirPlaceBesideTheBigMap) {
  Services::Send(StartupEvent(true));
  RunFrames();
  const Object& right = *stage.display.Parent();
  const auto face = [](const Object& section) { return section.Parent()->Parent()->Position(); };
  const Vec3 usual = face(stage.mapMenus);
  Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, true));
  EXPECT_NE(stage.mapMenus.Parent(), &right);
  EXPECT_THAT(face(stage.mapMenus), IsNear(usual));
  EXPECT_THAT(face(stage.display), IsNear(stage.tools.Parent()->Position()));

  const auto reach = [this](const Vec3& place) { return Length(WithY(place - stage.belt.Position(), 0)); };
  const float reachBefore = reach(face(stage.mapMenus));
  PullHandle({0, 0, 0.25F});
  const Vec3 grown = face(stage.mapMenus);
  EXPECT_GT(reach(grown), reachBefore + 0.05F);
  Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, false));
  EXPECT_EQ(stage.mapMenus.Parent(), &right);
  EXPECT_LT(stage.mapMenus.SiblingIndex(), stage.display.SiblingIndex());
  EXPECT_THAT(face(stage.mapMenus), IsNear(grown));
}

TEST_F(Belt, TheHandleCanBePutAway) {
  RunFrames();
  for (const bool shown : {false, true}) {
    Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BelGuiAdjuster, shown));
    EXPECT_EQ(stage.beltHandle.IsActiveInHierarchy(), shown);
  }
}

TEST_F(Belt, SavesNothingThatTheUserDidNotSet) {
  UserDataFile::Update([](UserData& data) { data.BeltGuiPanelRadius = 0.7F; });
  Services::Send(StartupEvent(false));
  Services::Send(ViewModeChangeEvent(ViewMode::Sky));
  RunFor(1s);
  scene.Shutdown();
  EXPECT_EQ(UserDataFile::Load().BeltGuiPanelRadius, 0.7F);
  EXPECT_EQ(UserDataFile::Load().BeltGuiVerticalOffsetFromCenterMeters, -0.05F);
}

TEST_F(Belt, SavesTheHandlesAdjustmentWithoutTheSkyViewsShift) {
  PullHandle({0, 0.45F, 0.3F});
  EXPECT_THAT(stage.belt.Position(), IsNear({0, 1.5F, 0}));
  EXPECT_FALSE(events.Last<UIInteractableStateEvent>().IsGrabbed);
  Services::Send(StartupEvent(true));
  Services::Send(ViewModeChangeEvent(ViewMode::Sky));
  RunFor(2s);
  scene.Shutdown();

  const UserData saved = UserDataFile::Load();
  EXPECT_EQ(saved.BeltGuiVerticalOffsetFromHeadMeters, -0.2F);
  EXPECT_EQ(saved.BeltGuiVerticalOffsetFromCenterMeters, 0);
  EXPECT_GT(saved.BeltGuiPanelRadius, 0.7F);
}

TEST_F(Belt, FullSlotsStayWithinTheirOwnSectorsAtTheSmallestRadius) {
  UserDataFile::Update([](UserData& data) { data.BeltGuiPanelRadius = 0; });
  const std::array columns{&stage.diagnostics, &stage.system, &stage.display, &stage.tools};
  for (Object* column : columns) Widgets::Box(*column, {0, 0.1F});
  YawAfterLooking(0, 0);

  const auto cornerYaw = [this](Object* column, float side) {
    const Vec2 size = Widgets::ElementOf(*column).Size();
    EXPECT_EQ(size.x, Stage::kSlotWidth);
    return DeltaAngle(0, Heading(column->TransformPoint({side * size.x / 2, -size.y / 2, 0}) - stage.belt.Position()));
  };
  EXPECT_LT(cornerYaw(columns[0], 1), cornerYaw(columns[1], -1));
  EXPECT_LT(cornerYaw(columns[2], 1), cornerYaw(columns[3], -1));
}

// As a drone's panel far ahead, which a glance down at the belt brings behind its modes row.
TEST_F(Belt, PanelsInTheWorldGiveWayToTheBeltWhileItStandsBeforeThem) {
  const Vec3 behindModes = BehindModes();
  Object& behind = AddFarPanel(kHead + behindModes * 20.0F);
  Object& above = AddFarPanel(kHead + Head().TransformDirection(kForward) * 20.0F + kUp * 6.0F);
  // At once, so that one that comes there by a leap does not show through the belt for a moment.
  RunFrames(2);
  EXPECT_NEAR(GroupAlpha(behind), GivesWayToBelt::kYieldedAlpha, 1e-4F);
  EXPECT_EQ(GroupAlpha(above), 1);
  RunFor(500ms);
  EXPECT_NEAR(GroupAlpha(behind), GivesWayToBelt::kYieldedAlpha, 1e-4F);

  // Once the belt has gone, it fades back in.
  Services::Send(StartupEvent(false));
  RunFrames(3);
  EXPECT_GT(GroupAlpha(behind), GivesWayToBelt::kYieldedAlpha + 0.01F);
  EXPECT_LT(GroupAlpha(behind), 1);
  RunFor(500ms);
  EXPECT_EQ(GroupAlpha(behind), 1);
}

// A panel that its layout drops behind the belt late in the frame, after the belt has looked at what stands behind it,
// gives way in that same frame: it never shows over the belt at full opacity.
TEST_F(Belt, APanelThatComesBehindTheBeltLateInAFrameGivesWayInThatFrame) {
  const Vec3 behindModes = BehindModes();
  Object& panel = AddFarPanel(kHead + Head().TransformDirection(kForward) * 20.0F + kUp * 6.0F);
  auto& mover = panel.Add<LateMover>();
  RunFor(500ms);
  ASSERT_EQ(GroupAlpha(panel), 1);
  mover.to = kHead + behindModes * 20.0F;
  RunFrames();
  EXPECT_NEAR(GroupAlpha(panel), GivesWayToBelt::kYieldedAlpha, 1e-4F);
}

// The quick look at a panel in the world never misses a rectangle that its outline, as seen, meets, wherever the head
// and the panel stand and however the panel is turned or scaled, and it tells those well apart from it as clear.
TEST_F(Belt, AQuickLookAtAPanelNeverMissesWhatItsOutlineMeets) {
  std::uint32_t state = 2024;
  const auto random = [&state](float from, float to) {
    state = state * 1664525U + 1013904223U;
    return from + (to - from) * static_cast<float>(state >> 8) / static_cast<float>(1U << 24);
  };
  int clearSeen = 0;
  for (const Vec3& headAt : {kHead, Vec3(4000, 300, -7000)}) {
    user.PlaceHead(headAt, 30, -10);
    RunFrames();
    Object& holder = Widgets::Box(stage.root, {1, 1}, "Holder");
    holder.SetLocalScale(Vec3(random(0.2F, 3), random(0.2F, 3), random(0.2F, 3)));
    std::vector<Object*> panels;
    for (int i = 0; i < 60; ++i) {
      Object& panel = Widgets::Box(holder, {random(0.01F, 3), random(0.01F, 3)}, "Panel");
      const Vec3 towards = glm::normalize(Vec3(random(-0.6F, 0.6F), random(-0.6F, 0.6F), 1));
      panel.SetPosition(Head().TransformPoint(towards * random(0.2F, 2000)));
      panel.SetRotation(Head().Rotation() * Quat(Vec3(random(-1, 1), random(-1, 1), random(-3, 3))));
      panels.push_back(&panel);
    }
    RunFrames();
    for (std::size_t i = 0; i < panels.size(); ++i) {
      Object& panel = *panels[i];
      const SeenShape shape(panel);
      const HeadView view(Head());
      const auto exact = shape.From(Head());
      if (!exact) continue;
      // Rectangles that just touch each side of it, just part from it or just reach into it.
      for (const float by : {-1e-3F, -1e-6F, 0.0F, 1e-6F, 1e-3F, 0.05F}) {
        const float width = exact->max.x - exact->min.x;
        const float height = exact->max.y - exact->min.y;
        const std::array<SeenRect, 4> beside{{
            {{exact->max.x + by, exact->min.y}, {exact->max.x + by + width, exact->max.y}},
            {{exact->min.x - by - width, exact->min.y}, {exact->min.x - by, exact->max.y}},
            {{exact->min.x, exact->max.y + by}, {exact->max.x, exact->max.y + by + height}},
            {{exact->min.x, exact->min.y - by - height}, {exact->max.x, exact->min.y - by}},
        }};
        for (const SeenRect& rect : beside) {
          const bool mayMeet = shape.MayMeet(view, std::span(&rect, 1));
          if (rect.Intersects(*exact)) {
            EXPECT_TRUE(mayMeet) << i << " by " << by;
          }
          if (by == 0.05F && !mayMeet) ++clearSeen;
        }
      }
      panel.SetActive(false);
      const SeenRect everywhere{Vec2(-1e9F), Vec2(1e9F)};
      EXPECT_FALSE(shape.MayMeet(view, std::span(&everywhere, 1)));
    }
  }
  // Most of those well apart are told apart without the outline.
  EXPECT_GT(clearSeen, 300);
}

// The corners of an object's element, in order around it, as seen from the head.
std::array<Vec2, 4> SeenCorners(const Object& object) {
  const Vec2 half = object.Get<Element>()->Size() / 2.0F;
  std::array<Vec2, 4> corners{};
  const std::array<Vec2, 4> signs{Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)};
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec3 seen = Head().InverseTransformPoint(object.TransformPoint({signs[i] * half, 0}));
    corners[i] = Vec2(seen) / seen.z;
  }
  return corners;
}

// Whether `a` and `b` share any point as seen from the head: no side of the outline of either parts them.
bool SeenOverlapping(const Object& a, const Object& b) {
  const std::array<std::array<Vec2, 4>, 2> outlines{SeenCorners(a), SeenCorners(b)};
  for (const auto& sides : outlines) {
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec2 along = sides[(i + 1) % 4] - sides[i];
      const Vec2 normal(along.y, -along.x);
      Vec2 first{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
      Vec2 second = first;
      for (const Vec2& corner : outlines[0])
        first = {std::min(first.x, glm::dot(corner, normal)), std::max(first.y, glm::dot(corner, normal))};
      for (const Vec2& corner : outlines[1])
        second = {std::min(second.x, glm::dot(corner, normal)), std::max(second.y, glm::dot(corner, normal))};
      if (first.y <= second.x || second.y <= first.x) return false;
    }
  }
  return true;
}

// How far `point` stands outside an outline, as seen; below 0 within it.
float Outside(const std::array<Vec2, 4>& outline, const Vec2& point) {
  float most = std::numeric_limits<float>::lowest();
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec2 along = glm::normalize(outline[(i + 1) % 4] - outline[i]);
    // Outwards for corners in either order.
    const Vec2 centre = (outline[0] + outline[2]) / 2.0F;
    Vec2 out(along.y, -along.x);
    if (glm::dot(out, centre - outline[i]) > 0) out = -out;
    most = std::max(most, glm::dot(point - outline[i], out));
  }
  return most;
}

// The belt's side panels are turned, and the box around one, as seen, holds much that the panel does not: a panel in
// the world seen there, beside them all, stays whole.
TEST_F(Belt, APanelInTheWorldBesideTheBeltsTurnedPanelsStaysWhole) {
  Camera::Main();
  Widgets::Box(stage.modes, {Stage::kSlotWidth, 0.07F}, "Modes");
  Widgets::Box(stage.calibration, {Stage::kSlotWidth, 0.16F}, "Calibration");
  Widgets::Box(stage.system, {Stage::kSlotWidth, 0.1F}, "System");
  Widgets::Box(stage.mapMenus, {Stage::kSlotWidth, 0.16F}, "Map menus");
  Widgets::Box(stage.display, {Stage::kSlotWidth, 0.1F}, "Display");
  YawAfterLooking(0, 30);
  std::vector<std::array<Vec2, 4>> outlines;
  for (const Object* panel : {&stage.modes, stage.calibration.Parent(), stage.mapMenus.Parent()}) {
    outlines.push_back(SeenCorners(*panel));
  }
  // A point within the box around the turned left panel, but well clear of every panel.
  const auto& left = outlines[1];
  Vec2 low = left[0];
  Vec2 high = left[0];
  for (const Vec2& corner : left) {
    low = glm::min(low, corner);
    high = glm::max(high, corner);
  }
  std::optional<Vec2> clear;
  for (float x = low.x; x < high.x && !clear; x += 0.005F) {
    for (float y = low.y; y < high.y && !clear; y += 0.005F) {
      if (std::ranges::all_of(outlines, [&](const auto& outline) { return Outside(outline, {x, y}) > 0.03F; })) {
        clear = Vec2(x, y);
      }
    }
  }
  ASSERT_TRUE(clear);
  Object& panel = AddFarPanel(kHead + Head().TransformDirection(glm::normalize(Vec3(*clear, 1))) * 20.0F);
  panel.SetLocalScale(0.2F);
  RunFrames(2);
  EXPECT_FALSE(panel.Get<GivesWayToBelt>()->IsYielding());
}

// Looking down at the belt and turned to its left panel, the modes row comes under the link and warning icons at the
// top right, which stay whole while their column yields; turned towards the far right panel, the tools panel does. The
// column rises clear of each, and comes back down once the belt no longer stands behind it.
TEST_F(Belt, AColumnThatKeepsItsIconsInSightRisesClearOfTheBeltsPanels) {
  Camera::Main();
  Object& modes = Widgets::Box(stage.modes, {Stage::kSlotWidth, 0.07F}, "Modes");
  Object& tools = Widgets::Box(stage.tools, {Stage::kSlotWidth, 0.32F}, "Tools");
  Object& icons = Widgets::Box(stage.hudStatus, {0.2F, 0.04F}, "Icons");
  Widgets::Box(stage.hudStatus, {0.26F, 0.1F}, "Below the icons");
  auto& column = *stage.hudStatus.Get<HudArea>();
  column.KeepInSight(icons);
  YawAfterLooking(0, 0);
  const Vec3 place = stage.hudStatus.LocalPosition();

  const struct {
    float yawDeg;
    const Object* under;
  } turns[] = {{-48, &modes}, {80, &tools}};
  for (const auto& turn : turns) {
    YawAfterLooking(0, 50);
    user.PlaceHead(kHead, turn.yawDeg, 50);
    RunFor(800ms);
    EXPECT_TRUE(column.IsYielding()) << turn.yawDeg;
    EXPECT_GT(column.Risen(), 0) << turn.yawDeg;
    EXPECT_FALSE(SeenOverlapping(*turn.under, icons)) << turn.yawDeg;
  }

  YawAfterLooking(0, 0);
  EXPECT_EQ(column.Risen(), 0);
  EXPECT_THAT(stage.hudStatus.LocalPosition(), IsNear(place));
}

// A turn that brings a belt's panel under the icons, and takes it away again, raises the column and lets it down in
// step with the turn, never by a hop, while the icons lie on the panel in no frame.
TEST_F(Belt, AColumnRisesAndComesDownInStepWithTheTurn) {
  Camera::Main();
  Object& modes = Widgets::Box(stage.modes, {Stage::kSlotWidth, 0.07F}, "Modes");
  Object& tools = Widgets::Box(stage.tools, {Stage::kSlotWidth, 0.32F}, "Tools");
  Object& icons = Widgets::Box(stage.hudStatus, {0.2F, 0.04F}, "Icons");
  auto& column = *stage.hudStatus.Get<HudArea>();
  column.KeepInSight(icons);

  constexpr float kStepDeg = 0.25F;
  const struct {
    float fromDeg;
    float toDeg;
    const Object* under;
  } turns[] = {{0, -24, &modes}, {30, 60, &tools}};
  for (const auto& turn : turns) {
    YawAfterLooking(0, 50);
    user.PlaceHead(kHead, turn.fromDeg, 50);
    RunFor(800ms);
    float highest = 0;
    // There and back.
    for (const auto& [from, to] : {std::pair(turn.fromDeg, turn.toDeg), std::pair(turn.toDeg, turn.fromDeg)}) {
      const float by = to > from ? kStepDeg : -kStepDeg;
      for (float yaw = from; by > 0 ? yaw <= to : yaw >= to; yaw += by) {
        const float before = column.Risen();
        user.PlaceHead(kHead, yaw, 50);
        RunFrames(1);
        highest = std::max(highest, column.Risen());
        ASSERT_FALSE(SeenOverlapping(*turn.under, icons)) << yaw;
        // A quarter degree moves the panel by about 0.0044 in view.
        EXPECT_LT(std::abs(column.Risen() - before), 0.004F) << yaw;
      }
    }
    EXPECT_GT(highest, 0.02F) << turn.fromDeg;
    EXPECT_EQ(column.Risen(), 0) << turn.fromDeg;
  }
}

}  // namespace
}  // namespace Corvendale::Ui
