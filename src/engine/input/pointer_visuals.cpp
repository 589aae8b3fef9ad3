#include "engine/input/pointer_visuals.h"

#include "engine/input/input.h"
#include "engine/render/renderers.h"
#include "engine/scene/scene.h"
#include "engine/style/colors.h"

namespace Corvendale::Engine {

namespace {

constexpr float kRayWidth = 0.0006F;
constexpr float kRayAlpha = 0.55F;
// A ray that meets nothing fades out over this part of its length, which keeps the centre of the view clear.
constexpr float kFreeRayShare = 0.25F;
// At a distance of one metre.
constexpr float kCursorDiameter = 0.014F;
constexpr float kCursorRim = 0.0022F;
constexpr float kPinchedCursorScale = 0.65F;

// The ray and cursor of one hand.
class PointerVisual : public Component {
 public:
  explicit PointerVisual(Handedness hand) : hand(hand) {}

  Ref<LineRenderer> ray;
  Ref<Shape> cursor;

 private:
  void BeforeRender() override {
    const Pointer& pointer = Input::Current().PointerOf(hand);
    const bool onTarget = pointer.state.tracked && pointer.target;
    ray->SetEnabled(pointer.state.tracked);
    cursor->SetEnabled(onTarget);
    if (pointer.state.tracked) ShowRay(pointer, onTarget);
    if (onTarget) ShowCursor(pointer);
  }

  // Where a point that the hands were read against stands now: the view may have carried the user on since, as a view
  // that follows a drone does after the frame's updates, and the ray goes with the hand, as the head and all that the
  // user carries do, rather than stay behind by as far as the frame took them.
  static Vec3 Carried(const Vec3& point) {
    const Pose& then = Input::Current().State().head;
    const Object& head = Head();
    return head.Position() + head.Rotation() * (Inverse(then.rotation) * (point - then.position));
  }

  void ShowRay(const Pointer& pointer, bool onTarget) {
    const Vec3 start = Carried(pointer.state.indexTip);
    const Vec3 point = Carried(pointer.point);
    const Color tint = pointer.isDown ? Theme::kAccent : kWhite;
    ray->points = {start, onTarget ? point : Lerp(start, point, kFreeRayShare)};
    ray->color = tint.WithAlpha(onTarget ? 0 : kRayAlpha);
    ray->endColor = tint.WithAlpha(onTarget ? kRayAlpha : 0);
  }

  void ShowCursor(const Pointer& pointer) {
    const Vec3 point = Carried(pointer.point);
    const Vec3 away = point - Head().Position();
    cursor->Owner().SetWorldPose({point, LookRotation(away)});
    cursor->Owner().SetLocalScale(Length(away) * (pointer.isDown ? kPinchedCursorScale : 1));
    cursor->color = kWhite.WithAlpha(pointer.isDown ? 1 : 0);
  }

  Handedness hand;
};

}  // namespace

void BuildPointerVisuals(Object& object) {
  object.Add<SortingGroup>().onTop = true;
  for (const Handedness hand : kBothHands) {
    auto& visual = object.Add<PointerVisual>(hand);
    visual.ray = object.AddChild("Ray").Add<LineRenderer>(kRayWidth, kWhite);
    visual.ray->worldSpace = true;
    visual.cursor = object.AddChild("Cursor").Add<Shape>(Vec2(kCursorDiameter), kClear, kCursorDiameter / 2);
    visual.cursor->borderWidth = kCursorRim;
  }
}

}  // namespace Corvendale::Engine
