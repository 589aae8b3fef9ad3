#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <openxr/openxr.h>

#include "engine/display/surfaceless_context.h"
#include "engine/math/geometry.h"

namespace Corvendale::Engine::Xr {

// The runtime has stopped, or taken the headset away: the program can only quit.
class RuntimeGone : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws, naming the call, unless it succeeded; RuntimeGone if the runtime is no more.
void Check(XrResult result, std::string_view call);

// A handle that is destroyed with its owner.
template <class Handle>
using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, XrResult (*)(Handle)>;

// OpenXR's way to ask for a list: `list(capacity, &count, items)`, once for the count and once for the items.
template <class T, class List>
std::vector<T> Enumerate(std::string_view call, const T& blank, const List& list) {
  std::uint32_t count = 0;
  Check(list(0, &count, nullptr), call);
  std::vector<T> items(count, blank);
  Check(list(count, &count, items.data()), call);
  return items;
}

// The connection to the OpenXR runtime and its headset. Throws NoHeadset if either is missing.
class Runtime {
 public:
  Runtime();

  XrInstance Instance() const { return instance.get(); }
  XrSystemId System() const { return system; }
  // Whether the extension is enabled.
  bool Has(std::string_view extension) const;
  XrPath Path(const std::string& text) const;

  template <class Function>
  Function Find(const char* name) const {
    PFN_xrVoidFunction function = nullptr;
    Check(xrGetInstanceProcAddr(Instance(), name, &function), name);
    return reinterpret_cast<Function>(function);
  }

 private:
  std::vector<const char*> extensions;
  Owned<XrInstance> instance{nullptr, xrDestroyInstance};
  XrSystemId system = XR_NULL_SYSTEM_ID;
};

// The time of drawing to the headset and tracking the user, in a space whose origin is on the floor.
class Session {
 public:
  Session(const Runtime& runtime, const SurfacelessContext& graphics);

  XrSession Handle() const { return session.get(); }
  XrSpace Space() const { return floor.get(); }
  // Where a space is, if the runtime knows; `required` adds to the flags that it must report.
  std::optional<Pose> Locate(XrSpace space, XrTime time, XrSpaceLocationFlags required = 0) const;
  std::optional<Pose> LocateHead(XrTime time) const { return Locate(head.get(), time); }

  // Follows the runtime's events, beginning and ending the session as it asks.
  void PollEvents();
  bool IsRunning() const { return running; }
  bool IsFocused() const { return state == XR_SESSION_STATE_FOCUSED; }
  bool IsOver() const { return state == XR_SESSION_STATE_EXITING || state == XR_SESSION_STATE_LOSS_PENDING; }

  // Where the runtime lets a program choose, and offers this rate.
  void RequestRefreshRate(float hertz) const;

 private:
  Owned<XrSpace> CreateSpace(XrReferenceSpaceType type, float height) const;
  void Enter(XrSessionState next);

  const Runtime& runtime;
  Owned<XrSession> session{nullptr, xrDestroySession};
  Owned<XrSpace> floor{nullptr, xrDestroySpace};
  Owned<XrSpace> head{nullptr, xrDestroySpace};
  XrSessionState state = XR_SESSION_STATE_UNKNOWN;
  bool running = false;
};

}  // namespace Corvendale::Engine::Xr
