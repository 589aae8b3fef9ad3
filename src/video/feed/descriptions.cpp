#include "video/feed/descriptions.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <fmt/format.h>

#include "core/net/url.h"
#include "links/tak/detail_xml.h"

namespace Corvendale::Video::Descriptions {

namespace {

using fmt::format;
using std::string;
using std::string_view;

constexpr const char* kFrameCounter = "framecounter";
constexpr const char* kSink = "sink";
constexpr const char* kExtensionDump = "rtpheaderextensiondump";

// From the parser's output up to the sink's name.
struct Decoders {
  Platform platform;
  string_view h264;
  string_view h265;
};

// The stock decoders share each frame among their threads: giving each a frame of its own would hold frames back.
constexpr Decoders kDecoders[] = {
    {Platform::HoloLens, " ! d3d11h264dec ! d3d11convert ! d3d11download ! video/x-raw,format=BGRA ! appsink name=",
     " ! d3d11h265dec! d3d11convert! d3d11download! video/x-raw,format=BGRA ! appsink name="},
    {Platform::Quest,
     " ! amcviddec-omxqcomvideodecoderavc ! glcolorconvert ! "
     "video/x-raw(memory:GLMemory),format=BGRA,texture-target=2D ! gldownload ! appsink name=",
     " ! amcviddec-omxqcomvideodecoderhevc ! glcolorconvert ! "
     "video/x-raw(memory:GLMemory),format=BGRA,texture-target=2D ! gldownload ! appsink name="},
    {Platform::MagicLeap,
     " ! queue ! amcviddec-omxmesavideodecoderavc ! videoconvert ! video/x-raw,format=BGRA ! appsink name=",
     " ! video/x-h265,stream-format=byte-stream,alignment=au,framerate=30/1 ! queue ! "
     "amcviddec-omxmesavideodecoderhevc ! videoconvert ! video/x-raw,format=BGRA,texture-target=2D ! appsink name="},
    {Platform::Linux, " ! avdec_h264 thread-type=slice ! videoconvert ! video/x-raw,format=BGRA ! appsink name=",
     " ! avdec_h265 thread-type=slice ! videoconvert ! video/x-raw,format=BGRA ! appsink name="},
};

const Decoders* DecodersOf(Platform platform) {
  const auto* found = std::ranges::find(kDecoders, platform, &Decoders::platform);
  return found != std::end(kDecoders) ? found : nullptr;
}

bool IsLikeQuest(Platform platform) { return platform == Platform::Quest || platform == Platform::Linux; }

string_view CheckedHost(string_view host) {
  const auto allowed = [](unsigned char letter) { return std::isalnum(letter) != 0 || letter == '.' || letter == '-'; };
  if (host.empty() || !std::ranges::all_of(host, allowed))
    throw std::invalid_argument("the host name is missing or malformed");
  return host;
}

string Quoted(string_view value) {
  const auto allowed = [](unsigned char letter) {
    return std::iscntrl(letter) == 0 && letter != '"' && letter != '\\';
  };
  if (!std::ranges::all_of(value, allowed))
    throw std::invalid_argument("a value holds a quote, backslash or control character");
  return format("\"{}\"", value);
}

string QuotedUrl(string_view url) {
  if (!Links::IsSafeRtspUrl(url)) throw std::invalid_argument("the RTSP address is missing or malformed");
  return Quoted(url);
}

// `depayloaded` ends where the coded stream enters the parser.
Description H264(Platform platform, PipelineStrings taps, string_view depayloaded, string_view sinkOptions,
                 string_view afterParser = {}) {
  const Decoders* decoders = DecodersOf(platform);
  if (decoders == nullptr) return std::nullopt;
  taps.parserName = kFrameCounter;
  if (taps.appsinkName.empty()) taps.appsinkName = kSink;
  taps.pipeline = format("{} ! h264parse name={}{}{}{}{}", depayloaded, taps.parserName, afterParser, decoders->h264,
                         taps.appsinkName, sinkOptions);
  return taps;
}

Description Rtp(Platform platform, int port, int payloadType, string_view jitterOptions, string_view sinkOptions) {
  return H264(platform, {.rtpbinName = string(kStatCollector)},
              format("udpsrc port={} ! application/x-rtp,payload={},clock-rate=90000,media=video,encoding-name=H264 ! "
                     ".recv_rtp_sink_0  rtpbin name={} {} ! rtph264depay",
                     port, payloadType, kStatCollector, jitterOptions),
              sinkOptions);
}

Description Rtsp(Platform platform, string_view host, string_view portAndPath, string_view options) {
  const string url = format("rtsp://{}{}", CheckedHost(host), portAndPath);
  return H264(platform, {.rtspsrcName = string(kStatCollector)},
              format("rtspsrc location = {} name={} {} ! rtph264depay", Quoted(url), kStatCollector, options),
              " qos=true");
}

constexpr string_view kDroppingJitter = "latency=500 drop-on-latency=true";
constexpr string_view kBufferingJitter = "buffer-mode=buffer latency=100";

}  // namespace

Description Mavic2(Platform platform, int latencyMs) {
  constexpr int kPort = 51101;
  constexpr int kPayloadType = 100;
  if (!IsLikeQuest(platform)) return Rtp(platform, kPort, kPayloadType, kBufferingJitter, " qos=true");
  return Rtp(platform, kPort, kPayloadType,
             format("buffer-mode=slave latency={} max-dropout-time=1000 max-misorder-time=500", latencyMs),
             " qos=false sync=false");
}

Description PushedRtp(Platform platform, string_view /*unusedAddress*/) {
  constexpr int kPort = 11224;
  constexpr int kPayloadType = 96;
  return Rtp(platform, kPort, kPayloadType, platform == Platform::MagicLeap ? kBufferingJitter : kDroppingJitter,
             " qos=true");
}

string Mavic3Url(string_view host, string_view account) {
  return format("rtsp://{}@{}:8554/streaming/live/1", account, CheckedHost(host));
}

Description Mavic3(Platform platform, string_view host, string_view user, string_view password, int latencyMs) {
  const string url = Mavic3Url(host, format("{}:{}", EscapeUrl(user), EscapeUrl(password)));
  string source = format("rtspsrc location={} latency={} name={}", Quoted(url), latencyMs, kStatCollector);
  if (IsLikeQuest(platform)) source += " buffer-mode=slave do-retransmission=true";
  if (platform == Platform::MagicLeap) source += " ! rtpjitterbuffer";
  return H264(platform, {.rtspsrcName = string(kStatCollector)}, source + " ! rtph264depay",
              IsLikeQuest(platform) ? " qos=true sync=true" : " qos=true");
}

string ParrotUrl(string_view host) { return format("rtsp://{}:8554/live", CheckedHost(host)); }

Description Parrot(Platform platform, string_view url) {
  const bool quest = IsLikeQuest(platform);
  return H264(platform, {.rtspsrcName = string(kSdpDump), .rtpdepayName = kExtensionDump, .appsinkName = "appsink"},
              format("rtspsrc name={} location={} latency=100 tcp-timeout=5000000{} ! rtph264depay name={}{}", kSdpDump,
                     QuotedUrl(url), quest ? "" : " ! queue", kExtensionDump, quest ? "" : " ! queue leaky=downstream"),
              "", quest ? " ! queue" : "");
}

Description ParrotAi(Platform platform, const Links::PeerInfo& peer) {
  if (platform == Platform::MagicLeap) return std::nullopt;
  return H264(platform, {},
              format("p2psrc peer-secret={} filtered-peer={} group-secret={} jitter-buffer=5 log-config='p2p=info' ! "
                     "video/x-h264,stream-format=avc,framerate=30/1",
                     Quoted(peer.localVideoPeerSecret), Quoted(peer.localDataPeerId), Quoted(peer.groupSecret)),
              " qos=false sync=true", " config-interval=-1");
}

Description DeltaQuad(Platform platform, string_view host) {
  return Rtsp(platform, host, ":8553/stream1", kDroppingJitter);
}

Description DroneLab(Platform platform, string_view host) { return Rtsp(platform, host, ":8554/proxy", "latency=200"); }

Description Herelink(Platform platform, string_view host) {
  return Rtsp(platform, host, ":8554/fpv_stream", kDroppingJitter);
}

Description Tak(Platform platform, string_view url) {
  const Decoders* decoders = DecodersOf(platform);
  if (decoders == nullptr) return std::nullopt;
  PipelineStrings strings{.rtspsrcName = string(kStatCollector),
                          .parserName = kFrameCounter,
                          .appsinkName = kSink,
                          .datasinkName = "klvsink"};
  // Stock GStreamer has no KLV parser, and our decoder finds the packets without one.
  const string_view klvParser = platform == Platform::Linux ? "" : " ! klvparse";
  strings.pipeline = format(
      "rtspsrc location={} name={} ! rtpmp2tdepay ! tsdemux name=demux demux. ! meta/x-klv ! queue leaky=downstream{} "
      "! appsink name={} sync=false demux. ! video/x-h265, framerate=30/1, width=1920, height=1080 ! queue{} ! "
      "h265parse name={} config-interval=-1{}{} qos=false sync=false",
      QuotedUrl(url), strings.rtspsrcName, klvParser, strings.datasinkName,
      IsLikeQuest(platform) ? " leaky=downstream" : "", strings.parserName, decoders->h265, strings.appsinkName);
  return strings;
}

PipelineStrings TestPicture() {
  return {.pipeline = format("videotestsrc pattern=ball flip=true ! videoconvert ! "
                             "video/x-raw,format=BGRA,width=1280,height=720 ! appsink name={}",
                             kSink),
          .appsinkName = kSink};
}

PipelineStrings Remote(string_view pipeline) {
  return {.pipeline = string(pipeline),
          .rtspsrcName = string(kSdpDump),
          .rtpdepayName = kExtensionDump,
          .parserName = kFrameCounter,
          .appsinkName = kSink};
}

}  // namespace Corvendale::Video::Descriptions
