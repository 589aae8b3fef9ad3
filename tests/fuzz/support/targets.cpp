/*
 * Feeds arbitrary bytes to the program's parsers and on into the code that uses their results.
 * Each row of the table at the end joins a name to a function that starts a consumer and one that
 * builds seeds. Parsers that need nothing between inputs are plain functions; the network targets
 * start a source once, send it datagrams and pump the dispatcher so that the results arrive on
 * this thread. Several consumers spend leading bytes on choosing a variant, so their seeds carry
 * matching prefixes, and reordering a choice table changes what existing seeds and corpus files
 * exercise.
 */
#include "tests/fuzz/support/targets.h"

#include <array>
#include <thread>

#include "backend/auth/auth_token.h"
#include "backend/auth/crypto.h"
#include "core/settings/user_data.h"
#include "core/wire/messages.h"
#include "engine/assets/assets.h"
#include "engine/glyphs/rich_text.h"
#include "links/discovery/broadcast_discovery.h"
#include "links/mavlink/converter.h"
#include "links/mqtt/kestrafeed_conversions.h"
#include "links/p2p/p2p_source.h"
#include "links/parrot/parrot_source.h"
#include "links/tak/tak_source.h"
#include "mapkit/flat/buildings.h"
#include "mapkit/globe/implicit_tiling.h"
#include "mapkit/globe/tile_model.h"
#include "maps/airspace/geo_json.h"
#include "proto/links/tak.pb.h"
#include "proto/misb.pb.h"
#include "services/services.h"
#include "telemetry/listeners/telemetry_listener.h"
#include "telemetry/providers/alarms_provider.h"
#include "telemetry/providers/mission_provider.h"
#include "tests/links/support/p2p_peer.h"
#include "tests/links/support/tak_sender.h"
#include "tests/support/files.h"
#include "tests/support/waiting.h"
#include "tests/telemetry/support/envelope_builder.h"
#include "traffic/client/traffic_service.h"
#include "video/gstreamer/misb.h"

namespace Corvendale::Testing {

namespace {

using namespace std::string_literals;
using Consumer = FuzzTarget::Consumer;
using Seeds = std::vector<std::string>;
using std::make_shared;
using std::string_view;

// A UDP datagram over IPv4 holds at most 65,507 bytes. Longer inputs are cut to stay below that,
// so that they are still sent.
constexpr std::size_t kLargestDatagram = 60'000;

// For a parser whose callers take an exception as its "no".
void MayRefuse(const std::function<void()>& parse) {
  // Only standard exceptions count as a refusal. Anything else leaves the consumer and is seen by
  // whoever runs the target.
  try {
    parse();
  } catch (const std::exception&) {
    return;
  }
}

// Takes the first byte off the input, to choose among variants.
std::size_t TakeChoice(string_view& input, std::size_t count) {
  // An empty input picks variant 0 and stays empty, so callers need no check of their own.
  if (input.empty()) return 0;
  // Through unsigned char, since a plain char may be negative and would then give a huge index.
  const auto first = static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  // Any byte is a valid choice: with five variants, byte 7 picks number 2.
  return first % count;
}

// Lets a datagram that was just sent reach its source. One that comes late is taken in with the next input.
void Deliver() {
  // The wait gives the source's own thread time to receive; the pump then runs here what that
  // thread has queued.
  std::this_thread::sleep_for(150us);
  Dispatcher::Pump();
}

void SendDatagram(UdpSocket& socket, std::uint16_t port, string_view datagram) {
  socket.SendTo({*IpAddress::Parse("127.0.0.1"), port}, datagram.substr(0, kLargestDatagram));
}

// Everything that consumes the hub's envelopes.
struct Hub : Telemetry::ITelemetrySource {
  // The four consumers below are member initialisers, so they are built before this body puts in
  // fresh services with an event bus.
  Hub() {
    Services::Reset();
    Services::SetProvider([] {
      return ServiceBuilder::Build([](ServiceBuilder& builder) { builder.Add(make_shared<EventBusService>(true)); });
    });
  }
  ~Hub() override { Services::Reset(); }

