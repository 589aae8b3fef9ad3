/*
 * Gives two ways to run pipelines behind one interface: one owns a PipelineRunner, the other calls
 * the C functions of the bridge. Both try to claim the `liveCallbacks` slot on construction, and
 * an instance that did not get it starts no pipeline. Bridge events travel from a delegate through
 * Forward to the live interactor's callback. DeInitialize ends the pipeline before it frees the
 * slot for a later instance.
 */
#include "video/gstreamer/interactor.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "video/gstreamer/bridge.h"
#include "video/gstreamer/pipeline_runner.h"
#include "video/gstreamer/secrets.h"

namespace Corvendale::Video {

namespace {

using Callbacks = GstreamerInteractor::Callbacks;

const Logger kDirectLog("GstreamerDirect");
const Logger kGlueLog("GstreamerGlue");

// Those of the one live interactor. The bridge's delegates carry no context, so they come here.
std::atomic<const Callbacks*> liveCallbacks = nullptr;

// An interactor that is the live one from its construction, unless another is, until it is de-initialized.
class RegisteredInteractor : public GstreamerInteractor {
 protected:
  // The slot is taken only while it is null, so an earlier holder stays. `this->callbacks` is the
  // finished member; the parameter of that name has been moved from.
  RegisteredInteractor(Callbacks callbacks, const Logger& log) : callbacks(std::move(callbacks)) {
    const Callbacks* none = nullptr;
    if (!liveCallbacks.compare_exchange_strong(none, &this->callbacks)) log.Error("Instance set to other than this.");
  }

  bool IsLive() const { return liveCallbacks == &callbacks; }

  // Other threads read this through `liveCallbacks` without a lock, so it must not change after
  // construction.
  const Callbacks callbacks;
};

class GstreamerDirect final : public RegisteredInteractor {
 public:
  explicit GstreamerDirect(Callbacks callbacks) : RegisteredInteractor(std::move(callbacks), kDirectLog) {}
  // The base class does not free the slot, so without this call it would point at destroyed
  // callbacks.
  ~GstreamerDirect() override { DeInitialize(); }

  void Initialize(DebugLevel debugLevel, const std::string& pluginPath,
                  const std::vector<std::string>& pluginList) override {
    if (!IsLive()) return;
    PipelineCallbacks own{callbacks};
    own.byteBufferSend = nullptr;
    own.report = [](LogLevel level, std::string_view message) { kDirectLog.Write(level, MaskSecrets(message)); };
    runner.emplace(std::move(own), GstreamerSetup{debugLevel, pluginPath, pluginList});
  }

  void DeInitialize() override {
    runner.reset();
    if (IsLive()) liveCallbacks = nullptr;
  }

  void LaunchPipeline(const PipelineStrings& strings) override {
    if (runner) runner->Launch(strings);
  }

  void StopPipeline() override {
    if (runner) runner->Stop();
  }

  FrameCounts GetFrameCounts() override { return runner ? runner->Counts() : FrameCounts{}; }
  std::string GetRtpStats() override { return runner ? runner->RtpStats() : std::string(); }

