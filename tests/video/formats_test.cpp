// What needs no scene: descriptions, masking, metadata and routing.

#include <map>
#include <variant>

#include <gmock/gmock.h>

#include "core/wire/messages.h"
#include "core/wire/schemas.h"
#include "proto/misb.pb.h"
#include "tests/links/support/hex.h"
#include "tests/support/files.h"
#include "tests/video/support/video_peers.h"
#include "video/feed/descriptions.h"
#include "video/gstreamer/misb.h"
#include "video/gstreamer/secrets.h"
#include "video/routing/routing_service.h"

namespace Corvendale::Video {
namespace {

using Testing::FromHex;
using Testing::Misb0601Packet;
using Testing::ReadFile;
using Testing::SourcePath;

TEST(Descriptions, DifferByPlatform) {
  using enum Platform;
  using namespace Descriptions;
  // The decoding tail depends on the platform. Each of the three ends in BGRA frames for an
  // appsink, whose name and options the cases append.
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
  // Each case pairs a call with the full text expected. The latency of 70 reaches Quest, while
  // HoloLens gets buffer mode and 100 from the same Mavic2 call. In the first Mavic3 case the
  // password is percent-encoded, so its @, space and exclamation mark become %40, %20 and %21.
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
  // These platforms have no description for the source, which is told by an empty result and not
  // by an exception.
  EXPECT_FALSE(ParrotAi(MagicLeap, {}) || Mavic2(None, 70) || Tak(None, "rtsp://h/t"));
}

TEST(Descriptions, RefuseTextThatCouldAddElements) {
  // An exclamation mark links a further element, a quote ends the quoted location, and a backslash
  // or line break can upset the quoting. Such text is refused with an exception before a pipeline
  // is made of it.
  for (const char* text : {"", "x ! filesink location=y", "x\" ! filesink location=\"y", "x\\", "x\n"}) {
    EXPECT_THROW(Descriptions::Tak(Platform::Linux, std::string("rtsp://") + text), std::invalid_argument) << text;
    EXPECT_THROW(Descriptions::DeltaQuad(Platform::Linux, text), std::invalid_argument) << text;
  }
  EXPECT_THROW(Descriptions::ParrotAi(Platform::Linux, {.groupSecret = "a\" ! filesink"}), std::invalid_argument);
}

TEST(Secrets, AreMaskedInEveryForm) {
  // Covers a bare value, a quoted one with an escaped quote inside, the user part of an address, a
  // value in single quotes and a key without a value. The host and the other elements stay
  // readable.
  EXPECT_EQ(MaskSecrets(
                R"(a peer-secret=abc group-secret = "d \" e" ! b location=rtsp://u:p@h/x user-pw='f g' peer-secret=)"),
            "a peer-secret=*** group-secret = *** ! b location=rtsp://***@h/x user-pw=*** peer-secret=");
}

TEST(Misb0601, DecodesKnownItemsAndSkipsTheRest) {
  // Each line is a tag, a length and a value. Tag 5 holds 0x71C2 = 29122, and 29122 * 360 / 65535
  // = 159.9744 degrees. Tag 0x71 holds 0x05F500 = 390400, and 390400 / 128 - 900 = 2150. The tag
  // 0x81 0x05 takes two bytes, makes 133 and is skipped by its length.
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
  // The bytes before the first packet are passed over, and the packet without items still gives a
  // message of its own, hence two.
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
  // Item 0x50 carries 0x8000, which is reserved and means no valid value, and item 0x5A has two
  // bytes where four are due. Both are left unset rather than zero.
  EXPECT_FALSE(values.has_sensor_east_velocity() || values.has_platform_pitch_angle_full());
}

TEST(Misb0601, DropsEveryTruncatedOrDamagedPacket) {
  const std::string packet = Misb0601Packet(FromHex("0d045595b66d7b0107"));
  // Tries each length short of the whole packet, and each byte in turn with two of its bits
  // flipped. One bad byte, in the key, a length, a value or the checksum, costs the entire packet.
  for (std::size_t i = 0; i < packet.size(); ++i) {
    std::string damaged = packet;
    damaged[i] ^= '\x88';
    EXPECT_TRUE(TranscodeMisb0601(AsBytes(packet.substr(0, i))).empty()) << i;
    EXPECT_TRUE(TranscodeMisb0601(AsBytes(damaged)).empty()) << i;
  }
}

// A decoded item: a number within a millionth of a millionth of its item's range, a whole number, or a text.
struct Item {
  std::variant<double, std::uint64_t, std::string> value;
  double range = 0;

  friend void PrintTo(const Item& item, std::ostream* out) {
    std::visit([out](const auto& value) { *out << testing::PrintToString(value); }, item.value);
  }
  // The order of the operands counts: the range is taken from the wanted item on the right, as
  // ItemsOf leaves it at 0. Unless both hold a double the variants are compared directly, and
  // different kinds are unequal.
  friend bool operator==(const Item& found, const Item& wanted) {
    const auto* number = std::get_if<double>(&found.value);
    if (number == nullptr || !std::holds_alternative<double>(wanted.value)) return found.value == wanted.value;
    // A range of 360 allows a difference of 3.6e-7.
    return std::abs(*number - std::get<double>(wanted.value)) <= wanted.range * 1e-9;
  }
};

// Every item that the message holds, by tag.
std::map<int, Item> ItemsOf(const std::string& message) {
  Wire::Misb0601Value values;
  EXPECT_TRUE(values.ParseFromString(message));
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  // Lists just the fields that are set, so an item that the decoder skipped is missing from the
  // map, while item 20 with the value 0 is present.
  values.GetReflection()->ListFields(values, &fields);
  std::map<int, Item> items;
  for (const auto* field : fields) {
    const auto& read = *values.GetReflection();
    using Field = google::protobuf::FieldDescriptor;
    switch (field->cpp_type()) {
      case Field::CPPTYPE_DOUBLE:
        items[field->number()] = {read.GetDouble(values, field)};
        break;
      case Field::CPPTYPE_UINT32:
        // Widened to 64 bits, so that a wanted whole number has one type whatever the width of its
        // field.
        items[field->number()] = {std::uint64_t{read.GetUInt32(values, field)}};
        break;
      case Field::CPPTYPE_UINT64:
        items[field->number()] = {read.GetUInt64(values, field)};
        break;
      default:
        items[field->number()] = {read.GetString(values, field)};
    }
  }
  return items;
}

std::vector<std::string> TranscodeExample(std::string_view name, std::string_view checksum = {}) {
  std::string packet = ReadFile(SourcePath(fmt::format("tests/video/data/{}MISMMSPacketData.bin", name)));
  // The checksum is the last two bytes of the packet. A given one replaces it in memory and leaves
  // the file as it is.
  if (!checksum.empty()) packet.replace(packet.size() - 2, 2, checksum);
  return TranscodeMisb0601(AsBytes(packet));
}

// The two example packets of the standard, and what an independent decoder reads from them.
TEST(Misb0601, ReadsTheStandardsExamplesAsAnotherDecoderDoes) {
  // Keyed by tag, each with its value and, for numbers on a scale, the range. Item 1 is the
  // checksum, handed on by the decoder like the other items.
  std::map<int, Item> wanted{
      {2, {std::uint64_t{1231798102000000}}}, {5, {159.97436484321355, 360}},   {6, {-0.4315317239905987, 40}},
      {7, {3.4058656575212893, 100}},         {13, {60.176822966978335, 180}},  {14, {128.42675904204452, 360}},
      {15, {14190.719462882427, 19900}},      {16, {144.5712977798123, 180}},   {17, {152.64362554360267, 180}},
      {18, {160.71921143697557, 360}},        {19, {-168.79232483394085, 360}}, {20, {0.0, 360}},
      {21, {68590.98329874477, 5e6}},         {23, {-10.542388633146132, 180}}, {24, {29.15789012292302, 360}},
      {25, {3216.0372320134275, 19900}},      {65, {std::uint64_t{6}}},         {1, {std::uint64_t{0xC850}}},
  };
  const std::vector<std::string> dynamic = TranscodeExample("DynamicOnly");
  ASSERT_EQ(dynamic.size(), 1U);
  EXPECT_THAT(ItemsOf(dynamic.front()), testing::ContainerEq(wanted));

  // Its stored checksum is a known error of the standard.
  EXPECT_THAT(TranscodeExample("DynamicConstant"), testing::IsEmpty());
  // With these two bytes in place of the stored checksum the same packet is accepted, and item 1
  // then reads 0x3E1E.
  const std::vector<std::string> constant = TranscodeExample("DynamicConstant", "\x3E\x1E");
  ASSERT_EQ(constant.size(), 1U);
  wanted[1] = {std::uint64_t{0x3E1E}};
  wanted[20] = {176.86543764939194, 360};
  wanted[3] = {std::string("Mission 12")};
  wanted[10] = {std::string("Predator")};
  wanted[11] = {std::string("EO Nose")};
  wanted[12] = {std::string("Geodetic WGS84")};
  EXPECT_THAT(ItemsOf(constant.front()), testing::ContainerEq(wanted));
}

// The items that the examples lack, at the ends of their ranges; texts of up to 127 bytes.
// A text that is not UTF-8, as a sender may put in, costs the packet nothing: the message that carries it still parses,
// with the text repaired, and the numbers beside it stay.
TEST(Misb0601, KeepsThePacketOfATextThatIsNotUtf8) {
  // Item 3 holds the bytes FF 4D 31: one that cannot occur in UTF-8, then M1. Item 5 holds 0x7FFF,
  // and 32767 * 360 / 65535 is just under 180.
  const std::vector<std::string> messages =
      TranscodeMisb0601(AsBytes(Misb0601Packet(FromHex("0303ff4d31"
                                                       "05027fff"))));
  ASSERT_EQ(messages.size(), 1U);
  Wire::Misb0601Value values;
  ASSERT_TRUE(ParseMessage(messages.front(), values));
  EXPECT_NEAR(values.platform_heading_angle(), 180.0, 0.01);
  EXPECT_TRUE(values.has_mission_id());
  EXPECT_THAT(values.mission_id(), testing::EndsWith("M1"));
}

TEST(Misb0601, ReadsCornersAndCallSignToTheEndsOfTheirRanges) {
  // The signed scales divide by 2^31 - 1, so 0x7FFFFFFF gives exactly 90 or 180, and 0xC0000000 a
  // trace beyond -45. Item 84 holds the reserved 0x80000000 and is left out. Item 10 gives its
  // length in the long form, 0x81 0x80 = 128, one over the limit: its text is dropped, but the
  // length still leads to item 11.
  const std::string items = FromHex(
                                "52047fffffff"
                                "530480000001"
                                "540480000000"
                                "550400000000"
                                "5604c0000000"
                                "57047fffffff"
                                "580440000000"
                                "59044000ffff"
                                "3b00"
                                "0a8180") +
                            std::string(128, 'x') + FromHex("0b7f") + std::string(127, 'y');
  const std::vector<std::string> messages = TranscodeMisb0601(AsBytes(Misb0601Packet(items)));
  ASSERT_EQ(messages.size(), 1U);
  std::map<int, Item> found = ItemsOf(messages.front());
  found.erase(1);
  EXPECT_THAT(found, testing::ContainerEq(std::map<int, Item>{
                         {82, {90.0, 180}},
                         {83, {-180.0, 360}},
                         {85, {0.0, 360}},
                         {86, {-45.00000002095476, 180}},
                         {87, {180.0, 360}},
                         {88, {45.00000002095476, 180}},
                         {89, {90.00549312215554, 360}},
                         {59, {std::string()}},
                         {11, {std::string(127, 'y')}},
                     }));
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
  void SetVideoLive(bool isLive) override { seen += fmt::format("l{:d} ", isLive); }
  // Empties the record, so each check sees just the calls made since the one before.
  std::string Take() { return std::exchange(seen, {}); }

  int id;
  std::string seen;
};

TEST(Routing, KeepsReceiversInStepWithTheirSource) {
  // What a receiver is told when it loses its source: no orientation, no ratio, live again and no
  // texture.
  constexpr std::string_view kReset = "u- a- l1 t- ";
  VideoRoutingService routing;
  VideoSourceData live(1, true);
  VideoSourceData rival(1, false);
  Receiver first(10);
  Receiver second(11);
  routing.SetMappingConnection(2, 11);
  // A receiver has one source at most, so this takes 11 away from source 2, which stays in the map
  // with none.
  routing.SetMappingConnection(1, std::array{10, 11});
  EXPECT_EQ(routing.GetRouterMappingString(), "{{1:10,11},{2:None}}");
  routing.ConnectReceiver(first);
  routing.ConnectSource(live);
  // The id 1 is taken, so the rival is turned away, and disconnecting it must not cut off the
  // source that holds the id. Neither call shows in the record below.
  routing.ConnectSource(rival);
  routing.DisconnectSource(rival);
  live.SetCurrentVideoTexture(std::make_shared<Engine::Texture>(4, 2));
  // 8 by 4 has the same ratio as 4 by 2, so the ratio is not sent again. The second SetLive(false)
  // is silent as well.
  live.SetCurrentVideoTexture(std::make_shared<Engine::Texture>(8, 4));
  live.SetLive(false);
  live.SetLive(false);
  // A late receiver is given the state of the moment, not the steps that led there.
  routing.ConnectReceiver(second);
  EXPECT_EQ(first.Take(), "u1 a- l1 t- t4 a2 t8 l0 ");
  EXPECT_EQ(second.Take(), "u1 a2 l0 t8 ");
  live.SetLive(true);
  EXPECT_EQ(second.Take(), "l1 ");
  first.Take();

  // Source 2 is not connected, so the move resets the receiver. Moving on to source 3 changes
  // nothing for it and stays silent, which leaves one reset.
  routing.SetMappingConnection(2, 11);
  routing.SetMappingConnection(3, 11);
  EXPECT_EQ(second.Take(), kReset);
  routing.RemoveMappingConnectionsForSource(1);
  routing.RemoveMappingConnectionToReceiverId(11);
  // Both records together hold one reset, that of the first receiver; the second had already lost
  // its source.
  EXPECT_EQ(first.Take() + second.Take(), kReset);
  EXPECT_TRUE(routing.DebugMappingValidity());

  routing.SetMappingConnection(1, 10);
  first.Take();
  routing.DisconnectSource(live);
  // The source is disconnected by now, so this change reaches no receiver and the record ends with
  // the reset.
  live.SetCurrentVideoTexture(nullptr);
  EXPECT_EQ(first.Take(), kReset);
}

}  // namespace
}  // namespace Corvendale::Video
