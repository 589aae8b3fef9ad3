/*
 * Casts rays, lines and spheres at colliders in a live scene and compares hits with distances
 * worked out by hand or by an independent sweep. Shapes are placed through one helper that also
 * runs frames, so scene queries can find them; one test instead asks a collider directly, with no
 * frame in between. Random tests use fixed seeds and so repeat exactly. The trigger test follows
 * what enters and leaves as the trigger changes size.
 */
#include "engine/physics/physics.h"

#include <future>
#include <random>

#include "engine/physics/mesh_collider.h"
#include "engine/physics/sweep.h"
#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

using Testing::IsNear;

class PhysicsTest : public Testing::SceneTest {
 public:
  template <class T, class... Args>
  T& Put(const Vec3& position, Layers layer, Args... args) {
    Object& object = scene.Root().AddChild("Shape", position);
    object.SetLayer(layer);
    T& added = object.Add<T>(args...);
    RunFrames();
    return added;
  }

  // A unit square that faces up, built on another thread, with one triangle that is broken.
  static std::shared_ptr<const CollisionMesh> Square() {
    return std::async(std::launch::async,
                      [] {
                        const Vec3 corners[] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
                        const Vec2 uvs[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                        const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3, 0, 1, 99};
                        return BuildCollisionMesh(corners, indices, uvs);
                      })
        .get();
  }
};

TEST_F(PhysicsTest, CastsGiveTheNearestHitOnTheirLayers) {
  auto& box = Put<BoxCollider>({0, 0, 5}, Layers::Map, Vec3(2, 2, 0));
  Put<SphereCollider>({0, 0, 10}, Layers::Hazard, 1.0F);
  const auto hit = Raycast({{0.5F, 0, 0}, kForward}).value();
  EXPECT_EQ(hit.collider.Get(), &box);
  EXPECT_THAT(hit.normal, IsNear(kBack));
  // The ray meets the 2 m wide box 0.5 m right of its centre: (0.5 + 1) / 2 = 0.75.
  EXPECT_EQ(hit.uv, Vec2(0.75F, 0.5F));
  // The mask skips the nearer box. At 0.6 m off centre the unit ball begins sqrt(1 - 0.36) = 0.8 m
  // before its centre, at 9.2.
  EXPECT_THAT(Raycast({{0.6F, 0, 0}, kForward}, Layers::Hazard).value().point, IsNear({0.6F, 0, 9.2F}));
  EXPECT_FALSE(Linecast(kZero, {0, 0, 4.9F}));
  EXPECT_FALSE(Raycast({{1.1F, 0, 0}, kForward}));

  std::vector<Hit> hits;
  SphereCastAll({{1.4F, 0, 0}, kForward}, 0.5F, LayerMask::All(), 100, hits);
  ASSERT_EQ(hits.size(), 2U);
  // The swept ball's centre passes 0.4 m outside the edge of the box, so it touches sqrt(0.25 -
  // 0.16) = 0.3 m before the plane at 5. The results come nearest first.
  EXPECT_NEAR(hits[0].distance, 4.7, 1e-3);
  box.SetEnabled(false);
  EXPECT_NEAR(Raycast({}).value().distance, 9, 1e-3);
}

TEST_F(PhysicsTest, ARimIsHitFromOutsideOnly) {
  auto& rim = Put<DiscCollider>(kZero, Layers::ScrollHandle, 0.5F, 1.0F);
  // Radius and half height both become 0.5 * 0.4 = 0.2. The line comes in along (0.6, 0.8), which
  // gives the point (0.12, 0.16) on the rim.
  rim.Owner().SetLocalScale(0.4F);
  EXPECT_THAT(Linecast({30, 0.1F, 40}, {0, 0.1F, 0}).value().point, IsNear({0.12F, 0.1F, 0.16F}));
  EXPECT_FALSE(Linecast({0, 0.1F, 0}, {30, 0.1F, 40}));
  EXPECT_THAT(rim.ClosestPoint({5, 5, 0}), IsNear({0.2F, 0.2F, 0}));
}