  Telemetry::TelemetryListener values{*this};
  Telemetry::TelemetryListener2 entities{*this};
  Telemetry::AlarmsProvider alarms{*this};
  Telemetry::MissionProvider missions{*this};
};

// Several envelopes in a row, each behind a length byte that counts in fours.
void Envelopes(string_view input) {
  // Made anew for each input, so a finding depends on that input alone, while the envelopes within
  // one input still act on the same state.
  Hub hub;
  while (!input.empty()) {
    // Byte 3 announces 12 bytes and byte 255 the longest counted envelope, 1020. Byte 0 means all
    // that is left, which lets a seed hold one envelope of any length.
    const std::size_t size = TakeChoice(input, 256) * 4;
    const string_view datagram = size == 0 ? input : input.substr(0, size);
    // Counts what was really taken: substr stops at the end of the input, so the announced size
    // may be larger.
    input.remove_prefix(datagram.size());
    DataEnvelope envelope;
    if (ParseMessage(datagram, envelope)) {
      MayRefuse([&] { hub.OnData.Send(envelope); });
    } else {
      // Describing a malformed message reads the same hostile bytes by another route, so it is
      // exercised too.
      DescribeMalformed(datagram, *envelope.GetDescriptor());
    }
  }
}

Seeds EnvelopeSeeds() {
  EnvelopeBuilder drone;
  const Uuid mission{7, 7};
  Seeds seeds;
  for (const DataEnvelope& envelope :
       {drone.Vehicle("name: 'Kite'"), drone.FullTelemetry(), drone.Gimbal("pitch_deg: -20"), drone.Controller(),
        drone.Camera(""), drone.Sensor(), drone.Recognition(""), drone.Meta(""), drone.Mission(mission),
        drone.Points(mission, {{{60, 25}, 30}, {{60.1, 25}, 40}}),
        drone.Values("entity_type: UAV location { latitude: 60 longitude: 25 }")}) {
    // The zero in front is the length byte that stands for the whole rest.
    seeds.push_back('\0' + envelope.SerializeAsString());
  }
  return seeds;
}

void MavlinkMessages(string_view input) {
  using namespace Links;
  static constexpr std::array kFamilies{&kNordicDrones, &kDroneLab, &kDeltaQuad, &kXBlade, &kHerelink};
  // Seeds and corpus files refer to these by position, so a new id belongs at the end; even there
  // it changes the remainder for bytes beyond the old count.
  static constexpr std::array kIds{0,   24,  25,  30,  33,  44,  66,  73,  76,  105,
                                   141, 147, 148, 242, 262, 263, 269, 370, 396, 12900};
  MavlinkConverter converter(*kFamilies[TakeChoice(input, kFamilies.size())]);
  const auto convert = [&converter](const Mavlink::Message& message) {
    DataEnvelope envelope;
    // Whether the message was converted does not matter here, only that trying does no harm.
    converter.TryConvertMavlinkToProtobuf(message, 1, envelope);
  };
  if (const auto message = Mavlink::DecodeFrame(AsBytes(input))) convert(*message);

  // No fuzzer finds a checksum, so the same bytes are also read as a run of id, length and payload.
  while (!input.empty()) {
    Mavlink::Message message{Mavlink::MessageId(kIds[TakeChoice(input, kIds.size())]), kMavlinkDrone};
    // The length byte is reduced to less than the payload's capacity, and copy stops at the end of
    // the input, so neither side is overrun. The id takes at least one byte per round, so the loop
    // ends.
    const std::size_t size = TakeChoice(input, message.payload.size());
    input.remove_prefix(input.copy(reinterpret_cast<char*>(message.payload.data()), size));
    convert(message);
  }
}

Seeds MavlinkSeeds() {
  using namespace Links::Mavlink;
  Seeds seeds;
  // The leading byte picks the drone family: 0 is the first in the table and 2 the third. The rest
  // is a complete frame with a correct checksum.
  seeds.push_back('\0' + EncodeFrame({MessageId::Heartbeat, Links::kMavlinkDrone}, Version::One, 0));
  seeds.push_back('\2' + EncodeFrame({MessageId::GlobalPositionInt, Links::kMavlinkDrone}, Version::Two, 0));
  // A mission item with an all-zero payload. Built in place: GCC 12 at -O2 misreads a sum of temporaries here.
  std::string missionItem = "\2\5\2\1\0\7\45"s;
  missionItem.append(37, '\0');
  seeds.push_back(std::move(missionItem));
  return seeds;
}

Consumer StartTak() {
  const auto source = make_shared<Links::TelemetrySourceTak>();
  source->Start();
  // The lambda shares ownership of the source and the sender, so both live as long as any copy of
  // the consumer and carry their state from input to input.
  return [source, sender = make_shared<TakSender>()](string_view input) {
    sender->SendDatagram(input.substr(0, kLargestDatagram));
    Deliver();
  };
}

Seeds TakSeeds() {
  corvendale::proto::tak::TakMessage message;
  auto& event = *message.mutable_cot_event();
  event.set_type("a-f-A-M-H-Q");
  event.set_uid("drone-1");
  event.mutable_detail()->mutable_contact()->set_callsign("Kite");
  event.mutable_detail()->mutable_status()->set_battery(85);
  event.mutable_detail()->set_xml_detail(TakDetailWithVideo("rtsp://127.0.0.1:8554/video"));
  return {"\xBF\x01\xBF" + message.SerializeAsString()};
}

void ParrotStream(string_view input) {
  using Source = Links::TelemetrySourceParrot;
  static constexpr std::array kKinds{Source::kMetaV3, Source::kMetaV3Proxy, Source::kMetaProto,
                                     Source::kMetaProtoProxy};
  const std::size_t kind = TakeChoice(input, kKinds.size());
  // The proxy kinds stand at the odd places of the table, so the source is told it is behind a
  // proxy exactly when such a kind was picked. Keep the pairs in this order.
  Source source(kind % 2 == 1);
  // The input is tried as session data first. The fixed lines after it then supply a model and
  // serial, whatever the input held.
  source.ExtractSessionData(input);
  source.ExtractSessionData(
      "a=X-com-parrot-model:Anafi\r\na=X-com-parrot-model-id:0914\r\na=X-com-parrot-serial:PI04\r\n");
  // The length is passed in units of four bytes: 84 bytes become 21, and up to three bytes at the
  // end are left uncounted.
  source.HandleTelemetry(kKinds[kind], static_cast<int>(input.size() / 4), input.data());
  Dispatcher::Pump();
}

Seeds ParrotSeeds() {
  // The first bytes pick kinds 0, 2 and 1 of the table in ParrotStream.
  return {std::string(1, '\0').append(84, '\1'), "\2\x0A\x02\x08\x01"s,
          "\1s=a=X-com-parrot-model:Anafi\r\na=X-com-parrot-model-id:0914\r\na=X-com-parrot-serial:PI04\r\n"};
}

// With key, length and checksum around the items.
std::string KlvPacket(string_view items) {
  // The four extra bytes are the checksum item: its tag, its length and the two bytes of the sum.
  const std::size_t size = items.size() + 4;
  // The last byte, 0x82, is a BER length prefix saying that the length follows in two bytes, high
  // byte first.
  std::string packet = "\x06\x0E\x2B\x34\x02\x0B\x01\x01\x0E\x01\x03\x01\x01\x00\x00\x00\x82"s;
  packet += {static_cast<char>(size >> 8U), static_cast<char>(size)};
  packet.append(items).append("\x01\x02");
  unsigned sum = 0;
  // Bytes at even offsets are added to the high half and the others to the low half: 06 0E adds
  // 0x060E. The checksum's own tag and length are already in the packet and count; the sum itself
  // does not. Carries beyond 16 bits fall away in the casts below.
  for (std::size_t i = 0; i < packet.size(); ++i)
    sum += static_cast<unsigned char>(packet[i]) << (i % 2 == 0 ? 8U : 0U);
  return packet + static_cast<char>(sum >> 8U) + static_cast<char>(sum);
}

void Klv(string_view input) {
  // Random bytes hardly ever carry a right checksum, so the input is read once as a whole packet
  // and once as the items inside a well-formed one.
  Video::TranscodeMisb0601(AsBytes(input));
  Video::TranscodeMisb0601(AsBytes(KlvPacket(input)));
}

Seeds KlvSeeds() {
  const std::string items = "\x05\x02\x40\x00\x0D\x04\x55\x55\x55\x55\x71\x03\x05\xF5\x00\x7B\x01\x09"s;
  return {items, KlvPacket(items)};
}

void PartnerJson(string_view input) {
  // The envelopes are dropped: this target covers the conversion, and the envelopes target covers
  // what happens to them afterwards.
  MayRefuse([&] { Links::KestrafeedConversions().Convert(input, [](DataEnvelope&&) {}); });
}

Seeds PartnerSeeds() {
  return {
      R"({"id":"m1","moduleId":"a","timestamp":1700000000123,"data":[{"type":"d-mlc","location":{"lat":60.5,"lon":24,"altM":"35"}}]})",
      R"({"Id":"m2","ModuleId":"c","Data":[{"Type":"d-od","Id":7,"Classification":"car","Probability":0.5,"Location":{"Lat":60,"Heading":90}}]})"};
}

void TrafficAnswer(string_view input) {
  MayRefuse([&] { Traffic::ParseTraffic(input); });
}

// A list with one aircraft, an empty list, and an object where a list is expected, as an error
// answer would have it.
Seeds TrafficSeeds() {
  return {R"([{"id":"a1","last_update":1700000000,"altitude":900,"course":270,"ground_speed":60,"latitude":45.1,)"
          R"("longitude":0.2,"status":"AIRBORNE","beacon_type":"ADSB","call_sign":"X","vertical_rate":null}])",
          "[]", R"({"message":"Invalid API key"})"};
}

Consumer StartDiscovery() {
  constexpr std::uint16_t kBeaconPort = 50020;
  const auto service = make_shared<Links::UdpBroadcastPeerDiscoveryService>("127.0.0.1", kBeaconPort, kBeaconPort + 1);
  service->Start();
  return [service, socket = make_shared<UdpSocket>(0)](string_view input) {
    // To the port given last to the service, one above the beacon port.
    SendDatagram(*socket, kBeaconPort + 1, input);
    Deliver();
  };
}

Seeds DiscoverySeeds() { return {"ack:connect:peer-id:relay:mavic3", "disconnect:peer-id:relay"}; }

// Once as an outsider's datagram, once as a member's frame.
Consumer StartPeerFrames() {
  constexpr std::size_t kFrameKinds = 8;
  const auto source = make_shared<Links::P2PTelemetrySource>("group", "error");
  source->Start();
  return [source, peer = make_shared<P2pPeer>(P2pPeer::ConfigOf("group")),
          socket = make_shared<UdpSocket>(0)](string_view input) {
    // The outsider's datagram is the whole input, the kind byte included. That byte is taken off
    // only afterwards, for the member's frame.
    SendDatagram(*socket, P2p::Node::kHelloPort, input);
    const auto kind = static_cast<int>(TakeChoice(input, kFrameKinds));
    peer->Publish(kind, input);
    Deliver();
  };
}

Seeds PeerSeeds() {
  EnvelopeBuilder drone;
  // The leading byte is the kind under which the peer publishes the rest.
  return {'\1' + drone.Meta("").entity_meta().SerializeAsString(),
          '\2' + drone.Values("entity_type: UAV location { latitude: 60 }").entity_values().SerializeAsString()};
}

void GeoJson(string_view input) {
  // Two separate attempts, so that a refusal as airspaces does not keep the input from being read
  // as announcements.
  MayRefuse([&] { Maps::ParseFeatures<Maps::Airspace>(input); });
  MayRefuse([&] { Maps::ParseFeatures<Maps::Announcement>(input); });
}

Seeds GeoJsonSeeds() {
  return {Engine::ReadAsset("demo_area/airspaces.geojson"), Engine::ReadAsset("demo_area/announcements.geojson")};
}

void VectorTile(string_view input) {
  constexpr float kTileMetres = 300;
  MayRefuse([&] { MapKit::BuildBuildings(MapKit::DecodeVectorTile(input, "building"), {}, {}, kTileMetres, {}); });
}

Seeds VectorTileSeeds() { return {Engine::ReadAsset("demo_area/buildings/16/37346/18946.mvt")}; }

// The tiles that stand for the root subtrees of a quadtree and an octree.
const std::array<MapKit::TileNodePtr, 2>& ImplicitRoots() {
  // Built on the first call and then reused, which spares each input the parsing of two tilesets.
  static const auto roots = [] {
    std::array<MapKit::TileNodePtr, 2> tiles;
    // Only the lone pair of braces takes the scheme. The doubled ones come out of the formatting
    // single, so the address templates keep their level, x, y and z placeholders.
    for (const auto& [tile, scheme] : {std::pair{&tiles[0], "QUADTREE"}, {&tiles[1], "OCTREE"}}) {
      *tile = MapKit::ParseTileset(
          fmt::format(
              R"({{"root":{{"boundingVolume":{{"region":[0.4,1,0.5,1.1,0,90]}},"geometricError":50,)"
              R"("content":{{"uri":"{{level}}/{{x}}/{{y}}/{{z}}.glb"}},"implicitTiling":{{"subdivisionScheme":)"
              R"("{}","subtreeLevels":3,"availableLevels":5,"subtrees":{{"uri":"{{level}}/{{x}}/{{y}}.json"}}}}}}}})",
              scheme),
          "https://tiles.test/a/tileset.json?key=1");
    }
    return tiles;
  }();
  return roots;
}

void Tileset(string_view input) {
  MayRefuse([&] { MapKit::ParseTileset(input, "https://tiles.test/a/tileset.json?key=1"); });
  MayRefuse([&] { MapKit::DecodeTileModel(input, {}); });
  // The scheme decides how many availability bits a subtree needs, so the same bytes are expanded
  // against both roots.
  for (const MapKit::TileNodePtr& root : ImplicitRoots()) {
    MayRefuse([&] {
      // A root without a content address makes at throw, which counts as a refusal like any other.
      const MapKit::SubtreeFile file = MapKit::ReadSubtree(input, root->contentUrls.at(0));
      const auto buffer = make_shared<const std::string>(input);  // for each buffer in another file
      MapKit::ExpandSubtree(file, std::vector<MapKit::Bytes>(file.ExternalUrls().size(), buffer), *root);
    });
  }
}

Seeds TilesetSeeds() {
  return {
      R"({"asset":{"version":"1.1"},"geometricError":9,"root":{"boundingVolume":{"region":[0.4,1,0.5,1.1,0,90]},)"
      R"("geometricError":5,"refine":"ADD","transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],"children":[{"boundingVolume":)"
      R"({"box":[0,0,0,1,0,0,0,1,0,0,0,1]},"geometricError":0,"content":{"uri":"../b.glb"}},)"
      R"({"boundingVolume":{"sphere":[0,0,0,1]},"geometricError":0,"contents":[{"uri":"c.json"}]}]}})",
      Engine::ReadAsset("TilesetAlderwick/2/1/0.glb"),
      // Subtrees: one binary, with its buffer in the chunk, and one JSON, with its buffer in another file.
      [] {
        std::string json =
            R"({"buffers":[{"byteLength":16}],"bufferViews":[{"buffer":0,"byteLength":3},)"
            R"({"buffer":0,"byteOffset":8,"byteLength":8}],"tileAvailability":{"bitstream":0},)"
            R"("contentAvailability":[{"bitstream":0},{"constant":1}],"childSubtreeAvailability":{"bitstream":1}})";
        // Pads the JSON with spaces to a multiple of 8, so that the binary chunk starts aligned:
        // 250 bytes would become 256.
        json.resize((json.size() + 7) / 8 * 8, ' ');
        // 16 bytes, as the JSON declares. In a quadtree of three levels, 1 + 4 + 16 = 21 tiles
        // need the 3 bytes of the first view, and 64 child subtrees need the 8 bytes that start at
        // offset 8.
        const std::string binary = "\x1F\x01\x10\0\0\0\0\0\x01\0\0\0\0\0\0\x80"s;
        // Gives an integer's bytes as they lie in memory. With the four letters, the version and
        // two 64-bit lengths, the header comes to 24 bytes.
        const auto word = [](auto value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); };
        return "subt" + word(std::uint32_t{1}) + word(std::uint64_t{json.size()}) + word(std::uint64_t{binary.size()}) +
               json + binary;
      }(),
      R"({"buffers":[{"uri":"../b.bin","byteLength":12}],"bufferViews":[{"buffer":0,"byteOffset":2,"byteLength":9}],)"
      R"("tileAvailability":{"constant":1},"contentAvailability":[{"bitstream":0}],)"
      R"("childSubtreeAvailability":{"bitstream":0}})"};
}

void RichText(string_view input) {
  std::vector<Engine::StyledCharacter> characters;
  Engine::ParseRichText(input, characters);
  Engine::StripTags(input);
  // Outside text must not be able to restyle or hide what follows it.
  Engine::ParseRichText(Engine::EscapeTags(input) + "!", characters);
  const Engine::StyledCharacter& last = characters.back();
  if (last.character != '!' || last.color || last.alpha != 1 || last.scale != 1 || last.bold) {
    // Thrown outside MayRefuse on purpose of the check: it leaves the consumer and so counts as a
    // failure.
    throw std::logic_error("A tag got past EscapeTags");
  }
}

Seeds RichTextSeeds() {
  return {
      "<color=#FF000080><size=80%>A</size></color><alpha=#49><b>\xC3\xA4</b><line-height=75%><sprite=2 tint><br><lt>"};
}

void SettingsFile(string_view input) {
  MayRefuse([&] { UserDataFile::Parse(input); });
}

Seeds SettingsSeeds() {
  // Holds oddities that a parser must cope with: a null among the settings and a number written as
  // the text NaN.
  return {
      R"({"IsEulaAccepted":true,"DemoSettings":[{"IdLo":1,"Latitude":60,"MissionPoints":[{"AltitudeAgl":5}]},null],)"
      R"("BeltGuiPanelRadius":"NaN","LogSetting":{"MinimumLogLevel":"Debug"},"VideoDisplaySizeSettings":{"1":2},)"
      R"("KestrafeedSetting":{"MqttServerHost":"a","MqttServerPort":1}})"};
}

Consumer StartTokenFile() {
  const auto folder = make_shared<TemporaryFolder>();
  // Holds on to the temporary folder, so that it lasts as long as the crypto that was created on
  // it.
  return [folder, crypto = Backend::CreateCrypto(folder->Path())](string_view input) {
    MayRefuse([&] { crypto->Decrypt(input); });
    // Reads the input itself, not the decrypted text: random bytes would rarely get through
    // decryption to reach this parser.
    MayRefuse([&] { Backend::ToStoredForm(Backend::FromStoredForm(input)); });
  };
}

Seeds TokenSeeds() {
  const std::string stored = Backend::ToStoredForm({{}, "access", "refresh", Backend::ExpiryAfter(1h)});
  const TemporaryFolder folder;
  return {stored, Backend::CreateCrypto(folder.Path())->Encrypt(stored)};
}

// The table holds plain function pointers, which a capturing lambda cannot become. Passing the
// consumer as a template argument makes a separate starter function for each one.
template <void (*Consume)(string_view)>
Consumer Stateless() {
  return Consume;
}

// The names choose the target on the command line's environment, name the corpus folders and
// become test names, so they must be unique and made of letters, digits and underscores. The size
// must match the rows: a spare row would hold null pointers.
constexpr std::array<FuzzTarget, 15> kTargets{{
    {"envelopes", Stateless<Envelopes>, EnvelopeSeeds},
    {"mavlink", Stateless<MavlinkMessages>, MavlinkSeeds},
    {"tak", StartTak, TakSeeds},
    {"parrot", Stateless<ParrotStream>, ParrotSeeds},
    {"klv", Stateless<Klv>, KlvSeeds},
    {"partner_json", Stateless<PartnerJson>, PartnerSeeds},
    {"traffic_answer", Stateless<TrafficAnswer>, TrafficSeeds},
    {"discovery", StartDiscovery, DiscoverySeeds},
    {"peer_frames", StartPeerFrames, PeerSeeds},
    {"geojson", Stateless<GeoJson>, GeoJsonSeeds},
    {"vector_tile", Stateless<VectorTile>, VectorTileSeeds},
    {"tileset", Stateless<Tileset>, TilesetSeeds},
    {"rich_text", Stateless<RichText>, RichTextSeeds},
    {"settings_file", Stateless<SettingsFile>, SettingsSeeds},
    {"token_file", StartTokenFile, TokenSeeds},
}};

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const FuzzTarget> FuzzTargets() { return kTargets; }

}  // namespace Corvendale::Testing
