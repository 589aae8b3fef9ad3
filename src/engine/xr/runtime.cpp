/*
 * Connects to the OpenXR runtime and follows the life of a session with it. Runtime picks the
 * extensions, creates the instance and finds the headset; Session builds on it, binds the EGL
 * context and creates the floor space in which poses are located. After that, PollEvents drives
 * the session: each state change goes through Enter, which begins or ends it and keeps the state
 * that IsRunning, IsFocused and IsOver report. Results mostly go through Check, while failures to
 * find a headset become NoHeadset.
 */
#include "engine/xr/runtime.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "core/logging/logger.h"
#include "engine/xr/conversions.h"
#include "engine/xr/graphics_binding.h"
#include "engine/xr/headset_display.h"

namespace Corvendale::Engine::Xr {

namespace {

const Logger kLog("Headset");

constexpr std::array kRequiredExtensions{XR_KHR_OPENGL_ES_ENABLE_EXTENSION_NAME, XR_MNDX_EGL_ENABLE_EXTENSION_NAME};
constexpr std::array kOptionalExtensions{XR_EXT_HAND_TRACKING_EXTENSION_NAME,
                                         XR_EXT_EYE_GAZE_INTERACTION_EXTENSION_NAME,
                                         XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME};
// Assumed where the runtime knows no floor.
constexpr float kEyeHeight = 1.7F;

std::vector<const char*> ChooseExtensions() {
  const auto list = [](auto... arguments) { return xrEnumerateInstanceExtensionProperties(nullptr, arguments...); };
  std::uint32_t count = 0;
  // This first call only probes for a runtime. Enumerate would report the same failure through
  // Check as a plain runtime_error, which a caller could not tell from other faults.
  if (XR_FAILED(list(0, &count, nullptr))) throw NoHeadset("there is no OpenXR runtime");
  const auto offered = Enumerate("Listing extensions", XrExtensionProperties{XR_TYPE_EXTENSION_PROPERTIES}, list);
  const auto isOffered = [&offered](std::string_view name) {
    return std::ranges::any_of(offered, [name](const auto& extension) { return name == extension.extensionName; });
  };

  std::vector<const char*> chosen;
  for (const char* name : kRequiredExtensions) {
    if (!isOffered(name)) throw NoHeadset(fmt::format("the OpenXR runtime lacks {}", name));
    chosen.push_back(name);
  }
  // An optional extension that is not offered is left out without an error, so code that depends
  // on one has to ask Has first, as RequestRefreshRate does.
  std::ranges::copy_if(kOptionalExtensions, std::back_inserter(chosen), isOffered);
  return chosen;
}

}  // namespace

void Check(XrResult result, std::string_view call) {
  // OpenXR's success codes include more than XR_SUCCESS. XR_EVENT_UNAVAILABLE, for one, passes
  // here, and PollEvents then tests for it.
  if (XR_SUCCEEDED(result)) return;
  const std::string what = fmt::format("OpenXR: {} failed ({})", call, static_cast<int>(result));
  if (result == XR_ERROR_INSTANCE_LOST || result == XR_ERROR_SESSION_LOST) throw RuntimeGone(what);
  throw std::runtime_error(what);
}

Runtime::Runtime() {
  // Else the loader prints a page of errors on every desktop.
  setenv("XR_LOADER_DEBUG", "none", 0);
  extensions = ChooseExtensions();

  const XrInstanceCreateInfo info{
      .type = XR_TYPE_INSTANCE_CREATE_INFO,
      .applicationInfo = {"Orvane", 1, "Orvane", 1, XR_MAKE_VERSION(1, 0, 0)},
      .enabledExtensionCount = static_cast<std::uint32_t>(extensions.size()),
      .enabledExtensionNames = extensions.data(),
  };
  XrInstance created = XR_NULL_HANDLE;
  if (XR_FAILED(xrCreateInstance(&info, &created))) throw NoHeadset("the OpenXR runtime is not running");
  // Owned before the headset is looked for, so that the instance is destroyed if the next step
  // throws.
  instance.reset(created);

  const XrSystemGetInfo wanted{.type = XR_TYPE_SYSTEM_GET_INFO, .formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY};
  if (XR_FAILED(xrGetSystem(created, &wanted, &system))) throw NoHeadset("none is connected to the OpenXR runtime");
}

// Comparing with a string_view compares the text, not the addresses of the names.
bool Runtime::Has(std::string_view extension) const { return std::ranges::count(extensions, extension) > 0; }

XrPath Runtime::Path(const std::string& text) const {
  XrPath path = XR_NULL_PATH;
  Check(xrStringToPath(Instance(), text.c_str(), &path), text);
  return path;
}

Session::Session(const Runtime& runtime, const SurfacelessContext& graphics) : runtime(runtime) {
  // A runtime refuses the session unless it has been asked this.
  XrGraphicsRequirementsOpenGLESKHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_ES_KHR};
  const auto ask = runtime.Find<PFN_xrGetOpenGLESGraphicsRequirementsKHR>("xrGetOpenGLESGraphicsRequirementsKHR");
  Check(ask(runtime.Instance(), runtime.System(), &requirements), "Reading the graphics requirements");

