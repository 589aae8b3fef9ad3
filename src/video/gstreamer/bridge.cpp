/*
 * Offers one process-wide pipeline runner as plain C functions. The setters wrap C function
 * pointers in `delegates`; Initialize copies that set into a new `runner`, which the start, stop
 * and statistics calls then use. Exceptions thrown inside Attempt become a result of 0. The
 * runner's callbacks update `playing` from other threads, so it is atomic, while `delegates` and
 * `runner` are plain globals that rely on calls from one thread.
 */
#include "video/gstreamer/bridge.h"

#include <atomic>
#include <charconv>

#include "video/gstreamer/pipeline_runner.h"
#include "video/gstreamer/secrets.h"

namespace Corvendale::Video::Bridge {

namespace {

const Logger kLog("GstreamerBridge");

// Two 4-byte and four 8-byte fields without padding. GetVideoStats returns the struct by value, so
// callers that declare it themselves depend on this size.
static_assert(sizeof(FrameCounts) == 40);

using std::int32_t;
using std::string;
using std::string_view;

// Filled by the setters and copied at Initialize, so a later setter leaves a running pipeline's
// callbacks as they are.
GstreamerInteractor::Callbacks delegates;
std::optional<PipelineRunner> runner;
std::atomic<bool> playing = false;

string TextOf(const char* text) { return text != nullptr ? text : ""; }

// Keeps exceptions from crossing the C interface.
template <class Work>
Bool Attempt(Work work) noexcept {
  try {
    work();
    return 1;
  } catch (...) {
    return 0;
  }
}

// `adapter` calls the delegate; a null delegate empties the slot.
template <class Slot, class Delegate, class Adapter>
Bool Register(Slot& slot, Delegate delegate, Adapter adapter) {
  // The adapter holds the function pointer by value. Without the null check the slot would count
  // as filled, and tests such as `if (outer.log)` would let a null call through.
  return Attempt([&] { slot = delegate != nullptr ? Slot(adapter) : Slot(); });
}

// Reads the number after the last colon: "*:4" gives 4, Info. Without a colon, npos + 1 wraps to 0
// and the whole text is read. Text that is not a number leaves 0, None.
GstreamerInteractor::DebugLevel LevelOf(string_view loggingSetup) {
  const string_view digits = loggingSetup.substr(loggingSetup.rfind(':') + 1);
  int level = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), level);
  return static_cast<GstreamerInteractor::DebugLevel>(level);
}

// The bridge's own failures are bus errors of the element "bridge". Debug lines, which the logging delegate could not
// tell apart, stay in the bridge's own log.
PipelineCallbacks CallbacksOf(const GstreamerInteractor::Callbacks& outer) {
  // The lambdas outlive this call and hold copies, so they do not depend on `delegates`, which a
  // setter may change meanwhile.
  PipelineCallbacks callbacks{outer};
  callbacks.frameTime = [](Duration) { playing = true; };
  callbacks.busError = [busError = outer.busError](string_view element, string_view message) {
    playing = false;
    if (busError) busError(element, message);
  };
  callbacks.report = [outer](LogLevel level, string_view message) {
    if (level == LogLevel::Error && outer.busError) return outer.busError("bridge", message);
    if (level < LogLevel::Information) return kLog.Write(level, MaskSecrets(message));
    if (outer.log) outer.log(message);
  };
  return callbacks;
}

}  // namespace

const char* GetDllVersion() { return "1.0.0"; }

Bool SetLoggingDelegate(void (*delegate)(const char*)) {
  // A string_view need not end in a zero, so the text is copied; the temporary lives until the
  // delegate returns.
  return Register(delegates.log, delegate, [=](string_view message) { delegate(string(message).c_str()); });
}

Bool SetBusErrorDelegate(void (*delegate)(const char*, const char*)) {
  return Register(delegates.busError, delegate, [=](string_view element, string_view message) {
    delegate(string(element).c_str(), string(message).c_str());
  });
}

