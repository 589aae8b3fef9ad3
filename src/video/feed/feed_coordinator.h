#pragma once

#include <memory>

#include "engine/scene/component.h"
#include "services/listeners.h"

namespace Corvendale::Video {

// Brings up the live video: feeds peers and events to the state machine and runs it every frame. Until it exists, the
// MAVLink and TAK sources receive nothing.
class GstreamerVideoFeedCoordinator : public Engine::Component {
 public:
  GstreamerVideoFeedCoordinator();
  ~GstreamerVideoFeedCoordinator() override;

 private:
  struct Feed;

  void OnCreated() override;
  void Update() override;
  void OnDestroyed() override;

  std::unique_ptr<Feed> feed;
  Listeners listeners;
};

// Asks every peer that is found to start sending video, and one that is lost to stop.
class UdpSignaler : public Engine::Component {
 private:
  void OnCreated() override;
  void OnDestroyed() override { listeners.Dispose(); }

  Listeners listeners;
};

}  // namespace Corvendale::Video
