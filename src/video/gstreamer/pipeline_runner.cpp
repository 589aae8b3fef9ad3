/*
 * Builds GStreamer pipelines from launch strings, one at a time on a worker thread, and passes
 * their frames, metadata, RTP details and bus messages to the owner's callbacks. A request stores
 * what is wanted and raises the generation; Run wakes, tears down the old pipeline and builds the
 * next. GStreamer's threads and the bus listener go through Pipeline::Enter, which drops calls of
 * an outdated generation. Counters and the RTP session sit in a PipelineContext that outlives each
 * pipeline and is read under its mutex.
 */
#include "video/gstreamer/pipeline_runner.h"

#include <atomic>
#include <mutex>

#include <gst/app/gstappsink.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/sdp/gstsdpmessage.h>

#include "core/async/task.h"
#include "video/gstreamer/misb.h"
#include "video/gstreamer/runtime.h"

namespace Corvendale::Video {

// What a runner shares with the threads of its pipelines.
struct PipelineContext {
  explicit PipelineContext(PipelineCallbacks callbacks) : callbacks(std::move(callbacks)) {}

  // Not tied to a generation, so a pipeline that has been replaced can still report its own
  // teardown. It is called from several threads without a lock, which works because callbacks is
  // const.
  void Report(LogLevel level, std::string_view message) const {
    if (callbacks.report) callbacks.report(level, message);
  }

  const PipelineCallbacks callbacks;
  // Atomic because Enter reads it on GStreamer's threads without taking the runner's mutex.
  std::atomic<std::uint64_t> generation = 0;  // of the latest request; only its pipeline may call back

  std::mutex mutex;  // guards the rest
  FrameCounts counts;
  int framesSinceCaps = 0;
  // A reference of our own, null until a source shows up. It stays after its pipeline is gone,
  // until another session replaces it.
  Owned<GObject> rtpSession;
  guint ssrc = 0;
};

namespace {

const Logger kLog("PipelineRunner");

constexpr int kFramesBetweenCaps = 300;

// A playing pipeline with its taps and the thread that listens to its bus.
class Pipeline {
 public:
  Pipeline(PipelineContext& context, std::uint64_t generation, Owned<GstElement> parsed, const PipelineStrings& names)
      : context(context),
        callbacks(context.callbacks),
        generation(generation),
        pipeline(std::move(parsed)),
        bus(gst_element_get_bus(pipeline.get())) {
    // The taps go on before the pipeline plays, so that the first frames, the SDP and the manager
    // aren't missed.
    AttachTaps(names);
    // GStreamer may call back on a thread of its pool that served an earlier pipeline; its own hand-over is one that
    // the thread sanitizer cannot see, so the members are handed over through this lock as well.
    { const std::scoped_lock lock(handOver); }
    // The request to quit must get through, whatever state the pipeline falls back to.
    gst_pipeline_set_auto_flush_bus(GST_PIPELINE(pipeline.get()), FALSE);
    // A failure here doesn't end the construction: the listener still starts and passes on the
    // error messages that elements have posted.
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      context.Report(LogLevel::Error, "Failed to make pipeline play");
    }
    // Messages posted before this thread runs wait in the bus's queue, so none are lost by
    // starting it last.
    listener = std::thread([this] { Listen(); });
    context.Report(LogLevel::Information, "Launched the bus listener thread");
  }

