/*
 * Carries a frame from the display's begin to its end. RunFrame lets the scene run its phases, and
 * the Render phase calls back into Render, which serves the preloads, then the cameras with
 * targets of their own, then the user's view, so that this view can show the pictures just made.
 * `drawsThisFrame` is settled at the top of Render and read by all later steps, EndFrame included.
 * One draw list is rebuilt for each camera in turn, so it must be drawn before the next Build.
 */
#include "engine/display/frame_renderer.h"

#include <ctime>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/glyphs/font.h"
#include "engine/render/backdrop.h"
#include "engine/render/preload.h"
#include "engine/scene/scene.h"

namespace Corvendale::Engine {
namespace {

constexpr Vec3 kLuminance{0.299F, 0.587F, 0.114F};
// Of the far clip distance: a backdrop is shrunk around the eye to stay inside it.
constexpr float kBackdropReach = 0.5F;
// The wrap keeps a float precise to a millisecond.
constexpr double kShaderTimeWrapSeconds = 3600;

Duration ThreadCpuTime() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

glm::mat3 MatrixOf(const ColorGrade& grade) {
  // Every row of the outer product is the luminance, so this blends a colour with its own grey. At
  // saturation 0.5 pure red (1, 0, 0) becomes (0.6495, 0.1495, 0.1495). The tint is multiplied in
  // afterwards and so also colours the grey.
  const glm::mat3 saturate = glm::outerProduct(kOne, kLuminance) * (1 - grade.saturation) + glm::mat3(grade.saturation);
  return glm::mat3(glm::scale(Mat4(1), {grade.tint.r, grade.tint.g, grade.tint.b})) * saturate;
}

ViewUniforms UniformsOf(const Camera& camera, const Mat4& viewProjection, const Vec3& eye) {
  return {viewProjection, eye, MatrixOf(camera.grade),
          static_cast<float>(std::fmod(Time::Now(), kShaderTimeWrapSeconds))};
}

// What lies behind everything. Dimmed passthrough is black that lets less of it through.
Color BackgroundOf(const Camera& camera) {
  // In the user's view a background colour with alpha 0 counts as unset. Passthrough at opacity
  // 0.7 then gives black with alpha 0.3, and no passthrough gives opaque black.
  if (camera.target || camera.backgroundColor.a > 0) return camera.backgroundColor;
  return kBlack.WithAlpha(camera.passthrough ? 1 - Clamp01(camera.passthroughOpacity) : 1);
}

}  // namespace

// Render hangs on the scene that is current here, so the same scene must be current whenever
// RunFrame is called.
FrameRenderer::FrameRenderer(Display& display)
    : display(display),
      sky(BuildSky()),
      landscape(BuildLandscape()),
      rendering(Scene::Current().On(Phase::Render, [this] { Render(); })) {
  // Missing fonts fail the start rather than every frame.
  Fonts::Get();
  Scene::Current().System<PreloadQueue>().isServed = true;
}

void FrameRenderer::RunFrame() {
  display.BeginFrame();
  cpuTimeAtStart = ThreadCpuTime();
  Scene::Current().RunFrame();
  display.EndFrame(drawsThisFrame);
  OnFrame.Send(cost);
}

// Calls Render directly, so none of the scene's other phases run. The cost is measured anew but
// not sent to OnFrame.
void FrameRenderer::DrawAgain() {
  display.BeginFrame();
  cpuTimeAtStart = ThreadCpuTime();
  Render();
  display.EndFrame(drawsThisFrame);
}

void FrameRenderer::Render() {
  drawsThisFrame = drawsEveryFrame || captureRequested || display.IsWatched();
  // The queue is emptied in every frame, even in one that uploads nothing.
  for (const Preload& preload : std::exchange(Scene::Current().System<PreloadQueue>().waiting, {})) {
    if (drawsThisFrame && sendsToDevice) painter.Upload(preload);
  }
  Camera& main = Camera::Main();
  auto& cameras = Scene::Current().System<CameraList>().all;
  // Null entries go before the loop rather than during it, so that its indices hold. The loop
  // tests each entry again, since a signal may clear one meanwhile.
  std::erase(cameras, nullptr);
  // By index: a camera's signals may add another.
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    if (cameras[i] && cameras[i] != &main && cameras[i]->target) RenderToTarget(*cameras[i]);
  }
  RenderUserView(main);
}

Vec2 FrameRenderer::ViewPixels() const {
  const Surface& surface = display.Views().front().surface;
  return {surface.width, surface.height};
}

