#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "core/async/mailbox.h"
#include "core/async/task.h"
#include "core/geo/location.h"
#include "video/feed/descriptions.h"
#include "video/feed/state_machine.h"
#include "video/pipeline/video_launcher.h"

namespace Corvendale::Links {
class TelemetrySourceParrot;
class TelemetrySourceTak;
}  // namespace Corvendale::Links

namespace Corvendale::Video {

class GstreamerPipelineCoordinator;

// Tells the demo mode and the HUD that a real drone's transmitter has come or gone.
void PublishTransmitter(bool connected);

// What all launchers share. Hold one in a LauncherPtr.
class Launcher : public IVideoLauncher {
 public:
  std::string_view FullName() const final { return fullName; }

  void Log(std::string_view message) override { log.Info("{}", message); }
  void BusProgress(std::string_view, std::string_view, std::string_view, int) override {}
  void BusError(std::string_view element, std::string_view message) override;
  bool RtpHeaderExtensionDump(int, int, const void*) override { return true; }
  bool SdpDump(std::string_view) override { return true; }
  bool KlvDump(const Misb0601Value&) override { return true; }

  bool MakeActive() final;
  bool MakeInactive() final;
  void StopPipeline() override;

  bool IsActive() const;
  // Stops the pipeline and gives it up, if this launcher has it.
  void Retire();

  // Main thread.
  Signal<bool> ConnectionStatus;

 protected:
  // The last part of the name is the log's category.
  explicit Launcher(std::string_view fullName);

  // Launches what `describe` gives, or logs why it has refused. False if it gives nothing.
  bool Launch(const std::function<Descriptions::Description()>& describe);
  // After every launch that reached the coordinator. A launcher that follows its frames starts `watching` here.
  virtual void OnLaunched() {}
  // Any thread. Runs `work` on the main thread, unless another launch comes first.
  void Post(std::function<void()> work);
  // Drops what is still posted for the running launch.
  void ForgetPosted() { ++launchCount; }

  const Logger log;
  GstreamerPipelineCoordinator& pipelineCoordinator;

 private:
  std::string_view fullName;
  std::atomic<int> launchCount = 0;
  Inbox inbox;

 protected:
  // What follows the running pipeline; ends with it.
  TaskScope watching;
};

// Main thread. Follows the frames that reach the coordinator, from any pipeline.
class FrameClock {
 public:
  // How often those who follow the frames look at them.
  static constexpr Duration kPollPeriod = 200ms;

  explicit FrameClock(const GstreamerPipelineCoordinator& coordinator);
  // Whether a frame has come since the last call.
  bool Advance();
  // Since the last frame, or since this clock's creation.
  Duration Silence() const { return Clock::Now() - lastFrameAt; }

 private:
  const GstreamerPipelineCoordinator& coordinator;
  std::uint64_t seen;
  Instant lastFrameAt;
};

// GStreamer's threads must be done with a launcher before the first of its destructors runs.
struct RetireLauncher {
  void operator()(Launcher* launcher) const {
    launcher->Retire();
    std::default_delete<Launcher>()(launcher);
  }
};
template <class T>
using LauncherPtr = std::unique_ptr<T, RetireLauncher>;

template <class T, class... Args>
LauncherPtr<T> MakeLauncher(Args&&... args) {
  return LauncherPtr<T>(std::make_unique<T>(std::forward<Args>(args)...).release());
}

// H.264 over RTP, which the ground relay sends unasked. It reports when its frames come, and when they stop.
class Mavic2Launcher final : public Launcher {
 public:
  Mavic2Launcher();
  void LaunchPipeline(const std::optional<PeerInfo>& peerInfo) override;

 private:
  void OnLaunched() override { watching.Restart(ReportFrames()); }
  Task<> ReportFrames();

  int jitterbufferLatencyMs;
};

// RTSP from the peer, with an account. It reports once the stream plays, and reports and stops when the stream fails,
// does not start or stops.
class Mavic3Launcher final : public Launcher {
 public:
  Mavic3Launcher();
  void LaunchPipeline(const std::optional<PeerInfo>& peerInfo) override;
  void Log(std::string_view message) override;
  void BusError(std::string_view element, std::string_view message) override;

  // Whether the camera's server refused the account at the last attempt.
  bool WasRefused() const { return refused; }

 private:
  void OnLaunched() override;
  Task<> WatchStream();
  void Fail();

  int jitterbufferLatencyMs;
  std::string lastFailure;  // logged, and not again until the stream has played
  bool refused = false;
  std::atomic<bool> retrying = false;  // after a failure: GStreamer's account of this one has been told already
};

// RTSP with the drone's telemetry inside. It launches every ten seconds until the server describes the stream.
class ParrotLauncher final : public Launcher {
 public:
  ParrotLauncher();
  ~ParrotLauncher() override;

  void LaunchPipeline(const std::optional<PeerInfo>& peerInfo) override;
  void StopPipeline() override;
  void StopChecking() { checking.Cancel(); }
  void UpdateRemoteControlLocation(const Location& location);

  void BusError(std::string_view element, std::string_view message) override;
  bool RtpHeaderExtensionDump(int id, int words, const void* data) override;
  bool SdpDump(std::string_view message) override;

 private:
  Task<> Check(std::optional<PeerInfo> peerInfo);
  bool LaunchOnce(const std::optional<PeerInfo>& peerInfo);
  void ParrotConnectionChanged(bool connected);

  Links::TelemetrySourceParrot& telemetrySource;
  bool connectionWasMade = false;
  Mailbox<ConnectionStates> connectionChanges;
  TaskScope checking;
};

// H.264 over the peer-to-peer link.
class ParrotAiLauncher final : public Launcher {
 public:
  ParrotAiLauncher() : Launcher("ParrotAiLauncher") {}
  void LaunchPipeline(const std::optional<PeerInfo>& peerInfo) override;
  void BusProgress(std::string_view element, std::string_view code, std::string_view text, int type) override;
  void BusError(std::string_view element, std::string_view message) override;
};

// The video of a MAVLink or TAK drone. Creating it starts that vendor's telemetry source, whose controller
// ConnectionStatus then reports.
class VendorLauncher final : public Launcher {
 public:
  explicit VendorLauncher(Vendor vendor);

  void LaunchPipeline(const std::optional<PeerInfo>& peerInfo) override;
  void BusError(std::string_view element, std::string_view message) override;
  bool KlvDump(const Misb0601Value& message) override;

 private:
  template <class Source>
  void Start(Source& source, Signal<const std::string&>& addressFound);
  void OnLaunched() override;
  Task<> KeepPlaying();

  Vendor vendor;
  std::string address;  // the drone's host name, or for TAK its video's URL
  Links::TelemetrySourceTak* klvReceiver = nullptr;
  bool failed = false;       // the running pipeline has reported an error
  bool relaunching = false;  // since the camera last showed something
  Subscriptions subscriptions;
};

}  // namespace Corvendale::Video
