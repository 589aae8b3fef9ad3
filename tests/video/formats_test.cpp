// What needs no scene: descriptions, masking, metadata and routing.

#include <gmock/gmock.h>

#include "core/wire/schemas.h"
#include "proto/misb.pb.h"
#include "tests/links/support/hex.h"
#include "tests/video/support/video_peers.h"
#include "video/feed/descriptions.h"
#include "video/gstreamer/misb.h"
#include "video/gstreamer/secrets.h"
#include "video/routing/routing_service.h"

namespace Corvendale::Video {
namespace {

using Testing::FromHex;
using Testing::Misb0601Packet;

TEST(Descriptions, DifferByPlatform) {
  using enum Platform;
  using namespace Descriptions;
  const std::string holoLens =
      " ! d3d11h264dec ! d3d11convert ! d3d11download ! video/x-raw,format=BGRA ! appsink name=";
  const std::string quest =
      " ! amcviddec-omxqcomvideodecoderavc ! glcolorconvert ! "
      "video/x-raw(memory:GLMemory),format=BGRA,texture-target=2D ! gldownload ! appsink name=";
  const std::string magicLeap =
      " ! queue ! amcviddec-omxmesavideodecoderavc ! videoconvert ! video/x-raw,format=BGRA ! appsink name=";
  const std::string rtp =
      ",clock-rate=90000,media=video,encoding-name=H264 ! .recv_rtp_sink_0  rtpbin name=statcollector ";
  const std::string parse = " ! rtph264depay ! h264parse name=framecounter";
  const std::pair<Description, std::string> cases[] = {
      {Mavic2(Quest, 70), "udpsrc port=51101 ! application/x-rtp,payload=100" + rtp +
                              "buffer-mode=slave latency=70 max-dropout-time=1000 max-misorder-time=500" + parse +
                              quest + "sink qos=false sync=false"},
      {Mavic2(HoloLens, 70), "udpsrc port=51101 ! application/x-rtp,payload=100" + rtp +
                                 "buffer-mode=buffer latency=100" + parse + holoLens + "sink qos=true"},
      {PushedRtp(MagicLeap), "udpsrc port=11224 ! application/x-rtp,payload=96" + rtp +
                                 "buffer-mode=buffer latency=100" + parse + magicLeap + "sink qos=true"},
      {Mavic3(Quest, "h", "u", "p@ !", 70),
       R"(rtspsrc location="rtsp://u:p%40%20%21@h:8554/streaming/live/1" latency=70 name=statcollector buffer-mode=slave do-retransmission=true)" +
           parse + quest + "sink qos=true sync=true"},
      {Mavic3(MagicLeap, "h", "u", "p", 70),
       R"(rtspsrc location="rtsp://u:p@h:8554/streaming/live/1" latency=70 name=statcollector ! rtpjitterbuffer)" +
           parse + magicLeap + "sink qos=true"},
      {DroneLab(HoloLens, "h"), R"(rtspsrc location = "rtsp://h:8554/proxy" name=statcollector latency=200)" + parse +
                                    holoLens + "sink qos=true"},
      {Parrot(HoloLens, "rtsp://h/live"),
       R"(rtspsrc name=sdpdump location="rtsp://h/live" latency=100 tcp-timeout=5000000 ! queue ! rtph264depay name=rtpheaderextensiondump ! queue leaky=downstream ! h264parse name=framecounter)" +
           holoLens + "appsink"},
      {ParrotAi(Quest, {"h", "", "S", "P", "G"}),
       R"(p2psrc peer-secret="S" filtered-peer="P" group-secret="G" jitter-buffer=5 log-config='p2p=info' ! video/x-h264,stream-format=avc,framerate=30/1 ! h264parse name=framecounter config-interval=-1)" +
           quest + "sink qos=false sync=true"},
      {Tak(HoloLens, "rtsp://h/t"),
       R"(rtspsrc location="rtsp://h/t" name=statcollector ! rtpmp2tdepay ! tsdemux name=demux demux. ! meta/x-klv ! queue leaky=downstream ! klvparse ! appsink name=klvsink sync=false demux. ! video/x-h265, framerate=30/1, width=1920, height=1080 ! queue ! h265parse name=framecounter config-interval=-1 ! d3d11h265dec! d3d11convert! d3d11download! video/x-raw,format=BGRA ! appsink name=sink qos=false sync=false)"},
  };
  for (const auto& [description, text] : cases) EXPECT_EQ(description.value().pipeline, text);
  EXPECT_FALSE(ParrotAi(MagicLeap, {}) || Mavic2(None, 70) || Tak(None, "rtsp://h/t"));
}

TEST(Descriptions, RefuseTextThatCouldAddElements) {
  for (const char* text : {"", "x ! filesink location=y", "x\" ! filesink location=\"y", "x\\", "x\n"}) {
    EXPECT_THROW(Descriptions::Tak(Platform::Linux, std::string("rtsp://") + text), std::invalid_argument) << text;
    EXPECT_THROW(Descriptions::DeltaQuad(Platform::Linux, text), std::invalid_argument) << text;
  }
  EXPECT_THROW(Descriptions::ParrotAi(Platform::Linux, {.groupSecret = "a\" ! filesink"}), std::invalid_argument);
}

TEST(Secrets, AreMaskedInEveryForm) {
  EXPECT_EQ(MaskSecrets(
                R"(a peer-secret=abc group-secret = "d \" e" ! b location=rtsp://u:p@h/x user-pw='f g' peer-secret=)"),
            "a peer-secret=*** group-secret = *** ! b location=rtsp://***@h/x user-pw=*** peer-secret=");
}

TEST(Misb0601, DecodesKnownItemsAndSkipsTheRest) {
  const std::string items = FromHex(
      "050271c2"
      "0d045595b66d"
      "0e045b5360c4"
      "0f02c221"
      "1204724a0a20"
      "130487f84b86"
      "38018c"
      "4f028001"
      "50028000"
      "5a0200ff"
      "810503010203"
      "710305f500"
      "7b0107");
  const std::vector<std::string> messages =
      TranscodeMisb0601(AsBytes("cell." + Misb0601Packet(items) + Misb0601Packet("")));
  ASSERT_EQ(messages.size(), 2U);
  Wire::Misb0601Value values;
  ASSERT_TRUE(values.ParseFromString(messages[0]));
  EXPECT_THAT((std::array{values.platform_heading_angle(), values.sensor_latitude(), values.sensor_longitude(),
                          values.sensor_true_altitude(), values.sensor_relative_azimuth_angle(),
                          values.sensor_relative_elevation_angle(), values.platform_ground_speed(),
                          values.sensor_north_velocity(), values.altitude_agl()}),
              testing::Pointwise(testing::DoubleNear(1e-4), {159.9744, 60.17682, 128.42676, 14190.7195, 160.7192,
                                                             -168.7923, 140.0, -327.0, 2150.0}));
  EXPECT_EQ(values.number_of_navsats_in_view(), 7U);
  EXPECT_FALSE(values.has_sensor_east_velocity() || values.has_platform_pitch_angle_full());
}

TEST(Misb0601, DropsEveryTruncatedOrDamagedPacket) {
  const std::string packet = Misb0601Packet(FromHex("0d045595b66d7b0107"));
  for (std::size_t i = 0; i < packet.size(); ++i) {
    std::string damaged = packet;
    damaged[i] ^= '\x88';
    EXPECT_TRUE(TranscodeMisb0601(AsBytes(packet.substr(0, i))).empty()) << i;
    EXPECT_TRUE(TranscodeMisb0601(AsBytes(damaged)).empty()) << i;
  }
}

// Writes down what it is given: the flag, the ratio and the texture's width, with "-" for none.
struct Receiver : IVideoReceiver {
  explicit Receiver(int id) : id(id) {}
  int VideoReceiverId() const override { return id; }
  void SetVideoTexture(const Engine::TexturePtr& texture) override {
    seen += texture ? fmt::format("t{} ", texture->Width()) : "t- ";
  }
  void SetVideoTextureUpsideDown(std::optional<bool> flag) override {
    seen += flag ? fmt::format("u{:d} ", *flag) : "u- ";
  }
  void SetAspectRatio(AspectRatio ratio) override { seen += ratio ? fmt::format("a{} ", *ratio) : "a- "; }
  std::string Take() { return std::exchange(seen, {}); }

  int id;
  std::string seen;
};

TEST(Routing, KeepsReceiversInStepWithTheirSource) {
  constexpr std::string_view kReset = "u- a- t- ";
  VideoRoutingService routing;
  VideoSourceData live(1, true);
  VideoSourceData rival(1, false);
  Receiver first(10);
  Receiver second(11);
  routing.SetMappingConnection(2, 11);
  routing.SetMappingConnection(1, std::array{10, 11});
  EXPECT_EQ(routing.GetRouterMappingString(), "{{1:10,11},{2:None}}");
  routing.ConnectReceiver(first);
  routing.ConnectSource(live);
  routing.ConnectSource(rival);
  routing.DisconnectSource(rival);
  live.SetCurrentVideoTexture(std::make_shared<Engine::Texture>(4, 2));
  live.SetCurrentVideoTexture(std::make_shared<Engine::Texture>(8, 4));
  routing.ConnectReceiver(second);
  EXPECT_EQ(first.Take(), "u1 a- t- t4 a2 t8 ");
  EXPECT_EQ(second.Take(), "u1 a2 t8 ");

  routing.SetMappingConnection(2, 11);
  routing.SetMappingConnection(3, 11);
  EXPECT_EQ(second.Take(), kReset);
  routing.RemoveMappingConnectionsForSource(1);
  routing.RemoveMappingConnectionToReceiverId(11);
  EXPECT_EQ(first.Take() + second.Take(), kReset);
  EXPECT_TRUE(routing.DebugMappingValidity());

  routing.SetMappingConnection(1, 10);
  first.Take();
  routing.DisconnectSource(live);
  live.SetCurrentVideoTexture(nullptr);
  EXPECT_EQ(first.Take(), kReset);
}

}  // namespace
}  // namespace Corvendale::Video
