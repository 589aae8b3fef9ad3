/*
 * Shows frames in an SDL window and turns SDL's events into the engine's. The constructor starts
 * video, settles on a window and context, and only then shows the window. From then on each
 * BeginFrame drains the event queue through Handle, which passes input to the desktop controls,
 * pauses or resumes the scene, or marks the display closed. Changes of size go through FollowSize,
 * which keeps the surface, the controls and the steering hint in step: the surface counts in
 * pixels, the other two in the window's points.
 */
#include <array>
#include <cstdlib>
#include <stdexcept>

#include <SDL.h>

#include "engine/display/screen_display.h"
#include "engine/input/desktop_controls.h"
#include "engine/render/renderers.h"
#include "engine/scene/scene.h"
#include "engine/text/text.h"

namespace Corvendale::Engine {
namespace {

using WindowEvents::Key;
using WindowEvents::MouseButton;

constexpr int kSamples = 4;
constexpr int kDepthBits = 24;

// Scancodes name places on the keyboard, so W, A, S and D stay together in any layout. Both Shift
// keys and both Enter keys map to one Key each.
constexpr std::pair<SDL_Scancode, Key> kKeys[] = {
    {SDL_SCANCODE_W, Key::W},          {SDL_SCANCODE_A, Key::A},
    {SDL_SCANCODE_S, Key::S},          {SDL_SCANCODE_D, Key::D},
    {SDL_SCANCODE_Q, Key::Q},          {SDL_SCANCODE_E, Key::E},
    {SDL_SCANCODE_I, Key::I},          {SDL_SCANCODE_J, Key::J},
    {SDL_SCANCODE_K, Key::K},          {SDL_SCANCODE_L, Key::L},
    {SDL_SCANCODE_F, Key::F},          {SDL_SCANCODE_H, Key::H},
    {SDL_SCANCODE_UP, Key::Up},        {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LEFT, Key::Left},    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_SPACE, Key::Space},  {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_LSHIFT, Key::Shift}, {SDL_SCANCODE_RSHIFT, Key::Shift},
    {SDL_SCANCODE_RETURN, Key::Enter}, {SDL_SCANCODE_KP_ENTER, Key::Enter},
    {SDL_SCANCODE_TAB, Key::Tab},      {SDL_SCANCODE_ESCAPE, Key::Escape}};

constexpr std::pair<Uint8, MouseButton> kMouseButtons[] = {{SDL_BUTTON_LEFT, MouseButton::Left},
                                                           {SDL_BUTTON_MIDDLE, MouseButton::Middle},
                                                           {SDL_BUTTON_RIGHT, MouseButton::Right}};

[[noreturn]] void ThrowNoWindow(std::string_view reason) {
  throw std::runtime_error("Cannot open a window: " + std::string(reason));
}

// A variable that is set but empty counts as not set.
bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// On a real window system: left to itself SDL would fall back to a window that nobody sees. SDL and the driver stay
// until the process ends, since unloading them would strand their own lasting allocations.
void StartVideo() {
  const bool x11 = IsSet("DISPLAY");
  const bool wayland = IsSet("WAYLAND_DISPLAY");
  if (!x11 && !wayland && !IsSet("SDL_VIDEODRIVER")) ThrowNoWindow("there is no display (try --display offscreen)");
  // With both systems present X11 is tried first. SDL lets an environment variable win over a hint
  // of this priority, so a user's SDL_VIDEODRIVER still decides.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  // Otherwise SDL would catch interrupt and terminate signals and turn them into quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // X11 windows would otherwise get their context from GLX.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // By default SDL asks the window manager to suspend compositing for its windows.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The click that brings the window to the front also counts as a click in it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) ThrowNoWindow(SDL_GetError());

  // SDL reads these when it loads the library and creates a window or context, so they must be set
  // before all of that.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  for (const auto channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE}) SDL_GL_SetAttribute(channel, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, kDepthBits);
  if (SDL_GL_LoadLibrary(nullptr) != 0) ThrowNoWindow(SDL_GetError());
}

// A strip along the window's bottom edge that tells how to steer.
class SteeringHint {
 public:
  // As a child of the head the strip keeps its place in the view.
  SteeringHint() : strip(Head().AddChild(std::string(DesktopControls::kHelpName))) {
    strip->Add<SortingGroup>().onTop = true;
    plate = strip->Add<Shape>(Vec2(0), kBlack.WithAlpha(0.55F), kHeightPoints / 2);
    label = strip->Add<Text>(DesktopControls::kHelp, kFontPoints, kWhite.WithAlpha(0.9F));
    label->style.overflow = TextOverflow::Shrink;
  }

  // The strip's unit is one of the window's points.
  void Fit(Vec2 windowSize) const {
    if (!strip) return;
    // The strip hangs 1 m ahead, where a 60 degree view is 2 * tan(30°) = 1.155 m high. In a
    // window 900 points high a point is thus about 1.28 mm.
    const float metresPerPoint = 2 * std::tan(ScreenDisplay::kFieldOfViewDeg * kDegToRad / 2) / windowSize.y;
    strip->SetLocalScale(metresPerPoint);
    // Its centre lies 18 points above the bottom edge, which leaves 6 points below it. At a height
    // of 900 that is 432 points under the middle of the view.
    strip->SetLocalPosition({0, (kHeightPoints * 0.75F - windowSize.y / 2) * metresPerPoint, 1});
    // The label gets its size before it is measured, and the plate then reaches 12 points beyond
    // the measured text at either end.
    label->size = {windowSize.x - 2 * kHeightPoints, kHeightPoints};
    plate->size = {label->Measure().x + kHeightPoints, kHeightPoints};
  }

