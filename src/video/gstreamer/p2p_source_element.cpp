// The element "p2psrc": an application source that joins a peer-to-peer group for its video. A video-meta frame gives
// the H.264 decoder configuration, and each video-buffer frame is one access unit in AVC form.

#include <array>
#include <optional>
#include <string>

#include <gst/app/gstappsrc.h>

#include "core/logging/logger.h"
#include "core/wire/messages.h"
#include "links/p2p/skelder_binding.h"
#include "proto/data_video.pb.h"
#include "proto/links/config.pb.h"
#include "video/gstreamer/runtime.h"

namespace Corvendale::Video {

namespace {

// Feeds H.264 video from a peer-to-peer node into GStreamer through a subclass of GstAppSrc. Start
// hands the stored properties to a new node, whose data frames come back through Receive: a meta
// frame sets the caps, and a buffer frame is pushed as it came. Stop destroys the node. The
// strings and the node live in a Link inside the GObject's own memory, so it is constructed and
// destroyed by hand.
const Logger kLog("p2psrc");

constexpr int kFramesPerSecond = 30;
constexpr guint kMostJitterFrames = 300;
constexpr guint64 kMostQueuedBytes = 16 * 1024 * 1024;

// Ids start at 1 because GObject reserves 0. The text properties come first, in the order of
// kTextProperties: filtered-peer has id 2 and is kept in texts[1].
enum Property : guint { kPeerSecret = 1, kFilteredPeer, kGroupSecret, kLogConfig, kJitterBuffer };
constexpr std::array kTextProperties{"peer-secret", "filtered-peer", "group-secret", "log-config"};

// What the element keeps beside its GObject.
struct Link {
  std::string& Text(guint property) { return texts.at(property - kPeerSecret); }

