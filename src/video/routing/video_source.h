#pragma once

#include <optional>

#include "core/async/signal.h"
#include "engine/render/texture.h"

// The two ends of a video route. Main thread.

namespace Corvendale::Video {

// Width divided by height; nothing while there is no picture.
using AspectRatio = std::optional<float>;

// A producer of video pictures. The signals give the source's id first.
class IVideoSource {
 public:
  virtual ~IVideoSource() = default;

  virtual int VideoSourceId() const = 0;
  virtual const Engine::TexturePtr& CurrentVideoTexture() const = 0;
  virtual AspectRatio CurrentAspectRatio() const = 0;
  virtual bool VideoTextureIsUpsideDown() const = 0;
  // False while the picture is an old one: its stream has stalled or its link is lost.
  virtual bool IsLive() const = 0;

  Signal<int, const Engine::TexturePtr&> VideoTextureEvent;
  Signal<int, AspectRatio> AspectRatioEvent;
  Signal<int, bool> LiveEvent;
};

// A place that shows video pictures. Empty values mean that no source feeds it.
class IVideoReceiver {
 public:
  virtual ~IVideoReceiver() = default;

  virtual int VideoReceiverId() const = 0;
  virtual void SetVideoTexture(const Engine::TexturePtr& texture) = 0;
  virtual void SetVideoTextureUpsideDown(std::optional<bool> isUpsideDown) = 0;
  virtual void SetAspectRatio(AspectRatio aspectRatio) = 0;
  // True also while no source feeds it.
  virtual void SetVideoLive(bool isLive) = 0;
};

// The state of one source, which raises its signals when it changes: first the texture's, then the ratio's.
class VideoSourceData : public IVideoSource {
 public:
  VideoSourceData(int videoSourceId, bool videoTextureIsUpsideDown)
      : id(videoSourceId), upsideDown(videoTextureIsUpsideDown) {}

  int VideoSourceId() const final { return id; }
  const Engine::TexturePtr& CurrentVideoTexture() const final { return currentTexture; }
  AspectRatio CurrentAspectRatio() const final { return currentRatio; }
  bool VideoTextureIsUpsideDown() const final { return upsideDown; }
  bool IsLive() const final { return live; }

  void SetCurrentVideoTexture(const Engine::TexturePtr& texture);
  void SetCurrentAspectRatio(AspectRatio ratio);
  void SetLive(bool isLive);

 private:
  int id;
  bool upsideDown;
  Engine::TexturePtr currentTexture;
  AspectRatio currentRatio;
  bool live = true;
};

}  // namespace Corvendale::Video