 private:
  static constexpr float kFontPoints = 13;
  static constexpr float kHeightPoints = 24;

  Ref<Object> strip;
  Ref<Shape> plate;
  Ref<Text> label;
};

class WindowDisplay : public ScreenDisplay {
 public:
  WindowDisplay(int width, int height) {
    StartVideo();
    // The sample count is fixed when a window is made, so going without multisampling takes a
    // second window. That happens if the first fails to open or its renderer turns out to be
    // software, which can be asked only once a context is current.
    const bool multisampled = Open(width, height, kSamples) && !IsSoftwareRenderer();
    if (!multisampled && !Open(width, height, 0)) ThrowNoWindow(SDL_GetError());
    // This applies to the current context, so it has to follow the last Open.
    SDL_GL_SetSwapInterval(1);
    SDL_ShowWindow(window.get());
    FollowSize();
  }

  void BeginFrame() override {
    // Events are taken in after the sleep, so that the frame works with the latest input.
    ScreenDisplay::BeginFrame();
    for (SDL_Event event; SDL_PollEvent(&event) != 0;) Handle(event);
  }

  // Only a minimised window counts as unwatched; one that is covered by others is still drawn.
  bool IsWatched() const override { return (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_MINIMIZED) == 0; }

  bool IsClosed() const override { return closed; }

  void EndFrame(bool drawn) override {
    if (drawn) SDL_GL_SwapWindow(window.get());
  }

 private:
  bool Open(int width, int height, int samples) {
    // The context goes before the window it was made for. The order of the two members gives the
    // same order on destruction.
    context.reset();
    window.reset();
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    // It is made hidden so that a window given up for another never appears.
    window.reset(
        SDL_CreateWindow("Orvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
    if (window) context.reset(SDL_GL_CreateContext(window.get()));
    return context != nullptr;
  }

  // On a dense screen a window of 1600 by 900 points may have 3200 by 1800 pixels. Sizes are kept
  // at 1 or more because the aspect ratio and the hint's scale divide by the height. Framebuffer 0
  // is the window's own.
  void FollowSize() {
    glm::ivec2 pixels;
    glm::ivec2 points;
    SDL_GL_GetDrawableSize(window.get(), &pixels.x, &pixels.y);
    SDL_GetWindowSize(window.get(), &points.x, &points.y);
    SetSurface({0, std::max(pixels.x, 1), std::max(pixels.y, 1)});
    controls.SetView(glm::max(points, 1), kFieldOfViewDeg);
    hint.Fit(glm::max(points, 1));
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed = true;
        return;
      case SDL_WINDOWEVENT:
        return Handle(event.window);
      case SDL_MOUSEMOTION:
        return controls.Handle(WindowEvents::MouseMoved{Vec2(event.motion.x, event.motion.y)});
      case SDL_MOUSEWHEEL:
        return controls.Handle(WindowEvents::WheelTurned{event.wheel.preciseY});
      case SDL_TEXTINPUT:
        return controls.Handle(WindowEvents::TextTyped{event.text.text});
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        return Forward<WindowEvents::MouseButtonChanged>(kMouseButtons, event.button.button, event.button.state);
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // The repeats of a held key arrive as SDL_KEYDOWN too and are passed on as further
        // presses.
        return Forward<WindowEvents::KeyChanged>(kKeys, event.key.keysym.scancode, event.key.state);
      default:
        return;
    }
  }

  void Handle(const SDL_WindowEvent& event) {
    // SDL sends this event for every change of size, whether the user or the program caused it.
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED) FollowSize();
    if (event.event == SDL_WINDOWEVENT_FOCUS_LOST) controls.Handle(WindowEvents::FocusLost{});
    if (event.event == SDL_WINDOWEVENT_MINIMIZED) Scene::Current().SetPaused(true);
    if (event.event == SDL_WINDOWEVENT_RESTORED || event.event == SDL_WINDOWEVENT_MAXIMIZED) {
      Scene::Current().SetPaused(false);
    }
  }

  // `Change` is named by the caller and the rest is deduced. A code that the table lacks matches
  // nothing and is dropped.
  template <class Change, class Table, class Code>
  void Forward(const Table& table, Code code, Uint8 state) {
    for (const auto& [theirs, ours] : table) {
      if (theirs == code) controls.Handle(Change{ours, state == SDL_PRESSED});
    }
  }

  std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)> window{nullptr, SDL_DestroyWindow};
  std::unique_ptr<void, decltype(&SDL_GL_DeleteContext)> context{nullptr, SDL_GL_DeleteContext};
  // The controls and the hint are made before the constructor's body runs, so before there is a
  // window; they get their sizes from the first FollowSize.
  DesktopControls controls{SimulatedUser()};
  SteeringHint hint;
  bool closed = false;
};

}  // namespace

std::unique_ptr<Display> OpenWindow(int width, int height) { return std::make_unique<WindowDisplay>(width, height); }

}  // namespace Corvendale::Engine
