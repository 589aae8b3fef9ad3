#include "panels/scene/pointing_scene.h"

#include "engine/animation/tween.h"
#include "engine/render/mesh_parts.h"
#include "engine/widgets/solvers.h"
#include "engine/widgets/theme.h"
#include "panels/pointing/display_pointer_manager.h"
#include "panels/pointing/target_engagement.h"
#include "ui/behaviours/hud_area.h"
#include "ui/behaviours/scaling.h"
#include "ui/calibration/app_state.h"
#include "video/display/placement.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

constexpr LayerMask kPointableLayers{Layers::Terrain, Layers::GeneratedTerrain, Layers::Hazard};
constexpr Outline kIconOutline{.widthEm = 0.05F};
// Sizes per metre of distance.
constexpr float kMarkerSize = 0.05F;
constexpr float kCrosshairSize = 0.03F;
constexpr float kVideoPointerMetres = 0.05F;

constexpr Vec3 kLaunchPoint{2, 0.3F, 0};  // beside the drone's take-off point
constexpr float kInterceptorSpeed = 14;   // m/s
constexpr float kInterceptorAcceleration = 20;
constexpr float kExplosionSeconds = 2.2F;

// One ball of fire or smoke. Metres, from the point of impact.
struct Puff {
  Vec3 drift;
  float size;
  float seconds;
  Color from;
  Color to;
};

constexpr Color kFlash = Color::Hex(0xFFF6C8);
constexpr Color kFlame = Color::Hex(0xFFA726);
constexpr Color kEmber = Color::Hex(0xD83A10, 0);
constexpr Color kSmoke = Color::Hex(0x33302E, 0);
constexpr std::array kPuffs{Puff{{0, 0.5F, 0}, 7, 0.5F, kFlash, kFlame.WithAlpha(0)},
                            Puff{{1.6F, 1.2F, 0.6F}, 3.6F, 1, kFlame, kEmber},
                            Puff{{-1.4F, 1.5F, 1}, 3.2F, 1.1F, kFlame, kEmber},
                            Puff{{-0.2F, 1, -1.7F}, 3.4F, 0.9F, kFlash, kEmber},
                            Puff{{0.5F, 3.6F, 0}, 4.4F, 1.8F, kFlame, kSmoke},
                            Puff{{-0.6F, 5.2F, 0.3F}, 3.6F, kExplosionSeconds, kFlame, kSmoke}};

// Thins a sphere out towards its rim.
constexpr Shader kSoftBall{"SoftBall", R"(
vec4 Shade(vec4 color) {
  float facing = abs(dot(normalize(worldNormal), normalize(eyePosition - worldPosition)));
  return vec4(color.rgb, color.a * smoothstep(0.0, 0.7, facing));
})"};

// Swells, drifts and fades.
class PuffAnimation : public Component {
 public:
  explicit PuffAnimation(const Puff& puff) : puff(puff) {}

 private:
  void Start() override {
    Owner().SetLocalScale(0);
    auto& ball = Owner().Add<MeshRenderer>(Mesh::Sphere(), Material{.blend = Blend::Alpha, .shader = &kSoftBall});
    swell = Tween(*this, {.seconds = puff.seconds}, [this, &ball](float phase) {
      Owner().SetLocalPosition(puff.drift * phase);
      Owner().SetLocalScale(puff.size * std::sqrt(phase));
      ball.color = Lerp(puff.from, puff.to, phase * phase);
    });
  }

  Puff puff;
  Tween swell;
};

void BuildExplosion(Object& explosion) {
  explosion.Add<ExplosionEffect>(kExplosionSeconds);
  for (const Puff& puff : kPuffs) explosion.AddChild("Puff").Add<PuffAnimation>(puff);
}

