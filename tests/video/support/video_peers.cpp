/*
 * Runs real GStreamer pipelines and an RTSP server inside the test process, so that a receiver has
 * a genuine stream to decode. PlayingPipeline parses a textual description and owns the result;
 * the clip writer and RtpSender only compose descriptions for it. RtspServer builds its media from
 * a description too, and uses signals of the server, its factory and its clients to add KLV
 * packets, RTP header extensions, SDP lines or a login. Those handlers keep pointers into the
 * server's State, which therefore has to outlive the thread that serves the clients.
 */
#include "tests/video/support/video_peers.h"

#include <cstring>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <gst/app/app.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/rtsp-server/rtsp-server.h>

#include "tests/links/support/hex.h"
#include "tests/video/support/test_card.h"
#include "video/gstreamer/runtime.h"

namespace Corvendale::Testing {

using Video::Owned;

namespace {

// Ties the account's token to the factory's permissions, so both calls in RequireAccount must use
// this same string.
constexpr const char* kRole = "pilot";

std::string BytesOf(GstBuffer* buffer) {
  std::string bytes(gst_buffer_get_size(buffer), '\0');
  gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
  return bytes;
}

// The lookup also searches nested bins and returns a new reference, which Owned gives back.
Owned<GstElement> Find(GstElement* bin, const char* name) {
  return Owned<GstElement>(gst_bin_get_by_name(GST_BIN(bin), name));
}

// Calls back for every buffer that leaves the element. The pad keeps the callback.
void OnBuffer(GstElement* element, std::function<void(GstPadProbeInfo&)> callback) {
  using Callback = decltype(callback);
  const Owned<GstPad> pad(gst_element_get_static_pad(element, "src"));
  // Captures nothing, so that it converts to a C function pointer; the real callback travels as
  // the user data.
  const auto probe = [](GstPad*, GstPadProbeInfo* info, gpointer kept) {
    (*static_cast<Callback*>(kept))(*info);
    return GST_PAD_PROBE_OK;
  };
  // The heap copy now belongs to the probe, whose destroy function deletes it when the probe goes,
  // at the latest with the pad.
  gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, probe,
                    std::make_unique<Callback>(std::move(callback)).release(),
                    [](gpointer kept) { std::default_delete<Callback>()(static_cast<Callback*>(kept)); });
}

void AddHeaderExtensions(GstElement* bin, const RtspStream& stream) {
  OnBuffer(Find(bin, "pay0").get(), [stream](GstPadProbeInfo& info) {
    // A buffer that others also hold must not be changed, so it is copied if shared. The call uses
    // up the old reference, so its result has to go back into info.data, or the pad would push a
    // stale pointer.
    GstBuffer* buffer = gst_buffer_make_writable(GST_BUFFER(info.data));
    info.data = buffer;
    GstRTPBuffer packet{};
    gst_rtp_buffer_map(buffer, GST_MAP_READWRITE, &packet);
    // The length counts 32-bit words: 8 bytes give 2. This call makes the room, so the data
    // pointer is fetched only after it.
    gst_rtp_buffer_set_extension_data(&packet, stream.extensionId, stream.extension.size() / 4);
    gpointer data = nullptr;
    gst_rtp_buffer_get_extension_data(&packet, nullptr, &data, nullptr);
    std::memcpy(data, stream.extension.data(), stream.extension.size());
    gst_rtp_buffer_unmap(&packet);
  });
}

void AddKlv(GstElement* bin, const std::string& klv) {
  // The source is kept as a plain pointer, its reference given back at once; the bin that holds
  // both elements keeps it alive. The launch description must therefore name a "card" and a "klv"
  // element.
  OnBuffer(Find(bin, "card").get(), [klv, source = Find(bin, "klv").get()](GstPadProbeInfo& info) {
    GstBuffer* packet = gst_buffer_new_memdup(klv.data(), klv.size());
    // With the frame's own timestamp, the muxer can place the packet beside that picture.
    GST_BUFFER_PTS(packet) = GST_BUFFER_PTS(info.data);
    // The push takes over the packet, so it is not released here.
    gst_app_src_push_buffer(GST_APP_SRC(source), packet);
  });
}

// The factory emits this when a media is built but not yet playing, so the probes are there for
// the first buffer.
void ConfigureMedia(GstRTSPMediaFactory*, GstRTSPMedia* media, const RtspStream* stream) {
  const Owned<GstElement> bin(gst_rtsp_media_get_element(media));
  if (!stream->extension.empty()) AddHeaderExtensions(bin.get(), *stream);
  if (!stream->klv.empty()) AddKlv(bin.get(), stream->klv);
}

void AddSdpAttributes(GstRTSPClient*, GstRTSPContext*, GstRTSPMessage* message, const std::string* attributes) {
  guint8* body = nullptr;
  guint size = 0;
  gst_rtsp_message_get_body(message, &body, &size);
  std::string sdp(body, body + size);
  // Session-wide lines must stand before the first media section. The text goes in just after the
  // line break, so "t=0 0", "m=video" becomes "t=0 0", the attributes, "m=video". Messages without
  // a media line go out unchanged, as do replies that carry no SDP.
  const std::size_t media = sdp.find("\nm=");
  if (media == std::string::npos) return;
  sdp.insert(media + 1, *attributes);
  gst_rtsp_message_set_body(message, reinterpret_cast<const guint8*>(sdp.data()), sdp.size());
}

void AcceptClient(GstRTSPServer*, GstRTSPClient* client, const RtspStream* stream) {
  // Each client gets its own copy of the lines, deleted together with the signal connection.
  g_signal_connect_data(
      client, "send-message", G_CALLBACK(AddSdpAttributes),
      std::make_unique<std::string>(stream->sdpAttributes).release(),
      [](gpointer kept, GClosure*) { std::default_delete<std::string>()(static_cast<std::string*>(kept)); },
      GConnectFlags{});
}

void RequireAccount(GstRTSPServer* server, GstRTSPMediaFactory* factory, const RtspStream& stream) {
  const Owned<GstRTSPAuth> auth(gst_rtsp_auth_new());
  GstRTSPToken* token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kRole, nullptr);
  const Owned<gchar> basic(gst_rtsp_auth_make_basic(stream.user.c_str(), stream.password.c_str()));
  gst_rtsp_auth_add_basic(auth.get(), basic.get(), token);
  // The auth object holds its own reference to the token, so this one is given back.
  gst_rtsp_token_unref(token);
  gst_rtsp_server_set_auth(server, auth.get());
  // The token only names a role; the factory has to grant that role both rights. Access lets the
  // account see the stream, and construct lets it have the media built.
  gst_rtsp_media_factory_add_role(factory, kRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                  GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
}

// The server finds the payloader by the name pay0, and the outer parentheses make the elements one
// bin. With KLV, the video and the "klv" appsrc both feed the muxer, the latter through "mux.".
std::string DescriptionOf(const RtspStream& stream) {
  if (stream.klv.empty()) return fmt::format("( {} ! rtph264pay name=pay0 pt=96 config-interval=-1 )", H264TestCard());
  return fmt::format(
      "( {} ! x265enc tune=zerolatency speed-preset=ultrafast key-int-max=15 option-string=pools=none:log-level=error "
      "! h265parse config-interval=-1 ! queue ! mpegtsmux name=mux ! rtpmp2tpay name=pay0 "
      "appsrc name=klv is-live=true format=time caps=meta/x-klv,parsed=true ! mux. )",
      TestCardSource());
}

}  // namespace