TEST_F(PhysicsTest, NoRaySlipsThroughAFlatShape) {
  auto& quad = Put<BoxCollider>({3, 1.7F, 2}, Layers::Default, Vec3(1, 1, 0));
  quad.Owner().SetLocalRotation(Euler(20, 50, 10));
  std::mt19937 random(1);
  std::uniform_real_distribution<float> any(-0.49F, 0.49F);
  for (int i = 0; i < 2000; ++i) {
    const Vec3 aim = quad.Owner().TransformPoint({any(random), any(random), 0});
    // Every other ray starts up to 245 m to the side and 50 m in front. The shape has no thickness
    // to catch a ray that rounding has carried past its plane, so both near and far starts are
    // tried.
    const Vec3 from = quad.Owner().TransformPoint(Vec3(any(random), any(random), -0.1F) * (i % 2 == 0 ? 1.0F : 500.0F));
    const auto hit = Raycast({from, aim - from});
    ASSERT_TRUE(hit) << i;
    ASSERT_THAT(hit->point, IsNear(aim, 0.01F));
  }
}

// A cast first tries the ball about the shape: rays that graze the corners and rims of turned, scaled shapes, from
// near and far, hit exactly where the sweep of the shape itself says, and miss where it misses.
TEST_F(PhysicsTest, RaysThatGrazeAShapeFindWhatItsSweepFinds) {
  struct Case {
    const char* name;
    Collider* collider;
    Vec3 half;  // the half size in metres along the object's axes
    // Gives the nearest point of the shape in the object's axes, with the scale already in the
    // sizes. The reference sweep knows the shape only through this function.
    std::function<Vec3(const Vec3&)> closest;
  };
  auto& box = Put<BoxCollider>({3, 1.7F, 2}, Layers::Default, Vec3(1, 0.5F, 0.2F));
  box.Owner().SetLocalRotation(Euler(20, 50, 10));
  box.Owner().SetLocalScale({2, 1, 3});
  auto& ball = Put<SphereCollider>({-4, 2, 9}, Layers::Default, 0.7F);
  auto& disc = Put<DiscCollider>({1, -1, -6}, Layers::Default, 0.5F, 0.3F);
  disc.Owner().SetLocalRotation(Euler(70, 0, 30));
  const Vec3 boxHalf = Vec3(1, 0.5F, 0.2F) * Vec3(2, 1, 3) / 2.0F;
  const Case cases[] = {
      {"box", &box, boxHalf, [&](const Vec3& point) { return glm::clamp(point, -boxHalf, boxHalf); }},
      {"ball", &ball, Vec3(0.7F), [](const Vec3& point) { return ClampLength(point, 0.7F); }},
      {"disc",
       &disc,
       {0.5F, 0.15F, 0.5F},
       [](const Vec3& point) { return WithY(ClampLength(WithY(point, 0), 0.5F), glm::clamp(point.y, -0.15F, 0.15F)); }},
  };
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Object& object = c.collider->Owner();
    int hits = 0;
    int misses = 0;
    for (int i = 0; i < 3000; ++i) {
      // At a corner or on the rim, give or take a few per cent of the size.
      Vec3 corner(unit(random) < 0 ? -1 : 1, unit(random) < 0 ? -1 : 1, unit(random) < 0 ? -1 : 1);
      // Frees one axis in every third round, so that the aim falls along an edge instead of at a
      // corner.
      if (i % 3 == 0) corner.x = unit(random);
      const Vec3 aim = object.Position() + object.Rotation() * (c.half * corner * (1 + 0.05F * unit(random)));
      const Vec3 from = aim + Normalized(Vec3(unit(random), unit(random), unit(random))) * (i % 2 == 0 ? 3.0F : 400.0F);
      const Ray ray{from, Normalized(aim - from + Vec3(unit(random), unit(random), unit(random)) * 0.01F)};
      const float radius = i % 4 == 0 ? 0.05F : 0;
      // Every fifth cast ends level with its aim, which puts the surface close to the limit of the
      // reach.
      const float reach = i % 5 == 0 ? Distance(from, aim) : kUnlimited;
      // Position and rotation are undone but not the scale, because the half sizes are in metres;
      // distances along the ray therefore stay comparable.
      const Ray local{Inverse(object.Rotation()) * (ray.origin - object.Position()),
                      Inverse(object.Rotation()) * ray.direction};
      const auto swept = Detail::SweepAtConvex(local, radius, reach, c.closest);
      const auto cast = c.collider->Cast(ray, radius, reach);
      ASSERT_EQ(cast.has_value(), swept.has_value()) << i;
      if (cast) {
        // No tolerance here: the quick test against the ball may reject a ray but must not alter
        // the distance of a hit.
        ASSERT_EQ(cast->distance, swept->distance) << i;
      }
      ++(cast ? hits : misses);
    }
    // Guards against a run in which nearly all rays hit, or nearly all miss, which would prove
    // little.
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
  }
}