// A small flying wing.
MeshData InterceptorMesh() {
  constexpr Color kHull = Color::Hex(0x59636E);
  MeshData mesh;
  AddBlob(mesh, kZero, {0.2F, 0.2F, 1.3F}, kHull);
  AddBlob(mesh, {0, 0, 0.45F}, {0.17F, 0.17F, 0.45F}, Theme::kWarning);
  AddBlob(mesh, {0, 0, -0.15F}, {1.5F, 0.04F, 0.42F}, kHull);
  for (const float side : {-0.72F, 0.72F}) AddBlob(mesh, {side, 0.05F, -0.2F}, {0.03F, 0.3F, 0.3F}, Theme::kWarning);
  return mesh;
}

void BuildInterceptor(Object& interceptor) {
  static const MeshPtr mesh = Mesh::Create(InterceptorMesh());
  interceptor.Add<MeshRenderer>(mesh, Material{.lit = true});
  auto& mover = interceptor.Add<DroneTargetMover>();
  mover.speed = kInterceptorSpeed;
  mover.acceleration = kInterceptorAcceleration;
  mover.obstacleLayerMask = kPointableLayers;
  mover.explosionEffect = BuildExplosion;
}

// An icon that faces the user, keeps its apparent size and shows through whatever is before it.
Image& AddSign(Object& object, Icon icon, float size) {
  object.Add<Billboard>();
  object.Add<Ui::FixedRelativeScaleAtDistance>(size);
  auto& image = object.Add<Image>(icon, 1.0F);
  image.outline = kIconOutline;
  image.material.depthTest = DepthTest::Always;
  return image;
}

void BuildPointedMarker(Object& marker) {
  Image& pin = AddSign(marker, Icon::Place, kMarkerSize);
  pin.pivot = {0.5F, 0.1F};  // the tip
  pin.color = Theme::kAccent;
}

void BuildVideoPointer(Object& pointer) {
  pointer.Add<SortingGroup>().onTop = true;
  pointer.Add<Shape>(Vec2(kVideoPointerMetres), kWhite, kVideoPointerMetres);
}

// It shows in the Sky view only, where the ground that it lies on can be seen. Through the world, but not through the
// screen of the drone's video, whose picture has no crosshair there, nor through the belt: it gives way to them while
// they stand before it. It marks a spot on the ground and cannot step aside, so what can, such as the range arcs'
// labels, keeps clear of it, as of a waypoint.
Object& BuildCrosshair(Object& parent) {
  Object& crosshair = parent.AddChild("Camera crosshair");
  Object& sign = crosshair.AddChild("Sign");
  AddSign(sign, Icon::GpsFixed, kCrosshairSize);
  sign.Add<Ui::GivesWayToBelt>();
  sign.Add<Ui::KeptClearSign>();
  crosshair.Add<Video::ViewModeGate>(ViewMode::Sky, sign);
  return crosshair;
}

void BuildPointer(const Ui::Stage& stage, const Video::VideoScene& video) {
  // Until the world is calibrated, a pinch on the ground belongs to the calibration.
  Object& gate = video.projector.Owner().AddChild("Pointing");
  gate.Add<Ui::AppStateReactor>(ApplicationStates::Calibrated);
  auto& pointer = gate.AddChild("Display pointer").Add<DisplayPointerManager>();
  pointer.maskMap = kPointableLayers;
  pointer.markerTemplate = BuildPointedMarker;
  pointer.worldRoot = stage.worldRoot;
  pointer.pointDisplay = true;
  pointer.displayQuad = video.displayQuad.Get<Collider>();
  pointer.frustumQuad = video.frustumQuad;
  pointer.crosshairGround = BuildCrosshair(stage.root);
  pointer.videoPointerTemplate = BuildVideoPointer;
  pointer.pointingSucceedMaterial.color = Theme::kGood;
  pointer.pointingFailedMaterial.color = Theme::kWarning;
}

}  // namespace

void BuildPointing(const Ui::Stage& stage, const Video::VideoScene& video) {
  BuildPointer(stage, video);
  stage.worldRoot.AddChild("Interceptor launch", kLaunchPoint).Add<DroneTargetController>().interceptor =
      BuildInterceptor;
  // The eye of the EFPV view is here too, so the model around it keeps still.
  video.projector.Owner().Add<EmulatedDroneTargerEmitter>();
}

}  // namespace Corvendale::Panels