Bool SetBusProgressDelegate(void (*delegate)(const char*, const char*, const char*, int32_t)) {
  return Register(delegates.busProgress, delegate,
                  [=](string_view element, string_view code, string_view text, int type) {
                    delegate(string(element).c_str(), string(code).c_str(), string(text).c_str(), type);
                  });
}

Bool SetTextureCreationDelegate(Bool (*delegate)(int32_t, int32_t, const void*, int32_t)) {
  return Register(delegates.newFrameSize, delegate, [=](int width, int height, ByteView pixels) {
    return delegate(width, height, pixels.data(), static_cast<int32_t>(pixels.size())) != 0;
  });
}

Bool SetByteBufferSendDelegate(Bool (*delegate)(int32_t, const void*, int32_t)) {
  return Register(delegates.byteBufferSend, delegate, [=](int type, ByteView bytes) {
    return delegate(type, bytes.data(), static_cast<int32_t>(bytes.size())) != 0;
  });
}

Bool SetRtpHeaderExtensionDumpDelegate(Bool (*delegate)(int32_t, int32_t, const void*)) {
  return Register(delegates.rtpHeaderExtensionDump, delegate, delegate);
}

Bool SetSdpDumpDelegate(Bool (*delegate)(const char*)) {
  return Register(delegates.sdpDump, delegate, [=](string_view sdp) { return delegate(string(sdp).c_str()) != 0; });
}

Bool SetStateChangeDelegate(Bool (*delegate)(const char*, int32_t, int32_t, int32_t)) {
  return Register(delegates.stateChanged, delegate,
                  [=](string_view element, GstState before, GstState now, GstState pending) {
                    return delegate(string(element).c_str(), static_cast<int32_t>(before), static_cast<int32_t>(now),
                                    static_cast<int32_t>(pending)) != 0;
                  });
}

Bool SetCapsDumpDelegate(Bool (*delegate)(const char*)) {
  return Register(delegates.capsDump, delegate, [=](string_view caps) { return delegate(string(caps).c_str()) != 0; });
}

Bool Initialize(const char* loggingSetup, const char* pluginPath, const char* const* plugins, int32_t size) {
  return Attempt([=] {
    GstreamerSetup setup{LevelOf(TextOf(loggingSetup)), TextOf(pluginPath)};
    for (int32_t i = 0; i < size; ++i) setup.pluginList.push_back(TextOf(plugins[i]));
    // An earlier runner is destroyed before the new one is built. If building throws, no runner is
    // left and the result is 0.
    runner.emplace(CallbacksOf(delegates), std::move(setup));
  });
}

Bool Deinitialize() {
  runner.reset();
  // Comes after the reset, as a last frame from the ending pipeline could still set the flag.
  playing = false;
  return 1;
}

Bool StartListening(const char* pipeline, const char* rtspsrcName, const char* rtpbinName, const char* rtpdepayName,
                    const char* parserName, const char* appsinkName, const char* datasinkName) {
  return Attempt([=] {
    // value() throws while there is no runner, which Attempt turns into 0.
    runner.value().Launch({TextOf(pipeline), TextOf(rtspsrcName), TextOf(rtpbinName), TextOf(rtpdepayName),
                           TextOf(parserName), TextOf(appsinkName), TextOf(datasinkName)});
    playing = false;
  });
}

Bool IsPlaying() { return playing ? 1 : 0; }

Bool StopListening() {
  return Attempt([] {
    runner.value().Stop();
    playing = false;
  });
}

FrameCounts GetVideoStats() { return runner ? runner->Counts() : FrameCounts{}; }

int32_t GetRtpStats(char* buffer, int32_t length) {
  std::size_t written = 0;
  // A negative length would become a huge std::size_t in copy. A text of 5000 bytes cut to a
  // length of 4096 gives 4096; if RtpStats throws, `written` stays 0.
  if (runner && buffer != nullptr && length > 0) Attempt([&] { written = runner->RtpStats().copy(buffer, length); });
  return static_cast<int32_t>(written);
}

Bool PassTexturePointer(void* /*texture*/) { return 0; }

void* GetRenderEventFunc() { return nullptr; }

}  // namespace Corvendale::Video::Bridge