// A collider whose parent has moved and grown since its transform was last worked out is hit where it now stands, at
// its new size, and no longer where it stood.
TEST_F(PhysicsTest, AColliderIsHitWhereItsParentHasJustTakenIt) {
  Object& parent = scene.Root().AddChild("Parent");
  auto& box = parent.AddChild("Shape", {0, 0, 5}).Add<BoxCollider>(Vec3(1, 1, 0));
  // Asks the collider itself and runs no frames, so nothing but the cast can bring its transform
  // up to date.
  const auto castAt = [&box](float x) { return box.Cast({{x, 0, 0}, kForward}); };
  ASSERT_TRUE(castAt(0));
  parent.SetLocalPosition({10, 0, 0});
  parent.SetLocalScale(3);
  // Now 3 m across about (10, 0, 15).
  EXPECT_FALSE(castAt(0));
  // The right edge is at 10 + 1.5 = 11.5, so 11.6 passes by and 11.4 hits.
  EXPECT_FALSE(castAt(11.6F));
  EXPECT_NEAR(castAt(11.4F).value().distance, 15, 1e-4);
}

TEST_F(PhysicsTest, AMeshIsHitFromItsFrontWhereverItIsMoved) {
  auto& ground = Put<MeshCollider>({100, 5, 100}, Layers::Terrain, Square());
  // The square now covers x from 100 to 110 and z from 100 to 120, so the ray at (102, 115) lands
  // at uv (0.2, 0.75).
  ground.Owner().SetLocalScale({10, 1, 20});
  const auto hit = Raycast({{102, 2000, 115}, kDown}).value();
  EXPECT_THAT(hit.point, IsNear({102, 5, 115}));
  EXPECT_THAT(hit.normal, IsNear(kUp));
  EXPECT_THAT(Vec3(hit.uv, 0), IsNear({0.2F, 0.75F, 0}));
  // This place lies on the diagonal that both triangles share, where neither may leave a gap.
  EXPECT_TRUE(Raycast({{105, 50, 110}, kDown})) << "on the seam";
  EXPECT_FALSE(Raycast({{102, 0, 115}, kUp}));
  EXPECT_FALSE(Raycast({{99.7F, 50, 110}, kDown}));
  // The centre passes 0.3 m outside the edge, so the ball touches when it is sqrt(0.25 - 0.09) =
  // 0.4 m above the ground: 50 - 5.4 = 44.6.
  EXPECT_NEAR(SphereCast({{99.7F, 50, 110}, kDown}, 0.5F).value().distance, 44.6, 1e-2);
  EXPECT_THAT(ground.ClosestPoint({90, 9, 110}), IsNear({100, 5, 110}));

  // Mirroring reverses the winding of the triangles, yet the side that faces up must remain the
  // front. The square now spans x from 90 to 100.
  ground.Owner().SetLocalScale({-10, 1, 20});
  EXPECT_TRUE(Raycast({{98, 50, 115}, kDown}));
  ground.Owner().SetLocalScale(0);
  EXPECT_FALSE(Raycast({{100, 50, 100}, kDown}));
}

TEST_F(PhysicsTest, ATriggerReportsWhatComesAndGoes) {
  const Ref<Collider> roof = Put<MeshCollider>(kZero, Layers::Hazard, Square());
  // Sits at the trigger's centre but on a layer outside its mask, so it must never be counted.
  Put<BoxCollider>({0, 3, 0}, Layers::Map);
  auto& trigger = Put<SphereTrigger>({0, 3, 0}, Layers::Default, LayerMask(Layers::Hazard));
  std::vector<Ref<Collider>> inside;
  const Subscription enter = trigger.OnEnter.Subscribe([&](Collider& other) { inside.emplace_back(other); });
  // The exit hands over a Ref, not a plain reference, as the collider that left may have been
  // destroyed.
  const Subscription exit = trigger.OnExit.Subscribe([&](const Ref<Collider>& other) { std::erase(inside, other); });
  // The roof is 3 m below the centre. A scale of 5.9 gives a radius of 2.95 and falls short, while
  // 6.1 gives 3.05 and reaches it. The last step leaves the roof inside, so that its destruction
  // has to report an exit.
  for (const auto& [scale, count] : {std::pair(5.9F, 0U), {6.1F, 1U}, {5.9F, 0U}, {7, 1U}}) {
    trigger.Owner().SetLocalScale(scale);
    RunFrames(3);
    EXPECT_EQ(inside.size(), count);
  }
  roof->Owner().Destroy();
  RunFrames(3);
  EXPECT_TRUE(inside.empty());
}

}  // namespace
}  // namespace Corvendale::Engine