 private:
  std::optional<PipelineRunner> runner;
};

// Calls one of the live callbacks. False if there is none, or if it fails.
template <class Result, class... Parameters, class... Args>
Bridge::Bool Forward(std::function<Result(Parameters...)> Callbacks::*slot, Args... args) noexcept {
  // Read once, so that the null check and the call use the same pointer.
  const Callbacks* live = liveCallbacks;
  if (live == nullptr || !(live->*slot)) return 0;
  try {
    if constexpr (std::is_void_v<Result>) {
      (live->*slot)(args...);
      return 1;
    } else {
      return (live->*slot)(args...) ? 1 : 0;
    }
  } catch (...) {
    // An exception leaving this noexcept function would end the process; the caller gets 0
    // instead.
    kGlueLog.Error(std::current_exception(), "Pipeline callback failed!");
    return 0;
  }
}

ByteView ViewOf(const void* data, int size) {
  // A negative size would turn into a huge unsigned count.
  return data != nullptr && size > 0 ? ByteView(static_cast<const std::uint8_t*>(data), size) : ByteView();
}

// Must run before Bridge::Initialize, which copies the delegates. The lambdas capture nothing, as
// they have to convert to plain function pointers. They stay registered after DeInitialize and
// call nothing while the slot is empty. Texts become string_views on the way, which needs them
// non-null; the bridge passes c_str() of a string.
void RegisterDelegates() {
  using Text = const char*;
  Bridge::SetLoggingDelegate([](Text message) { Forward(&Callbacks::log, message); });
  Bridge::SetBusErrorDelegate([](Text element, Text message) { Forward(&Callbacks::busError, element, message); });
  Bridge::SetBusProgressDelegate([](Text element, Text code, Text text, int type) {
    Forward(&Callbacks::busProgress, element, code, text, type);
  });
  Bridge::SetTextureCreationDelegate([](int width, int height, const void* data, int size) {
    return Forward(&Callbacks::newFrameSize, width, height, ViewOf(data, size));
  });
  Bridge::SetByteBufferSendDelegate([](int type, const void* data, int size) {
    return Forward(&Callbacks::byteBufferSend, type, ViewOf(data, size));
  });
  Bridge::SetRtpHeaderExtensionDumpDelegate(
      [](int id, int words, const void* data) { return Forward(&Callbacks::rtpHeaderExtensionDump, id, words, data); });
  Bridge::SetSdpDumpDelegate([](Text sdp) { return Forward(&Callbacks::sdpDump, sdp); });
  Bridge::SetStateChangeDelegate([](Text element, int before, int now, int pending) {
    return Forward(&Callbacks::stateChanged, element, GstState{before}, GstState{now}, GstState{pending});
  });
  Bridge::SetCapsDumpDelegate([](Text caps) { return Forward(&Callbacks::capsDump, caps); });
}

// The pointer lasts no longer than `text` does. The bridge's TextOf turns null back into an empty
// string.
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

class GstreamerGlue final : public RegisteredInteractor {
 public:
  explicit GstreamerGlue(Callbacks callbacks) : RegisteredInteractor(std::move(callbacks), kGlueLog) {}
  ~GstreamerGlue() override { DeInitialize(); }

  void Initialize(DebugLevel /*debugLevel*/, const std::string& pluginPath,
                  const std::vector<std::string>& pluginList) override {
    if (!IsLive()) return;
    kGlueLog.Info("Initializing...");
    kGlueLog.Info("DLL version: {}", Bridge::GetDllVersion());
    RegisterDelegates();
    // One element more than the list stays null, so data() points at real storage even for an
    // empty list; the size passed below leaves it out.
    std::vector<const char*> plugins(pluginList.size() + 1);
    std::ranges::transform(pluginList, plugins.begin(), OrNull);
    // The bridge reads "*:4" as level 4, Info, whatever debug level the caller gave.
    Bridge::Initialize("*:4", pluginPath.c_str(), plugins.data(), static_cast<int>(pluginList.size()));
  }

  void DeInitialize() override {
    // Keeps an instance without the slot from stopping the bridge under its holder, and makes a
    // second call, as from the destructor, do nothing.
    if (!IsLive()) return;
    kGlueLog.Info("De-initializing...");
    Bridge::StopListening();
    Bridge::Deinitialize();
    // Comes last, since callbacks may still arrive until Deinitialize has waited for the pipeline.
    liveCallbacks = nullptr;
  }

  void LaunchPipeline(const PipelineStrings& strings) override {
    if (!IsLive()) return;
    Bridge::StartListening(OrNull(strings.pipeline), OrNull(strings.rtspsrcName), OrNull(strings.rtpbinName),
                           OrNull(strings.rtpdepayName), OrNull(strings.parserName), OrNull(strings.appsinkName),
                           OrNull(strings.datasinkName));
  }

  void StopPipeline() override {
    if (IsLive()) Bridge::StopListening();
  }

  FrameCounts GetFrameCounts() override { return Bridge::GetVideoStats(); }

  std::string GetRtpStats() override {
    const int length = Bridge::GetRtpStats(rtpStatsBuffer.data(), kRtpStatsBytes);
    // The text has no terminator, so the length alone marks its end; one of 5000 bytes arrives cut
    // to 4096.
    return {rtpStatsBuffer.data(), static_cast<std::size_t>(std::clamp(length, 0, kRtpStatsBytes))};
  }

 private:
  static constexpr int kRtpStatsBytes = 4096;

  std::array<char, kRtpStatsBytes> rtpStatsBuffer{};
};

}  // namespace

std::unique_ptr<GstreamerInteractor> MakeGstreamerDirect(Callbacks callbacks) {
  return std::make_unique<GstreamerDirect>(std::move(callbacks));
}

std::unique_ptr<GstreamerInteractor> MakeGstreamerGlue(Callbacks callbacks) {
  return std::make_unique<GstreamerGlue>(std::move(callbacks));
}

}  // namespace Corvendale::Video
