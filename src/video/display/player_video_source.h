#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "video/routing/video_source.h"

namespace Corvendale::Video {

// Plays a file or a stream as a video source, without sound and at the machine's real pace. It has a texture from the
// first frame until it is stopped, fails or, unless it loops, ends.
class PlayerVideoSource : public Engine::Component, public VideoSourceData {
 public:
  explicit PlayerVideoSource(int videoSourceId);
  ~PlayerVideoSource() override;

  // Both stop what is playing and return at once.
  void PlayVideoClip(const std::filesystem::path& clip, bool looping);
  void PlayVideoFromUrl(const std::string& url, bool looping);
  void StopPlayingVideo();
  bool IsPlaying() const { return playing; }

  // Both give the playback time in seconds, on the main thread: for every frame shown, and at every end of the clip.
  Signal<double> OnFrameReady;
  Signal<double> OnLoopPointReached;

 private:
  class VideoPlayer;

  void OnCreated() override;
  void Update() override;
  void OnDestroyed() override;

  std::unique_ptr<VideoPlayer> player;  // from the first play on
  bool playing = false;
  int stopCount = 0;
};

}  // namespace Corvendale::Video