  ~Pipeline() {
    context.Report(LogLevel::Information, "Freeing pipeline resources");
    // Wakes the listener, which may be blocked without a timeout. If it already left after an
    // error, the bus is flushing and discards this message, and the join returns at once.
    gst_bus_post(bus.get(), gst_message_new_application(GST_OBJECT(pipeline.get()), gst_structure_new_empty("quit")));
    listener.join();
    // Going to the null state ends the streaming threads, so their taps stop using this object
    // before its members are destroyed.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  }

 private:
  // Every call from GStreamer passes through here.
  template <class... Args>
  static void Enter(gpointer self, void (Pipeline::*handler)(Args...), std::type_identity_t<Args>... args) noexcept {
    auto& receiver = *static_cast<Pipeline*>(self);
    { const std::scoped_lock lock(receiver.handOver); }
    // The callers are C code that exceptions must not pass through, so they are caught and logged
    // here.
    try {
      // With a request raising the generation from 7 to 8, pipeline 7 keeps running until the
      // worker tears it down, but its calls end here. A handler that is already past this check
      // runs to its end.
      if (receiver.generation == receiver.context.generation) (receiver.*handler)(args...);
    } catch (...) {
      kLog.Error(std::current_exception(), "Pipeline callback failed!");
    }
  }

  Owned<GstElement> Find(const std::string& name, std::string_view role, std::string_view success = {}) const {
    // An empty name means that the tap isn't wanted, so it gives null without an error. A name
    // that is given but not found is reported.
    if (name.empty()) return nullptr;
    Owned<GstElement> element(gst_bin_get_by_name(GST_BIN(pipeline.get()), name.c_str()));
    if (!element) {
      context.Report(LogLevel::Error, fmt::format("{} {} not found", role, name));
    } else if (!success.empty()) {
      context.Report(LogLevel::Information, success);
    }
    return element;
  }

  void AttachTaps(const PipelineStrings& names) {
    if (const auto sink = Find(names.appsinkName, "Appsink")) TapSink<&Pipeline::OnFrame>(*sink);
    if (const auto sink = Find(names.datasinkName, "Appsink")) TapSink<&Pipeline::OnMetadata>(*sink);
    // An rtspsrc creates its RTP manager only while connecting, so TapRtspSource waits for the
    // signal. An rtpbin named in the description exists already and is tapped directly.
    if (const auto source = Find(names.rtspsrcName, "Rtspsrc element", "rtspsrc callbacks added"))
      TapRtspSource(*source);
    if (const auto manager = Find(names.rtpbinName, "Rtpbin element", "rtpbin callbacks added"))
      TapRtpManager(manager.get());
    if (const auto depayloader = Find(names.rtpdepayName, "Rtpdepay element", "Attached pad probe to rtpdepay")) {
      TapPad<&Pipeline::OnRtpPacket>(*depayloader, "sink");
    }
    if (const auto parser = Find(names.parserName, "Parser element", "Attached frame counter to frame parser")) {
      TapPad<&Pipeline::OnCodedFrame>(*parser, "src");
    }
  }

  template <auto Handler>
  void TapSink(GstElement& sink) {
    if (!GST_IS_APP_SINK(&sink))
      return context.Report(LogLevel::Error, fmt::format("{} is no appsink", GST_OBJECT_NAME(&sink)));
    GstAppSinkCallbacks taps{};
    taps.new_sample = [](GstAppSink* from, gpointer self) {
      // The sample is pulled even when Enter then drops the call, so an outdated pipeline's sink
      // doesn't fill up. Null means the end of the stream or a stopped sink.
      const Owned<GstSample> sample(gst_app_sink_pull_sample(from));
      if (!sample) return GST_FLOW_FLUSHING;
      GstBuffer* buffer = gst_sample_get_buffer(sample.get());
      if (GstMapInfo map; buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ) != FALSE) {
        // The bytes are mapped for this call only, so a handler must copy what it wants to keep.
        Enter(self, Handler, sample.get(), ByteView(map.data, map.size));
        gst_buffer_unmap(buffer, &map);
      }
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(&sink), &taps, this, nullptr);
  }

  template <auto Handler>
  void TapPad(GstElement& element, const char* padName) {
    const Owned<GstPad> tapped(gst_element_get_static_pad(&element, padName));
    if (!tapped) return;
    // Runs on the streaming thread before the buffer moves on, so a slow handler holds up the
    // stream. The buffer is borrowed and always let through.
    const auto probe = [](GstPad* pad, GstPadProbeInfo* info, gpointer self) {
      Enter(self, Handler, pad, gst_pad_probe_info_get_buffer(info));
      return GST_PAD_PROBE_OK;
    };
    gst_pad_add_probe(tapped.get(), GST_PAD_PROBE_TYPE_BUFFER, probe, this, nullptr);
  }

  template <class Function>
  void Connect(GstElement* element, const char* signal, Function function) {
    // The plus turns the lambda into a plain function pointer, which works only without captures.
    // The cast switches off type checks, so the parameters must match the signal's exactly, with
    // the user data last.
    g_signal_connect_data(element, signal, reinterpret_cast<GCallback>(+function), this, nullptr, GConnectFlags{});
  }

  void TapRtspSource(GstElement& source) {
    Connect(&source, "on-sdp",
            [](GstElement*, GstSDPMessage* sdp, gpointer self) { Enter(self, &Pipeline::OnSdp, sdp); });
    // Only the stream with index 0 is set up; for index 1 and above the answer is false.
    Connect(&source, "select-stream",
            [](GstElement*, guint stream, GstCaps*, gpointer) -> gboolean { return stream == 0; });
    Connect(&source, "new-manager",
            [](GstElement*, GstElement* manager, gpointer self) { Enter(self, &Pipeline::TapRtpManager, manager); });
  }

