// One 1080p30 RTP stream, received by the bare pipeline and then by the same pipeline inside the video module.

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

#include <benchmark/benchmark.h>

#include "core/net/udp_socket.h"
#include "engine/scene/scene.h"
#include "tests/support/allocations.h"
#include "tests/video/support/video_peers.h"
#include "video/display/video_stream.h"
#include "video/feed/launchers.h"
#include "video/pipeline/pipeline_coordinator.h"
#include "video/routing/routing_service.h"

namespace Corvendale::Video {
namespace {

constexpr int kFrames = 240;
// Start-up lies before the measured frames, and the decoder holds the last ones back.
constexpr int kFirstMeasured = 45;
constexpr int kLastMeasured = 225;
constexpr double kMeasured = kLastMeasured - kFirstMeasured;
constexpr Duration kVideoPeriod = FromSeconds(1.0 / 30);
constexpr Duration kDisplayPeriod = FromSeconds(1.0 / 72);
constexpr Duration kLeadIn = 2s;
constexpr Endpoint kReceiver{IpAddress::Loopback(), 51101};

using Packets = std::vector<std::string>;

// Encoded beforehand, so that sending costs next to nothing.
std::vector<Packets> EncodeStream() {
  Testing::PlayingPipeline encoder(fmt::format(
      "videotestsrc num-buffers={} horizontal-speed=8 ! video/x-raw,format=I420,width=1920,height=1080,framerate=30/1 "
      "! x264enc tune=zerolatency speed-preset=superfast bitrate=8000 key-int-max=30 ! rtph264pay pt=100 "
      "config-interval=-1 ! appsink name=out sync=false",
      kFrames));
  std::vector<Packets> frames(1);
  for (std::string packet; !(packet = encoder.Pull("out")).empty();) {
    frames.back().push_back(packet);
    const bool endsFrame = (packet[1] & 0x80) != 0;
    if (endsFrame) frames.emplace_back();
  }
  return frames;
}

// Sends the stream in real time, and is told of each frame's arrival.
class Run {
 public:
  explicit Run(const std::vector<Packets>& frames) : sender([this, &frames] { Send(frames); }) {
    arrivals.reserve(kFrames);
  }

  void FrameArrived() { arrivals.push_back({Clock::Now(), std::clock(), Testing::AllocationCount()}); }
  bool IsOver() const { return Clock::Now() > start + kVideoPeriod * (kFrames + 10); }
  bool IsComplete() const { return arrivals.size() >= kFrames - 1; }

  double MedianLatencyMs() const {
    std::vector<Duration> latencies;
    for (int i = kFirstMeasured; i < kLastMeasured; ++i)
      latencies.push_back(arrivals[i].at - (start + kVideoPeriod * i));
    std::ranges::sort(latencies);
    return ToSeconds(latencies[latencies.size() / 2]) * 1000;
  }
  double CpuMsPerFrame() const {
    return 1000.0 * (arrivals[kLastMeasured].cpu - arrivals[kFirstMeasured].cpu) / CLOCKS_PER_SEC / kMeasured;
  }
  // Of the thread that reports the arrivals.
  double AllocationsPerFrame() const {
    return (arrivals[kLastMeasured].allocations - arrivals[kFirstMeasured].allocations) / kMeasured;
  }

 private:
  struct Arrival {
    Instant at;
    std::clock_t cpu;
    std::uint64_t allocations;
  };

  void Send(const std::vector<Packets>& frames) const {
    UdpSocket socket(0);
    for (int i = 0; i < kFrames; ++i) {
      std::this_thread::sleep_until(start + kVideoPeriod * i);
      for (const std::string& packet : frames[i]) socket.SendTo(kReceiver, packet);
    }
  }

