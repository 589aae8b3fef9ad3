#pragma once

#include "engine/render/renderers.h"
#include "services/events/video_events.h"
#include "services/listeners.h"
#include "video/routing/video_source.h"

namespace Corvendale::Video {

// Receives a routed picture and hands it on to whatever the scene binds to its signals.
class VideoDisplay : public Engine::Component, public IVideoReceiver {
 public:
  explicit VideoDisplay(int videoReceiverId) : videoReceiverId(videoReceiverId) {}

  VideoDisplayId displayId = VideoDisplayId::None;  // whose size it follows

  Signal<const Engine::TexturePtr&> videoTextureEvent;
  Signal<std::optional<bool>> videoTextureUpsideDownEvent;
  Signal<AspectRatio> aspectRatioEvent;
  Signal<bool> videoLiveEvent;
  Signal<float> displaySizeEvent;
  // Keeps the scene's subscriptions to these five.
  Subscriptions bindings;

  int VideoReceiverId() const override { return videoReceiverId; }
  void SetVideoTexture(const Engine::TexturePtr& texture) override { videoTextureEvent.Send(texture); }
  void SetVideoTextureUpsideDown(std::optional<bool> isUpsideDown) override {
    videoTextureUpsideDownEvent.Send(isUpsideDown);
  }
  void SetAspectRatio(AspectRatio aspectRatio) override { aspectRatioEvent.Send(aspectRatio); }
  void SetVideoLive(bool isLive) override { videoLiveEvent.Send(isLive); }

 private:
  void Start() override;
  void OnDestroyed() override;

  int videoReceiverId;
  Listeners listeners;
};

// Shows a display's texture on an image, the right way up. It does nothing until both its fields are set.
class VideoRawImageBehaviour : public Engine::Component {
 public:
  Engine::Ref<Engine::Image> rawImage;
  Engine::TexturePtr nullTexture;  // shown while there is no video

  void SetVideoTexture(const Engine::TexturePtr& texture) const;
  void SetTextureUpsideDown(std::optional<bool> upsideDown) const;

 private:
  void OnCreated() override { SetVideoTexture(nullptr); }
};

// Passes on the size factor of one display.
class VideoDisplaySizeEventReceiver : public Engine::Component {
 public:
  VideoDisplayId displayId = VideoDisplayId::None;
  Signal<float> onSize;

 private:
  void Start() override;

  Listeners listeners;
};

}  // namespace Corvendale::Video
