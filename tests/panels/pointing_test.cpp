#include "engine/input/interactable.h"
#include "engine/render/renderers.h"
#include "panels/pointing/display_pointer_manager.h"
#include "panels/pointing/target_engagement.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/marker_events.h"
#include "services/events/video_events.h"
#include "tests/engine/support/user_test.h"
#include "tests/services/support/services_test.h"

namespace Corvendale::Testing {
namespace {

using namespace Engine;
using namespace Panels;

constexpr Location kOrigin{60, 25};

Object& AddBox(Object& parent, const Vec3& centre, const Vec3& size) {
  Object& box = parent.AddChild("Box", centre);
  box.SetLocalScale(size);
  box.Add<BoxCollider>();
  return box;
}

// The drone's camera hangs 50 m over (0, 0, 100) and looks straight down, on ground that ends 20 m to its right.
class PointingTest : public ServicesTest {
 public:
  PointingTest() {
    AddBox(scene.Root(), {-80, -0.5F, 100}, {200, 1, 400}).SetLayer(Layers::Terrain);
    pointer.Owner().SetWorldPose({{0, 50, 100}, Euler(90, 0, 0)});
    pointer.maskMap = Layers::Terrain;
    pointer.markerTemplate = [](Object&) {};
    pointer.worldRoot = scene.Root().AddChild("World", {0, 0, 5});
    pointer.worldRoot->SetRotation(Euler(0, 90, 0));
    pointer.pointDisplay = true;
    pointer.displayQuad = AddBox(scene.Root(), {0, 2.5F, 2}, {1, 1, 0.001F}).Get<Collider>();
    pointer.frustumQuad = pointer.Owner().AddChild("Frustum", kForward);
    pointer.frustumQuad->SetLocalScale({1, 1, 0});
    pointer.crosshairGround = AddObject();
    pointer.videoPointerTemplate = [](Object& dot) { dot.Add<Shape>(); };
    user.PlaceHead({0, 1.7F, 0}, 0, 0);
    RunFrames(2);
  }

  // The place that the pinch marks, if any.
  std::optional<Vec3> Mark(const Vec3& at, float seconds = 0.2F) {
    events.Clear();
    user.PinchAt(at, seconds);
    RunFrames(2);
    EXPECT_EQ(scene.Find("Pointed place"), nullptr);
    if (events.Count<WorldMarkerControlEvent>() == 0) return std::nullopt;
    return events.Last<EngageLocationSetEvent>().Position;
  }

