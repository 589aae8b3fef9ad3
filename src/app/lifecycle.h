#pragma once

#include <functional>
#include <string_view>

#include "engine/scene/component.h"
#include "services/listeners.h"

namespace Corvendale::App {

// Ends the program in order: a quit request on the bus stops the frames, and its own destruction disposes the services.
class ApplicationLifecycleHandler : public Engine::Component {
 public:
  void Initialize(std::function<void()> disposeMain);
  // Each of the two acts once.
  void InitiateQuitSequence();
  void FinalizeQuitSequence();

 private:
  void OnDestroyed() override { FinalizeQuitSequence(); }

  Listeners listeners;
  std::function<void()> disposeMainDelegate;
  bool isQuitSequenceInitiated = false;
  bool isQuitSequenceFinalized = false;
};

// Asks for the orderly end that something outside the program wants, and logs what it was.
void RequestQuitFromOutside(std::string_view cause);

// Writes a debug line every ten seconds, so that a log shows when the program last ran.
class HeartbeatLogger : public Engine::Component {
 private:
  void Start() override;
};

}  // namespace Corvendale::App