  void TapRtpManager(GstElement* manager) {
    Connect(manager, "on-new-ssrc", [](GstElement* from, guint session, guint ssrc, gpointer self) {
      Enter(self, &Pipeline::OnNewRtpSource, from, session, ssrc);
    });
  }

  void OnFrame(GstSample* sample, ByteView pixels) {
    const GstCaps* caps = gst_sample_get_caps(sample);
    // Without newFrameSize the frame ends here, so frameTime isn't called either.
    if (caps == nullptr || gst_caps_get_size(caps) == 0 || !callbacks.newFrameSize) return;
    int width = 0;
    int height = 0;
    gst_structure_get_int(gst_caps_get_structure(caps, 0), "width", &width);
    gst_structure_get_int(gst_caps_get_structure(caps, 0), "height", &height);
    if (callbacks.frameTime) {
      // Turns the buffer's timestamp into a position in the stream: at normal rate, with a segment
      // that starts at 10 s and stands for stream time 0, a timestamp of 12 s gives 2 s. A missing
      // timestamp or one outside the segment gives an invalid time; the frame is then still
      // delivered, without a time.
      const GstClockTime time = gst_segment_to_stream_time(gst_sample_get_segment(sample), GST_FORMAT_TIME,
                                                           GST_BUFFER_PTS(gst_sample_get_buffer(sample)));
      if (GST_CLOCK_TIME_IS_VALID(time)) callbacks.frameTime(Duration(time));
    }
    callbacks.newFrameSize(width, height, pixels);
  }

  void OnMetadata(GstSample*, ByteView klv) {
    if (!callbacks.byteBufferSend) return;
    for (const std::string& message : TranscodeMisb0601(klv))
      callbacks.byteBufferSend(kMisb0601BufferType, AsBytes(message));
  }

  void OnSdp(GstSDPMessage* sdp) {
    const Owned<gchar> text(gst_sdp_message_as_text(sdp));
    if (callbacks.sdpDump) callbacks.sdpDump(TextOf(text.get()));
  }

  void OnNewRtpSource(GstElement* manager, guint sessionId, guint ssrc) {
    GObject* found = nullptr;
    // Asks for the session before taking the lock, so that no call into the manager is made while
    // holding it.
    g_signal_emit_by_name(manager, "get-internal-session", sessionId, &found);
    Owned<GObject> session(found);
    const std::scoped_lock lock(context.mutex);
    // The session replaced here is released by the local variable, which was declared before the
    // lock and so lets go after the unlock.
    context.rtpSession.swap(session);
    context.ssrc = ssrc;
  }

  void OnRtpPacket(GstPad*, GstBuffer* buffer) {
    GstRTPBuffer packet{};
    if (!callbacks.rtpHeaderExtensionDump || gst_rtp_buffer_map(buffer, GST_MAP_READ, &packet) == FALSE) return;
    // Unmaps the packet even if the callback throws.
    const Finally unmap([&packet] { gst_rtp_buffer_unmap(&packet); });
    guint16 id = 0;
    gpointer data = nullptr;
    guint words = 0;
    // A packet without an extension leaves id, data and words at zero, and the callback still gets
    // them. The length counts 32-bit words, so 2 means 8 bytes. The data lies in the mapped packet
    // and is gone after the callback.
    gst_rtp_buffer_get_extension_data(&packet, &id, &data, &words);
    callbacks.rtpHeaderExtensionDump(id, static_cast<int>(words), data);
  }

  void OnCodedFrame(GstPad* pad, GstBuffer* buffer) {
    {
      // Held for this block only, so capsDump runs unlocked and may itself ask for Counts.
      const std::scoped_lock lock(context.mutex);
      ++(GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) ? context.counts.pFrames
                                                                    : context.counts.keyframes);
      // Frames 1 to 300 return here; the next one resets the count and dumps the caps.
      if (++context.framesSinceCaps <= kFramesBetweenCaps) return;
      context.framesSinceCaps = 0;
    }
    const Owned<GstCaps> caps(gst_pad_get_current_caps(pad));
    if (!caps || !callbacks.capsDump) return;
    const Owned<gchar> text(gst_structure_to_string(gst_caps_get_structure(caps.get(), 0)));
    callbacks.capsDump(TextOf(text.get()));
  }

  // Until the pipeline is stopped or reports an error.
  void Listen() {
    while (const Owned<GstMessage> message{gst_bus_timed_pop(bus.get(), GST_CLOCK_TIME_NONE)}) {
      // The source is compared as well, since elements may post application messages of their own.
      if (message->type == GST_MESSAGE_APPLICATION && message->src == GST_OBJECT(pipeline.get())) break;
      Enter(this, &Pipeline::OnMessage, message.get());
      if (message->type == GST_MESSAGE_ERROR) break;
    }
    // From here on the bus discards messages, which would otherwise pile up with nobody to take
    // them.
    gst_bus_set_flushing(bus.get(), TRUE);
    context.Report(LogLevel::Information, "Exiting bus listener thread");
  }