  const XrGraphicsBindingEGLMNDX binding{.type = XR_TYPE_GRAPHICS_BINDING_EGL_MNDX,
                                         .getProcAddress = [](const char* name) { return eglGetProcAddress(name); },
                                         .display = graphics.display,
                                         .config = graphics.config,
                                         .context = graphics.context};
  const XrSessionCreateInfo info{.type = XR_TYPE_SESSION_CREATE_INFO, .next = &binding, .systemId = runtime.System()};
  XrSession created = XR_NULL_HANDLE;
  Check(xrCreateSession(runtime.Instance(), &info, &created), "Creating the session");
  session.reset(created);

  const auto spaces = Enumerate("Listing spaces", XrReferenceSpaceType{},
                                [created](auto... rest) { return xrEnumerateReferenceSpaces(created, rest...); });
  // A stage space has its origin on the floor. A local one starts near eye level, so its origin is
  // lowered by the assumed eye height: a head at height 0 in the plain local space is then
  // reported at 1.7 m.
  floor = std::ranges::count(spaces, XR_REFERENCE_SPACE_TYPE_STAGE) > 0
              ? CreateSpace(XR_REFERENCE_SPACE_TYPE_STAGE, 0)
              : CreateSpace(XR_REFERENCE_SPACE_TYPE_LOCAL, -kEyeHeight);
  // The view space moves with the head, so locating it relative to the floor gives the head's
  // pose.
  head = CreateSpace(XR_REFERENCE_SPACE_TYPE_VIEW, 0);
}

Owned<XrSpace> Session::CreateSpace(XrReferenceSpaceType type, float height) const {
  const XrReferenceSpaceCreateInfo info{.type = XR_TYPE_REFERENCE_SPACE_CREATE_INFO,
                                        .referenceSpaceType = type,
                                        .poseInReferenceSpace = {{0, 0, 0, 1}, {0, height, 0}}};
  XrSpace space = XR_NULL_HANDLE;
  Check(xrCreateReferenceSpace(Handle(), &info, &space), "Creating a space");
  return {space, xrDestroySpace};
}

std::optional<Pose> Session::Locate(XrSpace space, XrTime time, XrSpaceLocationFlags required) const {
  XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
  Check(xrLocateSpace(space, Space(), time, &location), "Locating a space");
  // This tests just the extra flags, and with the default of 0 it always passes. ToScene still
  // returns nothing unless both position and orientation are valid.
  if ((location.locationFlags & required) != required) return std::nullopt;
  return ToScene(location.pose, location.locationFlags);
}

void Session::PollEvents() {
  // Drains the queue, so several state changes that arrived since the last call are handled in
  // order within one call.
  for (;;) {
    XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
    const XrResult result = xrPollEvent(runtime.Instance(), &event);
    Check(result, "Polling events");
    if (result == XR_EVENT_UNAVAILABLE) return;
    // The loss of the instance arrives as an event of its own kind; treating it as a session state
    // lets IsOver report it too.
    if (event.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING) Enter(XR_SESSION_STATE_LOSS_PENDING);
    if (event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
      // OpenXR's events share one buffer, which is read as the structure that its type names.
      XrEventDataSessionStateChanged changed;
      std::memcpy(&changed, &event, sizeof changed);
      Enter(changed.state);
    }
  }
}

void Session::Enter(XrSessionState next) {
  constexpr std::array kNames{"unknown",          "idle",   "ready", "synchronized", "visible", "focused", "stopping",
                              "about to be lost", "exiting"};
  state = next;
  // The names are in the order of the enum's values: focused is 5 and picks the sixth entry. A
  // value past the end of the table is logged as unknown.
  kLog.Info("The session is {}", kNames[static_cast<std::size_t>(next) < kNames.size() ? next : 0]);
  if (next == XR_SESSION_STATE_READY) {
    const XrSessionBeginInfo info{.type = XR_TYPE_SESSION_BEGIN_INFO,
                                  .primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
    // `running` becomes true only after this succeeds, as frames may be waited for only in a
    // session that has begun.
    Check(xrBeginSession(Handle(), &info), "Beginning the session");
    running = true;
  } else if (next == XR_SESSION_STATE_STOPPING) {
    // Cleared before the call, so that the session no longer counts as running even if ending it
    // throws.
    running = false;
    Check(xrEndSession(Handle()), "Ending the session");
  }
}

void Session::RequestRefreshRate(float hertz) const {
  if (!runtime.Has(XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME)) {
    kLog.Info("The runtime does not let a program choose the refresh rate");
    return;
  }
  const auto request = runtime.Find<PFN_xrRequestDisplayRefreshRateFB>("xrRequestDisplayRefreshRateFB");
  // A refusal is only logged, since the program can draw at whatever rate the headset keeps.
  if (XR_FAILED(request(Handle(), hertz))) kLog.Info("The headset does not run at {} Hz", hertz);
}

}  // namespace Corvendale::Engine::Xr
