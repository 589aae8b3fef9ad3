/*
 * Plays one clip at a time through a GStreamer pipeline and publishes it as a routed video source.
 * Frames, loop points, ends and errors arrive through pipeline callbacks and are gathered under a
 * mutex as news. Update collects that news on the main thread, sets the texture and then tells the
 * subscribers. If several frames come between two updates, only the newest is shown. Starting a
 * clip first stops the one before, and an end or an error is carried out as a stop in Update, not
 * in the callback.
 */
#include "video/display/player_video_source.h"

#include <cstring>

#include "core/net/url.h"
#include "services/services.h"
#include "video/gstreamer/pipeline_runner.h"
#include "video/gstreamer/secrets.h"
#include "video/pipeline/frames.h"
#include "video/routing/routing_service.h"

namespace Corvendale::Video {

using namespace Engine;

namespace {

const Logger kLog("PlayerVideoSource");

std::string UrlOf(const std::filesystem::path& file) {
  std::string url = "file://";
  for (const auto& part : std::filesystem::absolute(file).relative_path()) url += "/" + EscapeUrl(part.string());
  return url;
}

PipelineStrings DescriptionOf(std::string_view url) {
  std::string safe;  // within quotes
  // A quote would end the quoted value in the pipeline text, and a backslash would start an escape
  // in it. Other letters pass unchanged, so a URL that is already escaped is not escaped twice.
  for (const char letter : url)
    safe += letter == '"' || letter == '\\' ? EscapeUrl({&letter, 1}) : std::string(1, letter);
  return {.pipeline = fmt::format("uridecodebin uri=\"{}\" ! videoconvert ! "
                                  "video/x-raw,format=BGRA ! appsink name=sink",
                                  safe),
          .appsinkName = "sink"};
}

}  // namespace

// Decodes on GStreamer's threads and keeps the newest frame for the main thread.
class PlayerVideoSource::VideoPlayer {
 public:
  // What has happened since the last look. Times are in seconds.
  struct News {
    std::optional<double> frameTime;
    std::optional<double> loopPointTime;
    bool ended = false;
  };

  void Play(std::string_view url, bool loop) {
    const std::scoped_lock lock(mutex);
    // Whatever an earlier clip left uncollected is dropped, so it cannot end or date the new one.
    news = {};
    looping = loop;
    runner.Launch(DescriptionOf(url));
  }

  void Stop() { runner.Stop(); }

  // Puts a new frame into `texture`, which it replaces if it has another size.
  News Collect(TexturePtr& texture) {
    const std::scoped_lock lock(mutex);
    // The frame time doubles as the flag for an uncollected frame. Without it, newest may hold
    // only the memory that an earlier exchange left there.
    if (news.frameTime) {
      if (!texture || texture->Width() != newest.width || texture->Height() != newest.height) {
        texture =
            std::make_shared<Texture>(newest.width, newest.height, TextureSettings{.format = TextureFormat::Bgra});
      }
      texture->Exchange(newest.pixels);
    }
    // Handing over and clearing under the same lock means that each piece of news is given once.
    return std::exchange(news, {});
  }

 private:
  PipelineCallbacks MakeCallbacks() {
    PipelineCallbacks callbacks;
    callbacks.frameTime = [this](Duration time) { seconds = ToSeconds(time); };
    callbacks.newFrameSize = std::bind_front(&VideoPlayer::Keep, this);
    callbacks.endOfStream = [this] {
      // A looping clip reports its loop point and no end, any other reports both. Two loops
      // between two looks are reported as one, with the later time.
      const std::scoped_lock lock(mutex);
      news.loopPointTime = seconds;
      news.ended = !looping;
      return looping;
    };
    callbacks.busError = [this](std::string_view, std::string_view message) { Fail(message); };
    callbacks.report = [this](LogLevel level, std::string_view message) {
      if (level == LogLevel::Error) Fail(message);
    };
    return callbacks;
  }

  // Turns the frame over on the way, as a texture's first row is its lowest.
  bool Keep(int width, int height, ByteView pixels) {
    // A frame of the wrong length is refused before any copying, which relies on the size
    // matching.
    if (!IsWholeFrame(width, height, pixels.size())) return false;
    filling.width = width;
    filling.height = height;
    filling.pixels.resize(pixels.size() / sizeof(Pixel));
    // Both sides use this row length. With a height of 3, row 0 goes to row 2, row 1 stays and row
    // 2 goes to row 0.
    const std::size_t rowBytes = pixels.size() / height;
    for (int y = 0; y < height; ++y)
      std::memcpy(static_cast<void*>(&filling.At(0, height - 1 - y)), &pixels[y * rowBytes], rowBytes);
    // The copying above needs no lock, as only this thread touches the filling bitmap. The lock
    // covers just the swap, so the main thread waits briefly at most.
    const std::scoped_lock lock(mutex);
    std::swap(filling, newest);
    news.frameTime = seconds;
    return true;
  }

  void Fail(std::string_view message) {
    kLog.Error("Could not play the video: {}", MaskSecrets(message));
    const std::scoped_lock lock(mutex);
    news.ended = true;
  }

  Bitmap filling;  // the streaming thread's
  std::atomic<double> seconds = 0;
  std::mutex mutex;  // guards the next three
  Bitmap newest;
  News news;
  bool looping = false;
  // Declared last so that it is destroyed first: its callbacks use the members above, which must
  // still exist while it shuts down.
  PipelineRunner runner{MakeCallbacks()};
};

PlayerVideoSource::PlayerVideoSource(int videoSourceId) : VideoSourceData(videoSourceId, false) {}

PlayerVideoSource::~PlayerVideoSource() = default;

void PlayerVideoSource::OnCreated() { Services::Get<VideoRoutingService>().ConnectSource(*this); }

void PlayerVideoSource::OnDestroyed() {
  StopPlayingVideo();
  player.reset();
  Services::Get<VideoRoutingService>().DisconnectSource(*this);
}

void PlayerVideoSource::PlayVideoClip(const std::filesystem::path& clip, bool looping) {
  PlayVideoFromUrl(UrlOf(clip), looping);
}

void PlayerVideoSource::PlayVideoFromUrl(const std::string& url, bool looping) {
  StopPlayingVideo();
  if (!player) player = std::make_unique<VideoPlayer>();
  player->Play(url, looping);
  playing = true;
}

void PlayerVideoSource::StopPlayingVideo() {
  // The flag is set only after a player exists, so a stop before the first play returns here.
  // Repeated stops do not raise the count either.
  if (!std::exchange(playing, false)) return;
  ++stopCount;
  player->Stop();
  SetCurrentVideoTexture(nullptr);
}

void PlayerVideoSource::Update() {
  if (!playing) return;
  TexturePtr texture = CurrentVideoTexture();
  const VideoPlayer::News news = player->Collect(texture);
  SetCurrentVideoTexture(texture);
  // A subscriber may stop this clip and start another, to which the rest of the news does not apply.
  const auto isSamePlay = [this, before = stopCount] { return stopCount == before; };
  // The frame goes out before the end is handled, so a last frame that arrives together with the
  // end still reaches the subscribers.
  if (news.frameTime) OnFrameReady.Send(*news.frameTime);
  if (news.loopPointTime && isSamePlay()) OnLoopPointReached.Send(*news.loopPointTime);
  if (news.ended && isSamePlay()) StopPlayingVideo();
}

}  // namespace Corvendale::Video
