#pragma once

#include "core/async/clock.h"
#include "engine/scene/component.h"
#include "services/events/status_events.h"
#include "services/listeners.h"
#include "video/routing/video_source.h"

namespace Corvendale::Video {

class GstreamerPipelineCoordinator;

// The live video as a source: shows at most one decoded frame in each of ours. The last picture turns grey and stops
// being live when the drone's link is lost or no frame has come for two seconds, until the next frame. A second one in
// the scene destroys its object.
class VideoStream : public Engine::Component, public VideoSourceData {
 public:
  explicit VideoStream(int videoSourceId) : VideoSourceData(videoSourceId, true) {}

 private:
  struct Counters {
    int shownAtUpdate = 0;
    int shownAtLateUpdate = 0;
    int framesTaken = 0;
    int updatesWithoutFrame = 0;
    int texturesCreated = 0;
    int bufferMisses = 0;
  };

  void OnCreated() override;
  void Update() override;
  void LateUpdate() override;
  void OnQuit() override { DeInitialize(); }
  void OnDestroyed() override { DeInitialize(); }

  // False if no frame is waiting.
  bool TakeFrame(int& shownCounter);
  Engine::TexturePtr TextureOfSize(int width, int height);
  void OnDroneConnection(ConnectionStates state);
  void ShowAsOld();
  Task<> ReportStatistics();
  void DeInitialize();

  GstreamerPipelineCoordinator* coordinator = nullptr;  // set while this is the scene's one stream
  bool tookFrame = false;
  Instant lastFrameAt;
  ConnectionStates currentDroneConnectionState = ConnectionStates::Unknown;
  Counters counters;
  Listeners listeners;
  TaskScope reporting;
};

}  // namespace Corvendale::Video
