/*
 * Builds the video part of the scene on a given stage and returns references to what other modules
 * use. The sources come first, then the projector: a camera that follows the drone and draws the
 * depth of the terrain, which two passes of the main camera read to paint video or shade on what
 * it sees. The EFPV and Sky screens come last, because their marker managers need the projector.
 * Video state reaches the shader through global values set by event subscriptions, so later
 * changes need no call into this code.
 */
#include "video/scene/video_scene.h"

#include "engine/physics/collider.h"
#include "engine/scene/clear_area.h"
#include "engine/scene/scene.h"
#include "engine/widgets/theme.h"
#include "ui/behaviours/hud_area.h"
#include "video/display/placement.h"
#include "video/display/video_display.h"
#include "video/display/video_settings.h"
#include "video/display/video_stream.h"
#include "video/feed/feed_coordinator.h"
#include "video/projection/projector.h"
#include "video/projection/video_markers.h"

namespace Corvendale::Video {

using namespace Engine;

namespace {

constexpr VideoDisplaySizeSetting kDroneVideoSizes{
    .displayId = VideoDisplayId::DroneIndicatorDisplay,
    .minSizeStep = -2,
    .maxSizeStep = 4,
    .stepFactor = 1.25F,
    .decreaseSizeButtonTarget = ButtonTarget::VideoSizeDecBtn_DroneIndicator,
    .increaseSizeButtonTarget = ButtonTarget::VideoSizeIncBtn_DroneIndicator};

// A typical drone camera: 79 degrees across at 16:9.
constexpr float kProjectorFieldOfViewDeg = 50;
constexpr float kProjectorNearMetres = 1;
// Width and height are 16:9 together, the shape used until the video reports its own.
constexpr int kDepthWidthPixels = 1024;
constexpr int kDepthHeightPixels = 576;

// A screen's centre as seen from the head, and its height. Metres.
struct ScreenPlace {
  Vec3 centre;
  float height;
};
// Straight ahead, filling 2 * atan(0.9 / 3), about 33 degrees from top to bottom.
constexpr ScreenPlace kEfpvScreen{{0, 0, 3}, 1.8F};
// About 32 degrees to the side, which leaves the middle of the view to the terrain.
constexpr ScreenPlace kSkyScreen{{-1.25F, -0.1F, 2}, 0.5F};

// On the 1.8 m screen this is about 13 cm, on the 0.5 m one 3.5 cm.
constexpr float kProjectedMarkerSize = 0.07F;  // in heights of the screen
constexpr float kScreenFrameWidth = 0.012F;    // likewise
constexpr Outline kMarkerOutline{.widthEm = 0.05F};
constexpr float kFootprintWidthMetres = 0.3F;
constexpr float kPinRadiusMetres = 1.5F;
constexpr float kPinHeightMetres = 6;

// Paints what the projector sees with the video or, while `showsVideo` is 0 or there is none, with the material's
// colour.
constexpr Shader kFrustumProjection{"FrustumProjection", R"(
uniform mat4 _ProjectorVP;
uniform vec4 _ProjectorZBufferParams;
uniform sampler2D _ProjectorDepthTex;
uniform sampler2D _ProjectorVideoTex;
uniform float _ProjectorHasVideo;
uniform float _ProjectorVideoUpsideDown;
uniform float showsVideo;
uniform float shadeReach;

vec4 Shade(vec4 color) {
  vec4 clip = _ProjectorVP * vec4(worldPosition, 1.0);
  if (clip.w <= 0.0 || abs(clip.x) > clip.w || abs(clip.y) > clip.w) discard;
  vec2 place = clip.xy / clip.w * 0.5 + 0.5;
  float depth = textureLod(_ProjectorDepthTex, place, 0.0).r;
  float nearest = _ProjectorZBufferParams.w / (_ProjectorZBufferParams.x * depth + _ProjectorZBufferParams.y);
  // The slack keeps ground that is seen at a flat angle from shadowing itself.
  if (clip.w > nearest * 1.03 + 0.5) discard;
  if (showsVideo * _ProjectorHasVideo < 0.5) return clip.w < shadeReach ? color : vec4(0.0);
  place.y = mix(place.y, 1.0 - place.y, _ProjectorVideoUpsideDown);
  return vec4(textureLod(_ProjectorVideoTex, place, 0.0).rgb, 1.0);
}
)"};
// For a mesh that only the projection passes should show: they draw it with their own material
// instead of this one.
constexpr Shader kUnseen{"Unseen", "vec4 Shade(vec4 color) { discard; return color; }"};
// Blended as alpha, this leaves the ground 60% of its brightness.
constexpr Color kFootprintShade{0, 0, 0, 0.4F};
// At this distance `clip.w` is about 1000, beyond the shade's reach of 990: the plane takes the
// video, but in place of shade it gets a fully transparent colour.
constexpr float kCatchPlaneMetres = 1000;
// Short of the catch plane, so that the sky is never shaded.
constexpr float kShadeReachMetres = 990;

// Both routings end at the same receiver, so the displays need not know whether the live video or
// the clip is playing. The clip source is returned because callers get it through VideoScene.
PlayerVideoSource& BuildSources(Object& managers) {
  managers.AddChild("Video feed").Add<GstreamerVideoFeedCoordinator>();
  managers.AddChild("Video signaller").Add<UdpSignaler>();
  managers.AddChild("Live video").Add<VideoStream>(kLiveSourceId);

  auto& settings = managers.AddChild("Video settings").Add<VideoSettingsHandler>();
  settings.defaultVideoRouting.connectionMappings = {{kLiveSourceId, {kMainReceiverId}}};
  settings.demoModeVideoRouting.connectionMappings = {{kClipSourceId, {kMainReceiverId}}};
  settings.videoDisplaySizeSettings = {kDroneVideoSizes};
  return managers.AddChild("Clip video").Add<PlayerVideoSource>(kClipSourceId);
}

void AddProjectionPass(const char* name, bool showsVideo) {
  // The material keeps a pointer to the shader, which must therefore outlive it, as a constant at
  // namespace scope does.
  Material material{.color = kFootprintShade, .blend = Blend::Alpha, .cull = Cull::None, .shader = &kFrustumProjection};
  material.values.Set("showsVideo", showsVideo ? 1.0F : 0.0F);
  material.values.Set("shadeReach", kShadeReachMetres);
  Camera::Main().passes.push_back({name, kProjectedLayers, std::move(material)});
}

// Decides whether the projector's camera is wanted. The passes are what reads its depth, so a
// further pass that reads it must be added here too.
bool IsProjecting() {
  return Camera::Main().IsPassActive(kDarkProjectionPass) || Camera::Main().IsPassActive(kVideoProjectionPass);
}

// The shaders get the video, and the projector takes its shape.
void FeedProjector(Camera& projector) {
  // The display shares the projector's object and holds the subscriptions, one of which captures
  // the projector by reference.
  auto& display = projector.Owner().Add<VideoDisplay>(kMainReceiverId);
  display.bindings += display.videoTextureEvent.Subscribe([](const TexturePtr& texture) {
    GlobalShaderValues().Set("_ProjectorVideoTex", texture);
    GlobalShaderValues().Set("_ProjectorHasVideo", texture ? 1.0F : 0.0F);
  });
  // An unknown orientation counts as upright.
  display.bindings += display.videoTextureUpsideDownEvent.Subscribe([](std::optional<bool> upsideDown) {
    GlobalShaderValues().Set("_ProjectorVideoUpsideDown", upsideDown == true ? 1.0F : 0.0F);
  });
  display.bindings += display.aspectRatioEvent.Subscribe([&projector](AspectRatio ratio) {
    // The height stays at 576, so 4:3 gives a width of 768. The clamp to 1..2048 comes before the
    // rounding, so that no odd ratio asks for an empty or huge target. Without a ratio the clamped
    // value is ignored and the width is 1024.
    const float width = std::clamp(ratio.value_or(0) * kDepthHeightPixels, 1.0F, 2.0F * kDepthWidthPixels);
    const int pixels = ratio ? static_cast<int>(std::lround(width)) : kDepthWidthPixels;
    if (pixels != projector.target->Width())
      projector.target = std::make_shared<RenderTarget>(pixels, kDepthHeightPixels);
  });
}

Camera& BuildProjector(const Ui::Stage& stage, Object& parent) {
  auto& gimbal = parent.AddChild("Projector gimbal").Add<CameraGimbalFollower>();
  gimbal.followTarget = parent.AddChild("Drone position").Add<DronePositionFollower>().Owner();
  gimbal.worldMap = stage.worldRoot;

  // A child of the gimbal, so that what the user aims by hand stays.
  Object& lens = gimbal.Owner().AddChild("Projector camera");
  auto& projector = lens.Add<Camera>();
  projector.fieldOfViewDeg = kProjectorFieldOfViewDeg;
  projector.nearClip = kProjectorNearMetres;
  // The same layers that the passes paint, so that only such surfaces can hide the ground from the
  // projection.
  projector.layers = kProjectedLayers;
  // Must be set before FeedProjector, whose ratio handler reads the target's width.
  projector.target = std::make_shared<RenderTarget>(kDepthWidthPixels, kDepthHeightPixels);
  lens.Add<FixedFrameRateCamera>().isWanted = IsProjecting;
  lens.Add<ProjectorDepthBinder>().projectorCam = projector;
  lens.Add<VideoPositioner>().activeViewMode = ViewMode::Sky;
  FeedProjector(projector);
  AddProjectionPass(kDarkProjectionPass, false);
  AddProjectionPass(kVideoProjectionPass, true);
  return projector;
}

void BuildProjectedMarker(Object& marker) {
  auto& pin = marker.Add<Image>(Icon::Place, 1.0F);
  // The pivot lies a tenth of the height above the lower edge, so the marker's position is where
  // the pin points.
  pin.pivot = {0.5F, 0.1F};  // the tip
  pin.color = Theme::kAccent;
  pin.outline = kMarkerOutline;
}

void BuildTouchMarker(Object& marker) {
  marker.Add<LineRenderer>(kFootprintWidthMetres, Theme::kAccent).SetCircle(kPinRadiusMetres);
  marker.AddChild("Pole").Add<LineRenderer>(kFootprintWidthMetres, Theme::kAccent).points = {kZero,
                                                                                             kUp * kPinHeightMetres};
}

// Adds a child that is active in this view mode only.
Object& AddForMode(Object& parent, std::string name, ViewMode mode) {
  Object& content = parent.AddChild(std::move(name));
  // The gate sits on the parent, as it could not be relied on to wake an object that it had gone
  // inactive with.
  parent.Add<ViewModeGate>(mode, content);
  return content;
}

// Takes the projection where no terrain does, and is unseen otherwise.
Object& BuildCatchPlane(Object& parent, Camera& projector) {
  Object& quad = parent.AddChild("Frustum quad");
  auto& plane = quad.Add<ProjectorCatchPlane>();
  plane.projectorCamera = projector;
  plane.distance = kCatchPlaneMetres;
  Object& surface = AddForMode(quad, "Catch plane", ViewMode::Sky);
  // One of the projected layers; on another the passes would skip the plane.
  surface.SetLayer(Layers::GeneratedTerrain);
  surface.Add<MeshRenderer>(Mesh::Quad(), Material{.cull = Cull::None, .shader = &kUnseen});
  return quad;
}

// What the view builders still have to wire up once a screen stands. The objects belong to the
// scene; this only refers to them.
struct Screen {
  Object& mount;
  VideoDisplay& display;
  Object& quad;
};

// `markers` must be always active, or it would miss the markers that are placed while the screen is hidden. The HUD
// gives way where the screen lies behind it.
Screen BuildScreen(Object& eye, const ScreenPlace& place, Camera& projector, Object& markers, Ui::HudClearance& hud) {
  Object& mount = eye.AddChild("Screen", place.centre);
  // Turned about the vertical only: dropping the height keeps a screen upright even if its centre
  // lies above or below the eye.
  mount.SetLocalRotation(LookRotation(WithY(place.centre, 0)));
  // The display is one unit high, so this scale is its height in metres.
  mount.SetLocalScale(place.height);
  Image& image = AddVideoDisplay(mount);
  // Else the picture could hardly be told from the terrain behind it.
  auto& frame = *image.Owner().GetInChildren<Shape>();
  frame.borderColor = Theme::kPanel;
  frame.borderWidth = kScreenFrameWidth;

  // Runs once for each screen, so the shared object ends up with two managers, each with its own
  // display.
  auto& manager = markers.Add<MarkerProjectorManager>();
  manager.projector = projector;
  manager.display = image;
  manager.markerSize = kProjectedMarkerSize;
  manager.markerTemplate = BuildProjectedMarker;

  Object& quad = mount.AddChild("Display quad");
  quad.SetLocalScale({image.size, 1});
  // A flat box of one unit, which the quad's scale fits to the picture.
  quad.Add<BoxCollider>(Vec3(1, 1, 0));
  // The picture's rectangle, in the area's x-z plane.
  Object& area = quad.AddChild("Video area");
  // Turns the area's z axis onto the quad's y axis, so that its x-z plane is the plane of the
  // picture.
  area.SetLocalRotation(FromToRotation(kForward, kUp));
  area.Add<ClearArea>();
  hud.panels.emplace_back(area);
  auto& display = *image.Owner().Get<VideoDisplay>();
  // Takes the image's size, not the event's ratio, so the image must have been resized before this
  // runs. The quad is on another object than the display and may go first, hence the checked
  // reference.
  display.bindings += display.aspectRatioEvent.Subscribe([&image, quad = Ref(quad)](AspectRatio) {
    if (quad) quad->SetLocalScale({image.size, 1});
  });
  return {mount, display, quad};
}

// Gives the place of the user's head at the last calibration, facing as the head did. It travels with the user.
Object& BuildPanelRoot() {
  auto& root = PlaySpace().AddChild("Video panels").Add<VideoModeUI>();
  root.videoPanel = root.Owner().AddChild("Eye", kUp * VideoModeUI::kDropMetres);
  // The half turn undoes that of the root, which faces against the head. Without it a screen at z
  // = 3 would stand behind the user.
  root.videoPanel->SetLocalRotation(LookRotation(kBack));
  return *root.videoPanel;
}

Object& BuildEfpvView(Object& eye, Camera& projector, Object& markers, Ui::HudClearance& hud) {
  auto& positioner = AddForMode(eye, "EFPV video", ViewMode::EFPV).Add<VideoPositioner2>();
  const Screen screen = BuildScreen(positioner.Owner(), kEfpvScreen, projector, markers, hud);
  positioner.activeViewMode = ViewMode::EFPV;
  // The positioner gets the mount, which carries the screen's place, turn and scale.
  positioner.offset = screen.mount;
  return screen.quad;
}

void BuildSkyView(Object& parent, Object& eye, Camera& projector, Object& markers, Ui::HudClearance& hud) {
  const Screen screen = BuildScreen(AddForMode(eye, "Sky video", ViewMode::Sky), kSkyScreen, projector, markers, hud);
  screen.display.bindings += screen.display.videoTextureEvent.Subscribe(
      [touch = Ref(screen.quad.Add<VideoTouchHandler>())](const TexturePtr& texture) {
        if (touch) touch->videoTexture = texture;
      });

  // Under the video's root and not the eye, since the footprint lies on the terrain and must not
  // travel with the user.
  auto& frustum = AddForMode(parent, "Camera footprint", ViewMode::Sky).Add<CameraFrustum>();
  frustum.droneCamera = projector;
  frustum.intersectionLineRenderer = frustum.Owner().Add<LineRenderer>(kFootprintWidthMetres, Theme::kAccent);
  frustum.markerTemplate = BuildTouchMarker;
}

}  // namespace

VideoScene BuildVideo(const Ui::Stage& stage) {
  PlayerVideoSource& clipSource = BuildSources(stage.managers);
  Object& video = stage.root.AddChild("Video");
  Camera& projector = BuildProjector(stage, video);
  Object& frustumQuad = BuildCatchPlane(video, projector);
  // Under the managers, outside any view mode's gate, so that it stays active while a screen is
  // hidden.
  Object& markers = stage.managers.AddChild("Video markers");
  Object& eye = BuildPanelRoot();
  // Dereferenced unchecked: the belt must already have its clearance when this is called.
  auto& hud = *stage.belt.Get<Ui::HudClearance>();
  Object& displayQuad = BuildEfpvView(eye, projector, markers, hud);
  BuildSkyView(video, eye, projector, markers, hud);
  // Found by walking up from the lens, so the projector must stay below the gimbal.
  Object& drone = *projector.Owner().GetInParents<CameraGimbalFollower>()->followTarget;
  return {clipSource, drone, projector, displayQuad, frustumQuad};
}

}  // namespace Corvendale::Video
