/*
 * Connects routed video to the signals and images of the scene. A display joins the routing
 * service on start and leaves it when destroyed, and size events are relayed to a signal for one
 * chosen display.
 */
#include "video/display/video_display.h"

#include "video/routing/routing_service.h"

namespace Corvendale::Video {

namespace {

void RelaySize(Listeners& listeners, VideoDisplayId displayId, const Signal<float>& onSize) {
  if (displayId == VideoDisplayId::None) return;
  // The signal is held by reference, so it must outlive the listeners; their owners declare it
  // before them.
  listeners.OnEvent<VideoDisplaySizeEvent>(VideoDisplaySizeEvent::When(displayId),
                                           [&onSize](const VideoDisplaySizeEvent& event) { onSize.Send(event.Size); });
}

}  // namespace

void VideoDisplay::Start() {
  RelaySize(listeners, displayId, displaySizeEvent);
  Services::Get<VideoRoutingService>().ConnectReceiver(*this);
}

void VideoDisplay::OnDestroyed() {
  listeners.Dispose();
  Services::Get<VideoRoutingService>().DisconnectReceiver(*this);
}

void VideoRawImageBehaviour::SetVideoTexture(const Engine::TexturePtr& texture) const {
  if (rawImage && nullTexture) rawImage->material.texture = texture ? texture : nullTexture;
}

void VideoRawImageBehaviour::SetTextureUpsideDown(std::optional<bool> upsideDown) const {
  if (!rawImage || !nullTexture) return;
  // Upside down gives v from 1 to 0, otherwise from 0 to 1. An unknown orientation counts as
  // upright.
  rawImage->uvMin = {0, upsideDown == true ? 1 : 0};
  rawImage->uvMax = {1, 1 - rawImage->uvMin.y};
}

void VideoDisplaySizeEventReceiver::Start() { RelaySize(listeners, displayId, onSize); }

}  // namespace Corvendale::Video