  TestUser user{*this};
  DisplayPointerManager& pointer = AddObject().Add<DisplayPointerManager>();
};

TEST_F(PointingTest, ALongEnoughPinchOnTheGroundMarksItOnceTheOriginIsKnown) {
  EXPECT_FALSE(Mark({3, 0, 15}));
  Services::Send(OriginLocationEvent(kOrigin));
  EXPECT_FALSE(Mark({3, 0, 15}, 0.05F));
  EXPECT_FALSE(Mark({30, 20, 15}));
  EXPECT_THAT(Mark({3, 0, 15}).value(), IsNear({3, 0, 15}, 0.01F));

  const auto request = events.Last<WorldMarkerControlEvent>();
  EXPECT_EQ(request.Action, WorldMarkerControlAction::PlaceOnDrone);
  const LocationCartesian place = request.CreateLocation.ToLocationCartesian(kOrigin.ToMercator());
  EXPECT_NEAR(place.Easting, -10, 0.01);
  EXPECT_NEAR(place.Northing, 3, 0.01);
}

// On a slow device a pinch may begin and end between two frames; it counts for as long as it was held.
TEST_F(PointingTest, APinchIsTimedByItselfWhenAFrameOutlastsIt) {
  Services::Send(OriginLocationEvent(kOrigin));
  user.Point({3, 0, 15});
  RunFrames();
  for (const auto& [seconds, marks] : {std::pair(0.05F, false), std::pair(0.15F, true)}) {
    events.Clear();
    TaskScope pinching;
    pinching.Start(user.Pinch(seconds));
    for (int frame = 0; frame < 4 || pinching.IsRunning(); ++frame) {
      clock.Advance(240ms);
      scene.RunFrame();
    }
    EXPECT_EQ(events.Count<WorldMarkerControlEvent>(), marks ? 1U : 0U) << seconds << " s";
  }
}

TEST_F(PointingTest, APinchOnAControlMarksNothingBehindIt) {
  Services::Send(OriginLocationEvent(kOrigin));
  AddBox(scene.Root(), {0, 1.2F, 1}, Vec3(0.1F)).Add<Interactable>();
  EXPECT_FALSE(Mark({0, 1.2F, 1}));
  user.DragBetween({0, 1.2F, 1}, {3, 0, 15});
  EXPECT_EQ(events.Count<WorldMarkerControlEvent>(), 0U);
}

TEST_F(PointingTest, APinchOnTheVideoMarksWhatTheDroneSeesThere) {
  Services::Send(OriginLocationEvent(kOrigin));
  EXPECT_THAT(pointer.crosshairGround->Position(), IsNear({0, 0, 100}, 0.01F));
  EXPECT_THAT(Mark({0.2F, 2.6F, 2}).value(), IsNear({10, 0, 105}, 0.1F));

  events.Clear();
  user.DragBetween({0.2F, 2.6F, 2}, {0.48F, 2.6F, 2});
  RunFrames(2);
  EXPECT_EQ(events.Count<WorldMarkerControlEvent>(), 0U);
}

TEST_F(PointingTest, ALeftPinchAimsAndZoomsTheVideo) {
  user.SetArmLength(0.4F, Handedness::Left);
  user.Point({0, 1.7F, 1}, Handedness::Left);
  user.SetPinching(true, Handedness::Left);
  RunFrames(2);
  user.SetArmLength(0.3F, Handedness::Left);
  user.Point({1, 1.7F, 1}, Handedness::Left);
  const auto adjustment = events.Last<VideoPositioningEvent>();
  EXPECT_TRUE(adjustment.AdjustingStarted);
  EXPECT_NEAR(adjustment.PositionDelta, 0.05, 1e-4);
  EXPECT_NEAR(Heading(adjustment.RotationDelta * kForward), 45, 0.1);

  user.SetPinching(false, Handedness::Left);
  RunFrames(2);
  EXPECT_EQ(events.Last<VideoPositioningEvent>(), VideoPositioningEvent(kIdentity, 0, false));
}

using EngagementTest = ServicesTest;

TEST_F(EngagementTest, EveryOrderSendsAnInterceptorOverTheWallToExplodeAtItsTarget) {
  AddBox(scene.Root(), {0, -0.5F, 0}, {400, 1, 400});
  const Collider& wall = *AddBox(scene.Root(), {0, 6, 25}, {20, 12, 2}).Get<Collider>();
  std::vector<Ref<Object>> explosions;
  scene.Root().AddChild("Launch", kUp).Add<DroneTargetController>().interceptor = [&](Object& interceptor) {
    interceptor.Add<DroneTargetMover>().explosionEffect = [&](Object& explosion) {
      explosions.emplace_back(explosion.Add<ExplosionEffect>(60).Owner());
    };
  };
  RunFrames();
  const std::array targets{Vec3(-20, 0, 0), Vec3(0, 0, 60)};
  for (const Vec3& target : targets) Services::Send(TargetEngageEvent(target));

  bool crashed = false;
  const auto bothArrived = [&] {
    for (const auto* mover : scene.Root().AllInChildren<DroneTargetMover>()) {
      crashed |= wall.IsWithin(0.01F, mover->Owner().Position());
    }
    return explosions.size() == targets.size();
  };
  ASSERT_TRUE(RunUntil(bothArrived, 50s));
  EXPECT_FALSE(crashed);
  EXPECT_EQ(scene.Find("Interceptor"), nullptr);
  for (std::size_t i = 0; i < targets.size(); ++i) EXPECT_THAT(explosions[i]->Position(), IsNear(targets[i], 1));
  RunFor(61s);
  EXPECT_FALSE(explosions.back());
}

// An interceptor that flies east at full speed, sent on to a target far to the north, steers after its new heading by
// as much in a stretch of time whatever the frames it is cut into: long frames, as on a busy machine, do not hurry it.
TEST_F(EngagementTest, AnInterceptorSteersOntoANewTargetAlikeInShortAndLongFrames) {
  const auto offNorth = [this](Duration frame) {
    auto& mover = AddObject("Interceptor").Add<DroneTargetMover>();
    // At full speed at once, so that only the steering eases; far above and away from its targets, so that it flies
    // level and straight at them.
    mover.acceleration = 1e6F;
    mover.FlyToTarget({1e5F, -1e3F, 0});
    RunFor(2s);
    mover.FlyToTarget({0, -1e3F, 1e5F});
    // A third of a second: 24 frames of a 72nd, or one of the longest that a frame counts for.
    Vec3 before{};
    for (Duration passed = 0s; passed < 333ms; passed += frame) {
      before = mover.Owner().Position();
      clock.Advance(frame);
      scene.RunFrame();
    }
    const Vec3 velocity = mover.Owner().Position() - before;
    mover.Owner().Destroy();
    return DeltaAngle(0, Heading(velocity));
  };
  const float inShortFrames = offNorth(FromSeconds(Time::kFixedDelta));
  // Its velocity eases from east to north by a share of 1 - e^(-t / 0.25 s).
  const float left = std::exp(-(1.0F / 3) / 0.25F);
  EXPECT_NEAR(inShortFrames, Heading({left, 0, 1 - left}), 0.5F);
  EXPECT_NEAR(offNorth(FromSeconds(Time::kLongestDelta)), inShortFrames, 0.5F);
}

TEST_F(EngagementTest, AFollowerGoesWithTheEmitterUnlessItHasATarget) {
  scene.Root().AddChild("Emitter", {1, 2, 3}).Add<EmulatedDroneTargerEmitter>();
  auto& follower = AddObject().Add<EmulationTargetFollower>();
  RunFrames(2);
  EXPECT_THAT(follower.Owner().Position(), IsNear({1, 2, 3}));
  follower.target = scene.Root().AddChild("Target", kUp);
  RunFrames();
  EXPECT_THAT(follower.Owner().Position(), IsNear(kUp));
}

}  // namespace
}  // namespace Corvendale::Testing
