/*
 * Runs the frame loop against an OpenXR headset and presents it as a Display. BeginFrame polls the
 * session, opens a frame if the session is running, locates the eyes, points the views at
 * swapchain images and reads the user's input; EndFrame hands the images back and submits them.
 * Both make their OpenXR calls through Guarded, which turns an exception into the `lost` flag that
 * IsClosed reports. While no frame is open, the views draw to a small idle surface instead.
 */
#include "engine/xr/headset_display.h"

#include <algorithm>
#include <array>
#include <thread>

#include "core/logging/logger.h"
#include "engine/input/input.h"
#include "engine/input/simulator.h"
#include "engine/scene/scene.h"
#include "engine/xr/conversions.h"
#include "engine/xr/swapchain.h"
#include "engine/xr/tracked_user.h"

namespace Corvendale::Engine {

namespace {

using Xr::Check;

const Logger kLog("Headset");

constexpr auto kStereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
constexpr std::size_t kEyeCount = 2;
constexpr float kTargetRefreshRate = 72;
constexpr int kIdleSurfacePixels = 512;

// The first that shows the real surroundings, else the runtime's favourite.
XrEnvironmentBlendMode ChooseBlendMode(const Xr::Runtime& runtime) {
  const auto modes = Xr::Enumerate("Listing blend modes", XrEnvironmentBlendMode{}, [&runtime](auto... rest) {
    return xrEnumerateEnvironmentBlendModes(runtime.Instance(), runtime.System(), kStereo, rest...);
  });
  for (const auto mode : {XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND, XR_ENVIRONMENT_BLEND_MODE_ADDITIVE}) {
    if (std::ranges::count(modes, mode) > 0) return mode;
  }
  // An empty list throws here, through the bounds check of at().
  return modes.at(0);
}

std::array<Xr::Swapchain, kEyeCount> CreateSwapchains(const Xr::Runtime& runtime, const Xr::Session& session) {
  const auto views =
      Xr::Enumerate("Listing views", XrViewConfigurationView{XR_TYPE_VIEW_CONFIGURATION_VIEW}, [&](auto... rest) {
        return xrEnumerateViewConfigurationViews(runtime.Instance(), runtime.System(), kStereo, rest...);
      });
  return {Xr::Swapchain(session, views.at(0)), Xr::Swapchain(session, views.at(1))};
}

class HeadsetDisplay : public Display {
 public:
  HeadsetDisplay() {
    // Until the headset is first located, the input repeats the pose that the scene's head already
    // has.
    input.head = {Head().LocalPosition(), Head().LocalRotation()};
    feeding = Scene::Current().On(Phase::Input, [this] { Input::Current().Apply(input); });
  }

  void BeginFrame() override {
    // The idle surface is the default for each frame: if the session is not running, or a call
    // throws before the images are acquired, the views still have somewhere to draw.
    for (DisplayView& view : views) view.surface = idleSurface;
    Guarded([this] {
      // Not in the constructor, which runs before logging is set up.
      if (!std::exchange(introduced, true)) Introduce();
      // Polling comes before the check, as it may begin or end the session: one that becomes ready
      // here gets its first frame in the same pass, and one that stops gets none.
      session.PollEvents();
      if (session.IsRunning()) BeginHeadsetFrame();
      tracked.Read(frame.predictedDisplayTime, input);
    });
    // The scene pauses only once focus has been gained and lost again. During start-up, before the
    // first focus, it runs: false && true is false. When the session later drops from focused to
    // visible, true && true pauses it.
    hasHadFocus |= session.IsFocused();
    Scene::Current().SetPaused(hasHadFocus && !session.IsFocused());
    // Telemetry and warnings go on while the headset lies on the table.
    if (!frameIsOpen) std::this_thread::sleep_for(FromSeconds(Time::kFixedDelta));
  }

  std::span<const DisplayView> Views() override { return views; }
  // Until the eyes have been located once there is no pose to submit with a picture, so such a
  // frame counts as unwatched even if the runtime wants it rendered.
  bool IsWatched() const override { return frameIsOpen && frame.shouldRender && eyesAreKnown; }

  void EndFrame(bool drawn) override {
    // A frame that was begun has to be ended even if nothing was drawn; it then goes out without a
    // layer.
    if (frameIsOpen) Guarded([&] { EndHeadsetFrame(drawn && IsWatched()); });
    frameIsOpen = false;
  }

  bool IsClosed() const override { return lost || session.IsOver(); }
  bool HasPassthrough() const override { return blendMode != XR_ENVIRONMENT_BLEND_MODE_OPAQUE; }

  Simulator& SimulatedUser() override {
    if (!scripted) {
      // The assignment replaces the subscription made in the constructor, which applied the whole
      // of `input`. From then on the simulator is handed the head pose only. The callback can
      // dereference `scripted`, since emplace has filled it by then.
      feeding = scripted.emplace().OnFrame.Subscribe([this] { scripted->PlaceHead(input.head); });
    }
    return *scripted;
  }

 private:
  // A runtime that has gone away fails every call; the program then quits in order.
  void Guarded(const std::function<void()>& calls) {
    try {
      if (!lost) calls();
    } catch (const Xr::RuntimeGone& gone) {
      kLog.Warning("The OpenXR runtime has gone, so the program quits: {}", gone.what());
      lost = true;
    } catch (...) {
      kLog.Error(std::current_exception(), "The headset is lost");
      lost = true;
    }
  }

  void Introduce() {
    if (!HasPassthrough()) kLog.Info("The headset has no passthrough: a landscape stands in for it");
    tracked.Introduce();
    session.RequestRefreshRate(kTargetRefreshRate);
  }