struct PlayingPipeline::State {
  Owned<GstElement> pipeline;
  // Kept here because the appsink gets a pointer to this State, which stays at one address while
  // the pipeline lives.
  std::function<void()> onSample;
};

PlayingPipeline::PlayingPipeline(const std::string& description) : state(std::make_unique<State>()) {
  Video::InitializeGstreamer();
  GError* error = nullptr;
  // With this flag a recoverable parse error also fails, instead of giving a partly linked
  // pipeline.
  state->pipeline.reset(gst_parse_launch_full(description.c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error));
  // The exception copies the message before owned frees the error.
  if (const Owned<GError> owned{error}) throw std::runtime_error(error->message);
  // A parsed pipeline comes with a floating reference; sinking it turns that into the one that
  // State releases.
  gst_object_ref_sink(state->pipeline.get());
  gst_element_set_state(state->pipeline.get(), GST_STATE_PLAYING);
}

// An element must reach NULL before its last reference goes. This also ends the streaming threads,
// so no callback touches State while it is destroyed.
PlayingPipeline::~PlayingPipeline() { gst_element_set_state(state->pipeline.get(), GST_STATE_NULL); }

// Waits without a time limit until the end of the stream or an error, so an endless source would
// block here.
void PlayingPipeline::WaitForEnd() {
  const Owned<GstBus> bus(gst_element_get_bus(state->pipeline.get()));
  const Owned<GstMessage> end(gst_bus_timed_pop_filtered(
      bus.get(), GST_CLOCK_TIME_NONE, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  if (end->type == GST_MESSAGE_ERROR) throw std::runtime_error("The pipeline failed");
}

// Blocks until a sample arrives. At the end of the stream there is none and the result is empty;
// codecData stays untouched if the caps carry no codec data.
std::string PlayingPipeline::Pull(const char* sinkName, std::string* codecData) {
  const Owned<GstSample> sample(gst_app_sink_pull_sample(GST_APP_SINK(Find(state->pipeline.get(), sinkName).get())));
  if (!sample) return {};
  const GValue* data =
      gst_structure_get_value(gst_caps_get_structure(gst_sample_get_caps(sample.get()), 0), "codec_data");
  if (codecData != nullptr && data != nullptr) *codecData = BytesOf(gst_value_get_buffer(data));
  return BytesOf(gst_sample_get_buffer(sample.get()));
}

void PlayingPipeline::OnSample(const char* sinkName, std::function<void()> callback) {
  // Stored before the sink learns of it, as a sample may arrive on the streaming thread at once.
  // State has room for one callback, so a second call replaces it for an earlier sink as well.
  state->onSample = std::move(callback);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink* sink, gpointer self) {
    // The sample has to be pulled even though nobody reads it, or it would stay in the sink's
    // queue.
    if (const Owned<GstSample> sample{gst_app_sink_pull_sample(sink)}) static_cast<State*>(self)->onSample();
    return GST_FLOW_OK;
  };
  gst_app_sink_set_callbacks(GST_APP_SINK(Find(state->pipeline.get(), sinkName).get()), &callbacks, state.get(),
                             nullptr);
}

void PlayingPipeline::Stall(bool stalled) {
  gst_element_set_state(state->pipeline.get(), stalled ? GST_STATE_PAUSED : GST_STATE_PLAYING);
}

std::string H264TestCard(int frameCount) {
  return TestCardSource(frameCount) + " ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 threads=1";
}

void WriteTestClip(const std::filesystem::path& file, int frameCount) {
  // The muxer completes the file only at the end of the stream, so the wait must come before the
  // temporary pipeline is destroyed. A frameCount of 0 means an endless card and would never
  // return.
  PlayingPipeline(fmt::format("{} ! mp4mux ! filesink location=\"{}\"", H264TestCard(frameCount), file.string()))
      .WaitForEnd();
}

// UDP has no handshake, so a receiver may join late; config-interval=-1 repeats the decoder's
// parameters with every key frame.
RtpSender::RtpSender(int port, int payloadType)
    : PlayingPipeline(fmt::format("{} ! rtph264pay pt={} config-interval=-1 ! udpsink host=127.0.0.1 port={}",
                                  H264TestCard(), payloadType, port)) {}

// The members go in reverse order: the thread is joined first, then the server is released, then
// the context. This also covers a constructor that throws.
struct RtspServer::State {
  RtspStream stream;
  std::unique_ptr<GMainContext, void (*)(GMainContext*)> context{g_main_context_new(), g_main_context_unref};
  Owned<GstRTSPServer> server;
  guint listener = 0;
  std::jthread thread;
};

RtspServer::RtspServer(RtspStream stream) : state(std::make_unique<State>()) {
  Video::InitializeGstreamer();
  // Moved into State before any signal is connected, because the handlers receive its address.
  state->stream = std::move(stream);
  state->server.reset(gst_rtsp_server_new());
  GstRTSPServer* server = state->server.get();
  gst_rtsp_server_set_service(server, std::to_string(state->stream.port).c_str());
  g_signal_connect(server, "client-connected", G_CALLBACK(AcceptClient), &state->stream);
  // Clients are served by this server's own thread, so none outlives it.
  gst_rtsp_thread_pool_set_max_threads(Owned<GstRTSPThreadPool>(gst_rtsp_server_get_thread_pool(server)).get(), 0);

  GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
  gst_rtsp_media_factory_set_launch(factory, DescriptionOf(state->stream).c_str());
  g_signal_connect(factory, "media-configure", G_CALLBACK(ConfigureMedia), &state->stream);
  if (!state->stream.user.empty()) RequireAccount(server, factory, state->stream);
  // The mount points take over the factory's reference, so it is not wrapped in Owned.
  gst_rtsp_mount_points_add_factory(Owned<GstRTSPMountPoints>(gst_rtsp_server_get_mount_points(server)).get(),
                                    state->stream.path.c_str(), factory);

  state->listener = gst_rtsp_server_attach(server, state->context.get());
  if (state->listener == 0) throw std::runtime_error("The RTSP server cannot listen");
  // An iteration blocks until there is work, so a stop request must also wake the context;
  // otherwise the join could wait forever.
  state->thread = std::jthread([context = state->context.get()](const std::stop_token& stop) {
    const std::stop_callback wake(stop, [context] { g_main_context_wakeup(context); });
    while (!stop.stop_requested()) g_main_context_iteration(context, TRUE);
  });
}

RtspServer::~RtspServer() {
  // Assigning an empty thread requests a stop and joins. After that, this thread alone runs the
  // context.
  state->thread = {};
  g_source_destroy(g_main_context_find_source_by_id(state->context.get(), state->listener));
  const auto remove = [](auto*, auto*, gpointer) { return GST_RTSP_FILTER_REMOVE; };
  gst_rtsp_session_pool_filter(Owned<GstRTSPSessionPool>(gst_rtsp_server_get_session_pool(state->server.get())).get(),
                               remove, nullptr);
  gst_rtsp_server_client_filter(state->server.get(), remove, nullptr);
  // Closing clients leaves clean-up work in the context; it is run here without blocking until
  // nothing is pending.
  while (g_main_context_iteration(state->context.get(), FALSE) != FALSE) {
  }
}

std::string Misb0601Packet(std::string_view items) {
  constexpr std::size_t kChecksumItemBytes = 4;
  const auto word = [](std::size_t number) { return FromHex(fmt::format("{:04x}", number & 0xFFFFU)); };
  // The length covers the items and the 4 bytes of the checksum item: 10 bytes of items give 14,
  // written as 000e.
  const std::string packet = FromHex("060e2b34020b01010e0103010100000082") + word(items.size() + kChecksumItemBytes) +
                             std::string(items) + FromHex("0102");
  std::size_t sum = 0;
  // Adds the packet up as big-endian 16-bit words, including the checksum's own tag and length but
  // not its value. The bytes 06 0e 2b 34 give 060e + 2b34 = 3142; word() then keeps the low 16
  // bits.
  for (std::size_t i = 0; i < packet.size(); ++i)
    sum += static_cast<std::uint8_t>(packet[i]) * (i % 2 == 0 ? 256U : 1U);
  return packet + word(sum);
}

}  // namespace Corvendale::Testing