  std::array<std::string, kTextProperties.size()> texts;
  std::string codecData;  // the node's threads
  // Declared last so that it is destroyed first, while the codecData that its callback uses still
  // exists.
  std::optional<Links::Skelder> node;
};

struct P2pSource {
  // Must stay the first member, as GObject and LinkOf take the address of the instance for that of
  // the P2pSource.
  GstAppSrc base;
  Link link;
};

GstBaseSrcClass* parentClass = nullptr;

Link& LinkOf(void* element) { return static_cast<P2pSource*>(element)->link; }

void Configure(GstAppSrc* source, ByteView payload) {
  Wire::VideoMeta meta;
  std::string& known = LinkOf(source).codecData;
  // A repeat of the known configuration ends here, so the caps are set again only when it changes.
  if (!ParseMessage(payload, meta) || meta.codec_data().empty() || meta.codec_data() == known) return;
  known = meta.codec_data();
  GstBuffer* codecData = gst_buffer_new_memdup(known.data(), known.size());
  const Owned<GstCaps> caps(gst_caps_new_simple("video/x-h264", "stream-format", G_TYPE_STRING, "avc", "alignment",
                                                G_TYPE_STRING, "au", "framerate", GST_TYPE_FRACTION, kFramesPerSecond,
                                                1, "codec_data", GST_TYPE_BUFFER, codecData, nullptr));
  // The caps hold their own reference to the buffer, so ours is given up.
  gst_buffer_unref(codecData);
  gst_app_src_set_caps(source, caps.get());
}

void Receive(GstAppSrc* source, Links::DataFrameKind kind, ByteView payload) {
  if (kind == Links::DataFrameKind::DataFrameVideoMeta) {
    Configure(source, payload);
  } else if (kind == Links::DataFrameKind::DataFrameVideoBuffer && !payload.empty() &&
             !LinkOf(source).codecData.empty()) {
    // Units that come before the first configuration are dropped, since AVC can't be decoded
    // without it. The push takes over the new buffer.
    gst_app_src_push_buffer(source, gst_buffer_new_memdup(payload.data(), payload.size()));
  }
}

bool Join(GstAppSrc* source) {
  Link& link = LinkOf(source);
  Links::P2pConfig config;
  config.set_peer_secret(link.Text(kPeerSecret));
  config.set_group_secret(link.Text(kGroupSecret));
  config.set_p2p_protocol(Links::P2pConfig::VIDEO);
  if (!link.Text(kFilteredPeer).empty()) config.add_exclude_dial_peers(link.Text(kFilteredPeer));
  // Forgets the configuration of the last run, so that the same one sets the caps anew. This comes
  // before the node exists, because Receive uses the string too.
  link.codecData.clear();
  link.node.emplace([](std::string_view text) { kLog.Info("{}", text); }, link.Text(kLogConfig));
  return link.node->StartP2P(config, std::bind_front(Receive, source)) == 0;
}

gboolean Start(GstBaseSrc* element) noexcept {
  try {
    if (parentClass->start(element) != FALSE && Join(GST_APP_SRC(element))) return TRUE;
  } catch (...) {
    kLog.Error(std::current_exception(), "Could not start the peer-to-peer node");
  }
  GST_ELEMENT_ERROR(element, RESOURCE, OPEN_READ, ("Could not join the peer-to-peer group"), (nullptr));
  return FALSE;
}

gboolean Stop(GstBaseSrc* element) noexcept {
  LinkOf(element).node.reset();
  return parentClass->stop(element);
}

void SetProperty(GObject* element, guint property, const GValue* value, GParamSpec*) noexcept {
  if (property == kJitterBuffer) {
    // Multiplying first keeps the fraction: 15 frames give 500 ms and 1 frame gives 33 ms, where 1
    // / 30 would be 0.
    gst_app_src_set_latency(GST_APP_SRC(element), g_value_get_uint(value) * GST_SECOND / kFramesPerSecond,
                            GST_CLOCK_TIME_NONE);
  } else {
    LinkOf(element).Text(property) = TextOf(g_value_get_string(value));
  }
}

void Finalize(GObject* element) noexcept {
  std::destroy_at(&LinkOf(element));
  G_OBJECT_CLASS(parentClass)->finalize(element);
}

void InitializeInstance(GTypeInstance* element, gpointer) noexcept {
  // GObject allocates the instance without running C++ constructors, so the Link is built here and
  // Finalize destroys it.
  std::construct_at(&LinkOf(element));
  // Buffers are pushed without timestamps, so the source stamps them on arrival. Once 16 MiB are
  // queued, the oldest buffers are dropped, which keeps a slow pipeline near live.
  g_object_set(element, "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME, "max-bytes", kMostQueuedBytes,
               "leaky-type", GST_APP_LEAKY_TYPE_DOWNSTREAM, nullptr);
}

void InitializeClass(gpointer type, gpointer) noexcept {
  parentClass = GST_BASE_SRC_CLASS(g_type_class_peek_parent(type));
  GST_BASE_SRC_CLASS(type)->start = Start;
  GST_BASE_SRC_CLASS(type)->stop = Stop;
  GObjectClass* objectClass = G_OBJECT_CLASS(type);
  objectClass->set_property = SetProperty;
  objectClass->finalize = Finalize;
  for (guint property = kPeerSecret; const char* name : kTextProperties) {
    g_object_class_install_property(objectClass, property++,
                                    g_param_spec_string(name, nullptr, nullptr, "", G_PARAM_WRITABLE));
  }
  g_object_class_install_property(
      objectClass, kJitterBuffer,
      g_param_spec_uint("jitter-buffer", nullptr, "Delay in frames", 0, kMostJitterFrames, 0, G_PARAM_WRITABLE));
  gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(type), "Peer-to-peer video source", "Source/Network",
                                        "Receives H.264 video from a peer-to-peer group", "Corvendale");
}

}  // namespace

void RegisterP2pSource() {
  const GType type =
      g_type_register_static_simple(GST_TYPE_APP_SRC, "OrvaneP2pSource", sizeof(GstAppSrcClass), InitializeClass,
                                    sizeof(P2pSource), InitializeInstance, GTypeFlags{});
  // With rank none, automatic plugging passes the element over; a pipeline has to name it.
  gst_element_register(nullptr, "p2psrc", GST_RANK_NONE, type);
}

}  // namespace Corvendale::Video