  void BeginHeadsetFrame() {
    const XrFrameWaitInfo wait{XR_TYPE_FRAME_WAIT_INFO};
    // Blocks until the runtime wants the next frame, which paces the whole loop, and fills in
    // `frame`. Its predicted display time is then used to locate the eyes, read the input and end
    // the frame, so that they all refer to one moment.
    Check(xrWaitFrame(session.Handle(), &wait, &frame), "Waiting for a frame");
    const XrFrameBeginInfo begin{XR_TYPE_FRAME_BEGIN_INFO};
    Check(xrBeginFrame(session.Handle(), &begin), "Beginning a frame");
    LocateEyes();
    for (std::size_t eye = 0; eye < kEyeCount; ++eye) views[eye].surface = swapchains[eye].Acquire();
    // Set last, so that EndFrame does not try to release images or end a frame after a failure
    // halfway through.
    frameIsOpen = true;
  }

  void LocateEyes() {
    const XrViewLocateInfo info{XR_TYPE_VIEW_LOCATE_INFO, nullptr, kStereo, frame.predictedDisplayTime,
                                session.Space()};
    XrViewState state{XR_TYPE_VIEW_STATE};
    std::uint32_t count = 0;
    std::array<XrView, kEyeCount> located{{{XR_TYPE_VIEW}, {XR_TYPE_VIEW}}};
    Check(xrLocateViews(session.Handle(), &info, &state, kEyeCount, &count, located.data()), "Locating the eyes");
    const std::optional<Pose> head = session.LocateHead(frame.predictedDisplayTime);
    // Through a gap in the tracking the last poses stay, so that the display does not go dark.
    if (!head || (state.viewStateFlags & XR_VIEW_STATE_ORIENTATION_VALID_BIT) == 0) return;

    // These stay in OpenXR's own coordinates, since EndHeadsetFrame returns them to the runtime
    // with the pictures drawn from them. The views below get converted copies.
    eyes = located;
    eyesAreKnown = true;
    input.head = *head;
    const Quat toHead = Inverse(head->rotation);
    for (std::size_t eye = 0; eye < kEyeCount; ++eye) {
      const Pose pose = Xr::ToScene(eyes[eye].pose);
      // Each eye is stored relative to the head. With an unturned head at x = 1 and an eye at x =
      // 1.03, the eye's offset is 0.03; the inverse rotation keeps that offset the same when the
      // head turns.
      views[eye].eye = {toHead * (pose.position - head->position), toHead * pose.rotation};
      views[eye].fieldOfView = Xr::ToScene(eyes[eye].fov);
    }
  }

  void EndHeadsetFrame(bool show) {
    std::array<XrCompositionLayerProjectionView, kEyeCount> pictures{};
    for (std::size_t eye = 0; eye < kEyeCount; ++eye) {
      // Releases the image even if `show` is false, because BeginHeadsetFrame acquired one for
      // each eye.
      pictures[eye] = {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW, nullptr, eyes[eye].pose, eyes[eye].fov,
                       swapchains[eye].Release()};
    }
    const XrCompositionLayerProjection layer{
        .type = XR_TYPE_COMPOSITION_LAYER_PROJECTION,
        .layerFlags = HasPassthrough() ? XR_COMPOSITION_LAYER_BLEND_TEXTURE_SOURCE_ALPHA_BIT : 0,
        .space = session.Space(),
        .viewCount = kEyeCount,
        .views = pictures.data()};
    // The runtime expects an array of pointers to layer headers; the address of this one pointer
    // serves as an array of length one.
    const auto* header = reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer);
    const XrFrameEndInfo info{.type = XR_TYPE_FRAME_END_INFO,
                              .displayTime = frame.predictedDisplayTime,
                              .environmentBlendMode = blendMode,
                              .layerCount = show ? 1U : 0U,
                              .layers = show ? &header : nullptr};
    Check(xrEndFrame(session.Handle(), &info), "Ending a frame");
  }

  // The order of these members matters: the session is built from the runtime and the graphics
  // context, and the swapchains from the session. Destruction runs backwards, so the swapchains
  // delete their OpenGL objects before the session and the context go.
  Xr::Runtime runtime;
  SurfacelessContext graphics;
  Xr::Session session{runtime, graphics};
  std::array<Xr::Swapchain, kEyeCount> swapchains = CreateSwapchains(runtime, session);
  // Smoothed, as the pointer needs a steady gaze.
  const Xr::EyeTrackingProfile eyeTracking;
  Xr::TrackedUser tracked{runtime, session, &eyeTracking};
  const XrEnvironmentBlendMode blendMode = ChooseBlendMode(runtime);

  // Takes a screenshot while the runtime gives no images.
  GpuResources resources;
  RenderTarget idleTarget{kIdleSurfacePixels, kIdleSurfacePixels};
  const Surface idleSurface{resources.FramebufferOf(idleTarget), kIdleSurfacePixels, kIdleSurfacePixels};

  XrFrameState frame{XR_TYPE_FRAME_STATE};
  std::array<XrView, kEyeCount> eyes{};
  std::array<DisplayView, kEyeCount> views;
  InputState input;
  std::optional<Simulator> scripted;
  Subscription feeding;
  bool introduced = false;
  bool frameIsOpen = false;
  bool eyesAreKnown = false;
  bool hasHadFocus = false;
  bool lost = false;
};

}  // namespace

std::unique_ptr<Display> OpenHeadset() { return std::make_unique<HeadsetDisplay>(); }

}  // namespace Corvendale::Engine
