/*
 * Takes decoded frames from the pipeline coordinator and shows them as the live video source.
 * Update tries to take a frame, and LateUpdate tries again only if that brought none, so at most
 * one is taken per round. A frame's buffer is exchanged with the texture's memory and its slot
 * recycled. When the drone disconnects or frames stop coming, the last picture is greyed once and
 * marked as not live, until a shown frame makes it live again. A non-null coordinator marks the
 * stream as initialized.
 */
#include "video/display/video_stream.h"

#include "core/async/dispatcher.h"
#include "core/logging/logger.h"
#include "engine/scene/scene.h"
#include "video/pipeline/pipeline_coordinator.h"
#include "video/routing/routing_service.h"

namespace Corvendale::Video {

using namespace Engine;

namespace {

const Logger kLog("VideoStream");

constexpr Duration kReportPeriod = 20s;
// A camera sends many frames a second, so a picture this old is no longer what it sees.
constexpr Duration kStallTime = 2s;

struct LiveStream {
  Ref<VideoStream> instance;
};

// The mean of the channels with green counted twice, which holds for either byte order.
void GreyOut(Texture& texture) {
  for (Pixel& pixel : texture.Pixels()) {
    // The sum is computed as int, so it cannot overflow a byte. Red 100, green 200 and blue 40
    // give 540 / 4 = 135.
    pixel.r = pixel.g = pixel.b = static_cast<std::uint8_t>((pixel.r + 2 * pixel.g + pixel.b) / 4);
  }
  texture.Apply();
}

}  // namespace

void VideoStream::OnCreated() {
  Ref<VideoStream>& instance = Scene::Current().System<LiveStream>().instance;
  if (instance) {
    kLog.Error("Instance set to other than this. Destroying this game object.");
    // Leaving before the coordinator is set makes TakeFrame find nothing and DeInitialize do
    // nothing, so this object cannot disturb the first stream.
    return Owner().Destroy();
  }
  instance = this;
  coordinator = &Services::Get<GstreamerPipelineCoordinator>();
  kLog.Info("Initializing...");
  Services::Get<VideoRoutingService>().ConnectSource(*this);
  listeners.OnEvent<DroneConnectionStateEvent>(
      [this](const DroneConnectionStateEvent& event) { OnDroneConnection(event.State); });
  reporting.Start(ReportStatistics());
}

void VideoStream::Update() { tookFrame = TakeFrame(counters.shownAtUpdate); }

// A frame that arrives during the updates need not wait for the next.
void VideoStream::LateUpdate() {
  if (tookFrame || TakeFrame(counters.shownAtLateUpdate)) return;
  ++counters.updatesWithoutFrame;
  // Only a live picture can go stale. As the time is set with every shown frame, frames that are
  // taken but not shown do not hold this off.
  if (IsLive() && CurrentVideoTexture() && Clock::Now() - lastFrameAt >= kStallTime) {
    kLog.Info("No frame for {} s, the picture is no longer live", ToSeconds(kStallTime));
    ShowAsOld();
  }
}

bool VideoStream::TakeFrame(int& shownCounter) {
  const auto frame = coordinator != nullptr ? coordinator->frameStream.TryGetFrame() : std::nullopt;
  if (!frame) return false;
  ++counters.framesTaken;
  FrameBuffer* buffer = coordinator->nativeBufferManager.TryGet(frame->bufferId, "VideoStream");
  if (buffer == nullptr) {
    ++counters.bufferMisses;
    // The frame is used up even though its buffer is gone, so this counts as taken and LateUpdate
    // does not try another.
    return true;
  }
  // The texture and the slot trade their memory, so the main thread copies nothing.
  const TexturePtr texture = TextureOfSize(frame->width, frame->height);
  const bool shown = texture->Exchange(*buffer);
  // The slot is given back whether or not the exchange worked, but only after it, since the buffer
  // is in use until then. Only a shown frame restarts the stall time.
  coordinator->frameStream.RecycleBuffer(*frame);
  SetCurrentVideoTexture(texture);
  if (shown) {
    ++shownCounter;
    lastFrameAt = Clock::Now();
    SetLive(true);
  }
  return true;
}

TexturePtr VideoStream::TextureOfSize(int width, int height) {
  // A texture keeps its size for life, so a new one is made on the first frame and whenever the
  // video's size changes.
  const TexturePtr& current = CurrentVideoTexture();
  if (!current) {
    kLog.Info("Texture missing, creating a new {}x{} texture", width, height);
  } else if (current->Width() != width || current->Height() != height) {
    kLog.Info("Old texture size is {}x{}, resizing texture to {}x{}", current->Width(), current->Height(), width,
              height);
  } else {
    return current;
  }
  ++counters.texturesCreated;
  return std::make_shared<Texture>(width, height, TextureSettings{.format = TextureFormat::Bgra});
}

void VideoStream::OnDroneConnection(ConnectionStates state) {
  // Repeated reports of the same state are ignored; only the change to disconnected ages the
  // picture.
  if (std::exchange(currentDroneConnectionState, state) == state) return;
  if (state == ConnectionStates::Disconnected) ShowAsOld();
}

void VideoStream::ShowAsOld() {
  // Clearing the live flag below makes later calls stop here, so the picture is not processed
  // again.
  if (!IsLive() || !CurrentVideoTexture()) return;
  GreyOut(*CurrentVideoTexture());
  SetLive(false);
}

Task<> VideoStream::ReportStatistics() {
  for (;;) {
    co_await Delay(kReportPeriod);
    kLog.Info(
        "received video frames render. rendered at upd start: {}, rendered at late upd: {}, upd with frame: {}, upd "
        "without frame: {}, create texture: {}, texture job add: {}, native buff miss: {}",
        counters.shownAtUpdate, counters.shownAtLateUpdate, counters.framesTaken, counters.updatesWithoutFrame,
        counters.texturesCreated, counters.framesTaken - counters.bufferMisses, counters.bufferMisses);
    // Starting from zero makes each report cover its own period only.
    counters = {};
  }
}

void VideoStream::DeInitialize() {
  // Both quitting and destruction lead here. The exchange lets the first call do the work and the
  // second return.
  if (std::exchange(coordinator, nullptr) == nullptr) return;
  kLog.Info("De-initializing...");
  reporting.Cancel();
  listeners.Dispose();
  Services::Get<VideoRoutingService>().DisconnectSource(*this);
  SetCurrentVideoTexture(nullptr);
}

}  // namespace Corvendale::Video