  void OnMessage(GstMessage* message) {
    const std::string_view element = TextOf(message->src != nullptr ? GST_OBJECT_NAME(message->src) : nullptr);
    switch (message->type) {
      case GST_MESSAGE_ERROR:
        return OnError(element, message);
      case GST_MESSAGE_STATE_CHANGED:
        return OnStateChanged(element, message);
      case GST_MESSAGE_PROGRESS:
        return OnProgress(element, message);
      case GST_MESSAGE_QOS:
        return OnQualityOfService(message);
      case GST_MESSAGE_EOS:
        // The flushing seek to 0 also clears the end-of-stream state, so that data flows again.
        if (callbacks.endOfStream && callbacks.endOfStream())
          gst_element_seek_simple(pipeline.get(), GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
        return;
      default:
        return;
    }
  }

  void OnError(std::string_view element, GstMessage* message) const {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const Owned<GError> owned(error);
    if (callbacks.busError) callbacks.busError(element, TextOf(error != nullptr ? error->message : nullptr));
  }

  void OnStateChanged(std::string_view element, GstMessage* message) const {
    ::GstState before{};
    ::GstState now{};
    ::GstState pending{};
    gst_message_parse_state_changed(message, &before, &now, &pending);
    if (callbacks.stateChanged)
      callbacks.stateChanged(element, static_cast<GstState>(before), static_cast<GstState>(now),
                             static_cast<GstState>(pending));
  }

  void OnProgress(std::string_view element, GstMessage* message) const {
    GstProgressType type{};
    gchar* code = nullptr;
    gchar* text = nullptr;
    // The code and text are copies for the caller to free; the owners below do so even if the
    // callback throws.
    gst_message_parse_progress(message, &type, &code, &text);
    const Owned<gchar> ownedCode(code);
    const Owned<gchar> ownedText(text);
    if (callbacks.busProgress) callbacks.busProgress(element, TextOf(code), TextOf(text), type);
  }

  void OnQualityOfService(GstMessage* message) const {
    const std::scoped_lock lock(context.mutex);
    FrameCounts& counts = context.counts;
    // These values overwrite the previous ones, unlike the frame counters, which add up. The lock
    // is held throughout because the parser writes straight into the shared counts.
    gst_message_parse_qos(message, nullptr, &counts.runningTime, nullptr, nullptr, nullptr);
    gst_message_parse_qos_values(message, &counts.jitter, nullptr, nullptr);
    gst_message_parse_qos_stats(message, nullptr, &counts.processedFrames, &counts.droppedFrames);
  }

  std::mutex handOver;
  PipelineContext& context;
  const PipelineCallbacks& callbacks;
  const std::uint64_t generation;
  // Declared before the bus, which is taken from it during construction.
  const Owned<GstElement> pipeline;
  const Owned<GstBus> bus;
  std::thread listener;
};

// Null, with the reason reported, unless the description is free of errors.
Owned<GstElement> Parse(const std::string& description, const PipelineContext& context) {
  GError* error = nullptr;
  // The new element has a floating reference; sinking it makes it ours to release.
  GstElement* floating = gst_parse_launch(description.c_str(), &error);
  Owned<GstElement> parsed(floating != nullptr ? GST_ELEMENT(gst_object_ref_sink(floating)) : nullptr);
  // GStreamer can return a partly built pipeline together with an error. That counts as failure
  // too, and the part is released on return.
  if (const Owned<GError> owned{error}) {
    context.Report(LogLevel::Error, TextOf(error->message));
    if (parsed)
      context.Report(LogLevel::Error, "Pipeline string caused a recoverable parsing error, ending pipeline anyway");
    return nullptr;
  }
  // Pipeline relies on a real GstPipeline, which brings its own bus; a bare element has none to
  // listen to.
  if (!parsed || GST_IS_PIPELINE(parsed.get())) return parsed;
  // A description of one element gives that element bare.
  Owned<GstElement> wrapper(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
  gst_bin_add(GST_BIN(wrapper.get()), parsed.get());
  return wrapper;
}

void LoadPlugins(const GstreamerSetup& setup, const PipelineContext& context) {
  for (const std::string& file : setup.pluginList) {
    // Caught for each file, so that one plugin that fails to load doesn't keep the rest from
    // loading.
    try {
      LoadPlugin(setup.pluginPath, file);
    } catch (const std::exception& failure) {
      context.Report(LogLevel::Error, failure.what());
    }
  }
}

}  // namespace

// The context is made before the thread that uses it. An exception that left the thread's function
// would end the process, so it is reported instead.
PipelineRunner::PipelineRunner(PipelineCallbacks callbacks, GstreamerSetup setup)
    : context(std::make_unique<PipelineContext>(std::move(callbacks))),
      thread([this, setup = std::move(setup)](const std::stop_token& stop) {
        try {
          Run(stop, setup);
        } catch (const std::exception& failure) {
          context->Report(LogLevel::Error, fmt::format("Exception caught while initializing: {}", failure.what()));
        }
      }) {}

// Stop silences the callbacks first. Then the thread, as the last member, is destroyed first: it
// is asked to stop and joined, and Run takes its pipeline down while the context still exists.
PipelineRunner::~PipelineRunner() { Stop(); }

void PipelineRunner::Request(std::optional<PipelineStrings> strings) {
  const std::scoped_lock lock(mutex);
  // Replaces a request that hasn't been served yet: of two quick launches, only the second may
  // ever be built.
  wanted = std::move(strings);
  // Raised under the mutex, so that Run can't miss the change between checking the generation and
  // going to sleep.
  ++context->generation;
  requested.notify_one();
}

void PipelineRunner::Run(const std::stop_token& stop, const GstreamerSetup& setup) {
  InitializeGstreamer();
  LoadPlugins(setup, *context);
  std::optional<DebugLogTap> debugLog;
  if (setup.debugLevel != GstreamerInteractor::DebugLevel::None) {
    // Warnings and errors go to the active launcher; the rest stays in the debug log.
    debugLog.emplace([&context = *context](LogLevel level, std::string_view message) {
      if (level < LogLevel::Warning) return context.Report(level, message);
      if (context.callbacks.log) context.callbacks.log(message);
    });
  }

  // Declared after debugLog and so destroyed before it, which lets the log tap still receive
  // messages of the teardown.
  std::optional<Pipeline> pipeline;
  for (std::uint64_t served = 0;;) {
    std::unique_lock lock(mutex);
    // False means that a stop was asked for and no request is pending.
    if (!requested.wait(lock, stop, [&] { return context->generation != served; })) return;
    served = context->generation;
    const std::optional<PipelineStrings> strings = std::exchange(wanted, std::nullopt);
    // Teardown and building can be slow, so the lock is released to keep Request from waiting for
    // them.
    lock.unlock();

    // The old pipeline goes completely before the next is built, so the two never hold the same
    // resource at once.
    pipeline.reset();
    if (debugLog)
      gst_debug_set_default_threshold(strings ? static_cast<GstDebugLevel>(setup.debugLevel) : GST_LEVEL_NONE);
    if (!strings) continue;
    // On failure the runner stays without a pipeline until the next request. If a newer request
    // came in meanwhile, this pipeline is built with an outdated generation, stays silent and is
    // replaced on the next turn.
    if (auto parsed = Parse(strings->pipeline, *context))
      pipeline.emplace(*context, served, std::move(parsed), *strings);
  }
}

FrameCounts PipelineRunner::Counts() const {
  const std::scoped_lock lock(context->mutex);
  return context->counts;
}

// Asks the session rather than the source, as only the session reads under the lock that its threads write under.
std::string PipelineRunner::RtpStats() const {
  std::unique_lock lock(context->mutex);
  if (!context->rtpSession) return {};
  // A reference of its own keeps the session alive if OnNewRtpSource swaps in another one after
  // the unlock.
  const Owned<GObject> session(g_object_ref(context->rtpSession.get()));
  const guint wantedSsrc = context->ssrc;
  lock.unlock();

  GstStructure* stats = nullptr;
  g_object_get(session.get(), "stats", &stats, nullptr);
  const Owned<GstStructure> owned(stats);
  const GValue* list = stats != nullptr ? gst_structure_get_value(stats, "source-stats") : nullptr;
  if (list == nullptr) return {};
  const auto* sources = static_cast<const GValueArray*>(g_value_get_boxed(list));
  for (const GValue& value : std::span(sources->values, sources->n_values)) {
    const GstStructure* source = gst_value_get_structure(&value);
    // The session lists every source it knows, so the one seen last by OnNewRtpSource is picked by
    // its SSRC. If it is no longer listed, the result is empty.
    if (guint ssrc = 0; gst_structure_get_uint(source, "ssrc", &ssrc) != FALSE && ssrc == wantedSsrc) {
      return Owned<gchar>(gst_structure_to_string(source)).get();
    }
  }
  return {};
}

}  // namespace Corvendale::Video