void FrameRenderer::RenderToTarget(Camera& camera) {
  // The exchange stands first so that a request is used up even if the camera is active anyway.
  const bool isDue = std::exchange(camera.renderRequested, false) || camera.IsActiveAndEnabled();
  // An inactive camera whose last turn fell in an undrawn frame is caught up here: its target was
  // marked stale, and the first drawn frame renders it without a new request.
  if (!isDue && !(camera.targetIsStale && drawsThisFrame)) return;
  camera.beforeRender.Send();
  camera.targetIsStale = !drawsThisFrame;
  // The target is tested again because a listener of beforeRender may have taken it away.
  if (drawsThisFrame && camera.target) {
    const ViewUniforms view = UniformsOf(camera, camera.ViewProjection(), camera.Owner().Position());
    list.Build(Scene::Current().Root(), camera, {view.eye, {&view.viewProjection, 1}, camera.target->Height()},
               BackdropOf(camera));
    if (!sendsToDevice) return camera.afterRender.Send();
    painter.Upload(list);
    const Duration beforeDrawing = ThreadCpuTime();
    painter.Draw(list, painter.SurfaceOf(*camera.target), view, BackgroundOf(camera));
    // Moving the start forward keeps this drawing out of the frame's cost. With a start at 10 ms
    // and 2 ms of drawing, the start becomes 12 ms, and a view ready at 20 ms costs 8 ms.
    cpuTimeAtStart += ThreadCpuTime() - beforeDrawing;
  }
  camera.afterRender.Send();
}

void FrameRenderer::RenderUserView(Camera& camera) {
  const std::span<const DisplayView> views = display.Views();
  const FieldOfView& field = views.front().fieldOfView;
  // The field's sides are tangents, with down and left negative: up 1 and down -1 make 90 degrees.
  // The first view's values replace the camera's own before beforeRender, so that listeners see
  // the real ones.
  camera.fieldOfViewDeg = (std::atan(field.up) - std::atan(field.down)) * kRadToDeg;
  camera.aspect = (field.right - field.left) / (field.up - field.down);
  camera.beforeRender.Send();

  const Pose head = camera.Owner().WorldPose();
  std::array<Vec3, Viewpoint::kMostViews> eyes;
  std::array<Mat4, Viewpoint::kMostViews> viewProjections;
  for (std::size_t i = 0; i < views.size(); ++i) {
    eyes.at(i) = head.position + head.rotation * views[i].eye.position;
    viewProjections.at(i) = views[i].fieldOfView.Projection(camera.nearClip, camera.farClip) *
                            WorldToPose({eyes[i], head.rotation * views[i].eye.rotation});
  }
  // One list serves all views: it is built from the head's position and every view's projection,
  // and the loop below draws it once for each eye.
  list.Build(Scene::Current().Root(), camera,
             {head.position, {viewProjections.data(), views.size()}, views.front().surface.height}, BackdropOf(camera));
  if (drawsThisFrame && sendsToDevice) painter.Upload(list);
  cost = {ThreadCpuTime() - cpuTimeAtStart,
          list.Batches().size(),
          list.TriangleCount(),
          list.LinesRemade(),
          list.LinesFollowed(),
          list.LinesMade()};

  for (std::size_t i = 0; drawsThisFrame && sendsToDevice && i < views.size(); ++i) {
    painter.Draw(list, views[i].surface, UniformsOf(camera, viewProjections[i], eyes[i]), BackgroundOf(camera));
  }
  // The exchange stands last so that a request stays pending until a frame is really sent to the
  // device.
  if (drawsThisFrame && sendsToDevice && std::exchange(captureRequested, false))
    capture = Painter::Read(views.front().surface);
  camera.afterRender.Send();
}

DrawList::Backdrop FrameRenderer::BackdropOf(const Camera& camera) const {
  const Object& head = camera.Owner();
  // With a far clip distance of 100 the backdrop's radius becomes 50. Shrinking it around the eye
  // leaves its picture unchanged.
  const Mat4 atEye = glm::scale(glm::translate(Mat4(1), head.Position()),
                                Vec3(camera.farClip * kBackdropReach / kBackdropRadiusMetres));
  if (camera.background == Background::SkyBox) return {&sky, atEye, kWhite};
  if (camera.target || camera.backgroundColor.a > 0 || !camera.passthrough || display.HasPassthrough()) return {};

  // The surroundings belong to the space in which the head is tracked, wherever the scene has put that.
  const Mat4 fromTracking = glm::translate(glm::mat4_cast(head.Parent()->Rotation()), -head.LocalPosition());
  // Taking away the head's local position lets the landscape shift as the head moves, while the
  // sky above stays centred on the eye. The tint dims it as BackgroundOf dims real passthrough:
  // opacity 0.7 gives 0.7 of its brightness.
  return {&landscape, atEye * fromTracking, Lerp(kBlack, kWhite, camera.passthroughOpacity)};
}

}  // namespace Corvendale::Engine
