/*
 * Takes a quit from request to teardown in two steps, each guarded by its own flag: the first asks
 * the scene to stop, the second runs the delegate that disposes the services. A separate coroutine
 * logs a sign of life.
 */
#include "app/lifecycle.h"

#include <utility>

#include "core/logging/logger.h"
#include "engine/scene/scene.h"
#include "services/events/application_events.h"
#include "services/services.h"

namespace Corvendale::App {

namespace {

const Logger kLifecycleLog("ApplicationLifecycleHandler");
const Logger kHeartbeatLog("Heartbeat");

constexpr double kHeartbeatSeconds = 10;

Task<> Beat() {
  for (;;) {
    // Waiting comes first, so the first line appears ten seconds after the start.
    co_await Engine::WaitSeconds(kHeartbeatSeconds);
    kHeartbeatLog.Debug("Alive ...");
  }
}

}  // namespace

void ApplicationLifecycleHandler::Initialize(std::function<void()> disposeMain) {
  kLifecycleLog.Info("Initializing...");
  // Must be set before the component is destroyed, since calling an empty std::function throws.
  disposeMainDelegate = std::move(disposeMain);
  listeners.OnEvent<InAppRequestQuitEvent>([this](const InAppRequestQuitEvent& request) {
    kLifecycleLog.Info("Received quit request with reason: {}. Initializing quit sequence.", request.Reason);
    InitiateQuitSequence();
  });
}

void ApplicationLifecycleHandler::InitiateQuitSequence() {
  if (std::exchange(isQuitSequenceInitiated, true)) return;
  kLifecycleLog.Info("Initiating quit sequence");
  Engine::Scene::Current().RequestQuit();
}

// Finalized only once the services are disposed: should that fail, the engine hears of it, and a later call tries
// again.
void ApplicationLifecycleHandler::FinalizeQuitSequence() {
  if (isQuitSequenceFinalized) return;
  // Only reported: the services still have to be disposed, however the end came about.
  if (!isQuitSequenceInitiated) {
    kLifecycleLog.Error(
        "FinalizeQuitSequence() called unexpectedly. Check whether application quitting has been initiated from "
        "elsewhere.");
  }
  kLifecycleLog.Info("Finalizing quit sequence");
  // Goes before the delegate, which disposes the event bus these listeners are subscribed to.
  listeners.Dispose();
  disposeMainDelegate();
  isQuitSequenceFinalized = true;
}

void RequestQuitFromOutside(std::string_view cause) {
  kLifecycleLog.Info("Asked to quit from outside: {}", cause);
  Services::Send(InAppRequestQuitEvent(InAppRequestQuitEvent::QuitReason::External));
}

void HeartbeatLogger::Start() { StartTask(Beat()); }

}  // namespace Corvendale::App