  const Instant start = Clock::Now() + kLeadIn;
  std::vector<Arrival> arrivals;
  std::jthread sender;
};

void ReceiveBare(Run& run) {
  Testing::PlayingPipeline pipeline(Descriptions::Mavic2(Platform::Linux, 100)->pipeline);
  pipeline.OnSample("sink", [&run] { run.FrameArrived(); });
  while (!run.IsOver()) std::this_thread::sleep_for(100ms);
}

struct MemoryUse {
  double streamingAllocations;  // per frame on the streaming thread, over the frames in which no line is logged
  // That reach the launcher's log: GStreamer's warnings and errors. Its information, such as the parser's bitrate tags
  // about once a second, is a debug line, and at the pilot's level of logging is not even formatted.
  int logLines;
  double allocationsPerLogLine;  // masking secrets and handing the text on
  std::size_t buffers;           // the pool allocates one more whenever the backlog of frames sets a new record
};

// Between two frames on the streaming thread: what it allocated, and whether a log line passed meanwhile.
struct StreamingSample {
  std::uint64_t allocations;
  int logLines;
};

MemoryUse Tally(const std::vector<StreamingSample>& samples, std::size_t buffers) {
  std::uint64_t quietAllocations = 0, logAllocations = 0;
  int quietFrames = 0, logLines = 0;
  for (int i = kFirstMeasured; i < kLastMeasured; ++i) {
    const std::uint64_t allocations = samples[i + 1].allocations - samples[i].allocations;
    const int lines = samples[i + 1].logLines - samples[i].logLines;
    (lines == 0 ? quietAllocations : logAllocations) += allocations;
    quietFrames += lines == 0 ? 1 : 0;
    logLines += lines;
  }
  return {quietFrames > 0 ? static_cast<double>(quietAllocations) / quietFrames : 0, logLines,
          logLines > 0 ? static_cast<double>(logAllocations) / logLines : 0, buffers};
}

MemoryUse ReceiveIntoTexture(Run& run) {
  std::vector<StreamingSample> samples;
  samples.reserve(kFrames);
  std::atomic<int> logLines = 0;
  const auto makeCounting = [&](GstreamerInteractor::Callbacks callbacks) {
    callbacks.newFrameSize = [&, take = callbacks.newFrameSize](int width, int height, ByteView pixels) {
      samples.push_back({Testing::AllocationCount(), logLines.load()});
      return take(width, height, pixels);
    };
    callbacks.log = [&, pass = callbacks.log](std::string_view message) {
      ++logLines;
      if (pass) pass(message);
    };
    return MakeGstreamerGlue(std::move(callbacks));
  };
  const auto services = ServiceBuilder::Build([&](ServiceBuilder& builder) {
    builder.Add(std::make_shared<EventBusService>());
    builder.Add(std::make_shared<VideoRoutingService>());
    builder.Add(std::make_shared<GstreamerPipelineCoordinator>(makeCounting));
  });
  Services::SetProvider([&] { return services; });
  {
    Engine::Scene scene;
    const auto& stream = scene.Root().AddChild().Add<VideoStream>(1);
    const auto launcher = MakeLauncher<Mavic2Launcher>();
    launcher->MakeActive();
    launcher->LaunchPipeline(std::nullopt);
    std::uint64_t shownVersion = 0;
    for (Instant due = Clock::Now(); !run.IsOver(); std::this_thread::sleep_until(due += kDisplayPeriod)) {
      scene.RunFrame();
      const Engine::TexturePtr& texture = stream.CurrentVideoTexture();
      if (texture && std::exchange(shownVersion, texture->Version()) != texture->Version()) run.FrameArrived();
    }
  }
  const std::size_t buffers = services->Get<GstreamerPipelineCoordinator>().GetMemoryStats().size();
  services->Dispose();
  Services::Reset();
  return run.IsComplete() ? Tally(samples, buffers) : MemoryUse{0, 0, 0, buffers};
}

void LiveVideo1080p30(benchmark::State& state) {
  static const std::vector<Packets> frames = EncodeStream();
  for (auto _ : state) {
    Run bare(frames);
    ReceiveBare(bare);
    Run ours(frames);
    const MemoryUse memory = ReceiveIntoTexture(ours);
    if (!bare.IsComplete() || !ours.IsComplete()) return state.SkipWithError("Frames were lost");
    state.counters["bare_latency_ms"] = bare.MedianLatencyMs();
    state.counters["added_latency_ms"] = ours.MedianLatencyMs() - bare.MedianLatencyMs();
    state.counters["bare_cpu_ms"] = bare.CpuMsPerFrame();
    state.counters["cpu_ratio"] = ours.CpuMsPerFrame() / bare.CpuMsPerFrame();
    state.counters["allocations"] = ours.AllocationsPerFrame() + memory.streamingAllocations;
    state.counters["log_lines"] = memory.logLines;
    state.counters["allocations_per_log_line"] = memory.allocationsPerLogLine;
    state.counters["buffers"] = static_cast<double>(memory.buffers);
  }
}
BENCHMARK(LiveVideo1080p30)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace Corvendale::Video
