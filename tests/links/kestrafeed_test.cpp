/*
 * Tests the Kestrafeed link in two layers. The converter is fed JSON directly, and its envelopes
 * are collected to show what is announced, remembered or rejected. The whole source is then run
 * inside a telemetry hub against a local MQTT broker with certificates made for the test, which
 * covers reconnection, the choice of address and the refusals. What the source does on its own is
 * seen through the recorded envelopes and the captured log.
 */
#include <algorithm>

#include <fmt/format.h>

#include "links/mqtt/kestrafeed_source.h"
#include "telemetry/telemetry_service.h"
#include "tests/links/envelopes.h"
#include "tests/links/support/mqtt_broker.h"
#include "tests/support/private_network.h"

namespace Corvendale::Links {
namespace {

using Testing::CertificateAuthority;
using Testing::HostNames;
using Testing::MqttBroker;

constexpr const char* kDroneTopic = "fieldtrial/modules/ad-drone-1/data";
// Two addresses, of which only the second has a broker, as "localhost" often has.
constexpr const char* kDualStackName = "broker.test";
constexpr const char* kDualStackHosts = "::1 broker.test\n127.0.0.1 broker.test\n";

// The odd spelling is deliberate: key names come in mixed case, the longitude is a whole number
// and the altitude is a string, and all of them must be read.
constexpr const char* kDroneMessage =
    R"({"id":"m1","moduleId":"ad-1","timestamp":1700000000123,"data":[{"type":"d-mlc","location":{"lat":60.5,"LON":24,"altM":"35"}}]})";
// The first entry has nothing but a type and yields nothing. The second has a number for its id,
// and a latitude without a longitude.
constexpr const char* kDetectionMessage =
    R"({"Id":"m2","ModuleId":"cam","Timestamp":null,"Data":[{"Type":"D-OD"},
        {"Type":"d-od","Id":7,"Classification":"car","Probability":0.5,"Location":{"Lat":60,"Heading":90}}]})";

// The converter with all that it has yielded.
class KestrafeedMessages : public testing::Test {
 protected:
  void Convert(std::string_view json) {
    conversions.Convert(json, [this](DataEnvelope&& envelope) { yielded.push_back(std::move(envelope)); });
  }

  KestrafeedConversions conversions;
  std::vector<DataEnvelope> yielded;
};

TEST_F(KestrafeedMessages, AnnounceEachModuleOnce) {
  const SteppedClock clock;
  for (const char* json : {kDroneMessage, kDetectionMessage, kDroneMessage, kDetectionMessage}) Convert(json);

  // The first drone message gives a vehicle and its telemetry, the first detection a sensor and a
  // measurement. The repeats give one envelope each, without the announcement: 2 + 2 + 1 + 1 = 6.
  ASSERT_EQ(yielded.size(), 6);
  // The id is a hash of the kind and the module's name, so the same module gets the same id in
  // every run.
  EXPECT_EQ(IdOf(yielded[0].vehicle()), Md5Tool::UuidFrom("KestrafeedId.Dronead-1"));
  EXPECT_EQ(yielded[1].vehicle_telemetry().timestamp(), 1700000000123);
  EXPECT_EQ(yielded[1].vehicle_telemetry().longitude(), 24);
  EXPECT_EQ(yielded[1].vehicle_telemetry().altitude_agl(), 35);
  EXPECT_EQ(IdOf(yielded[2].sensor()), Md5Tool::UuidFrom("KestrafeedId.Sensorcam"));
  // The serial code comes from the id of the message, not from that of the module.
  EXPECT_EQ(yielded[2].sensor().serial_code(), "m2");
  // The message has a null timestamp, so the current time takes its place. The stepped clock
  // stands still, which makes the two equal.
  EXPECT_EQ(yielded[3].sensor_measurement().timestamp(), Clock::UnixMilliseconds());
  const auto& recognition = yielded[3].sensor_measurement().recognition();
  EXPECT_EQ(recognition.id(), "7");
  EXPECT_EQ(recognition.recognized_as(), "car");
  EXPECT_EQ(recognition.heading_deg(), 90);
  // Half a position is dropped altogether, while the heading beside it is kept.
  EXPECT_FALSE(recognition.has_latitude());
}

// A feed that names a new module in every message must not have the converter keep them all.
TEST_F(KestrafeedMessages, RememberOnlyTheModulesHeardOfLast) {
  const auto announcements = [this] {
    return std::ranges::count_if(yielded, [](const DataEnvelope& envelope) { return envelope.has_vehicle(); });
  };
  const auto drone = [](std::size_t module) {
    // Doubled braces are how fmt writes a single one.
    return fmt::format(R"({{"Id":"m","ModuleId":"ad-{}","Data":[{{"Type":"d-mlc"}}]}})", module);
  };
  Convert(drone(0));
  for (std::size_t module = 1; module < KestrafeedConversions::kMostModulesKept; ++module) Convert(drone(module));
  // Hearing from module 0 again makes it the latest, which leaves module 1 as the one heard of
  // longest ago. Were three kept, the order 0, 1, 2, 0 would give three announcements; module 3
  // would then push out 1, and 1 would be announced anew, which makes five.
  Convert(drone(0));
  EXPECT_EQ(announcements(), KestrafeedConversions::kMostModulesKept) << "the first module is still among them";

  Convert(drone(KestrafeedConversions::kMostModulesKept));
  Convert(drone(1));
  EXPECT_EQ(announcements(), KestrafeedConversions::kMostModulesKept + 2) << "the second one was pushed out";
}

TEST_F(KestrafeedMessages, ThatAreIncompleteYieldNothing) {
  LogCapture log;
  // These are logged and skipped, whereas the malformed ones further down throw.
  for (const char* json : {"null", R"({"Data":[{}]})", R"({"Id":"a","Data":[]})"}) Convert(json);
  EXPECT_TRUE(log.Contains("Data message has null 'id'"));
  EXPECT_TRUE(log.Contains("Data message has no payload"));
  for (const char* json : {"{", "[1]", R"({"Id":"a","Data":[3]})", R"({"Id":"a","Data":[{"Type":"d-mlc"}]})",
                           R"({"Id":"a","ModuleId":"m","Timestamp":-1,"Data":[{"Type":"d-mlc"}]})"}) {
    EXPECT_ANY_THROW(Convert(json)) << json;
  }
  // A message that throws must not have yielded anything first, so the module named in the last
  // one is not announced either.
  EXPECT_TRUE(yielded.empty());
}

TEST(KestrafeedLink, FeedsTheHubAndReturnsAfterTheBrokerRestarts) {
  LogCapture log;
  CertificateAuthority authority;
  authority.Trust();
  const auto certificate = authority.Issue();
  // Held in an optional so that the test can take the broker down and start another with the same
  // certificate.
  std::optional<MqttBroker> broker(std::in_place, certificate);
  Telemetry::TelemetryService hub({std::make_shared<TelemetrySourceKestrafeed>(
      MqttBroker::kHost, MqttBroker::kPort, MqttBroker::kUser, MqttBroker::kPassword)});
  const Envelopes envelopes(hub);

  // The bad message goes first, so that the telemetry after it shows the link outlives a parse
  // failure.
  broker->Publish("fieldtrial/modules/didozov-controller-1-test/data", "not JSON");
  broker->Publish(kDroneTopic, kDroneMessage);
  ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, 1)) << log.Text();
  EXPECT_TRUE(log.Contains("Failed to parse incoming data"));

  broker.reset();
  // Waiting for a failed attempt makes sure that the link has met the outage before the new broker
  // starts.
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("Connection failed, trying again: The broker cannot be reached"); }))
      << log.Text();
  broker.emplace(certificate);
  broker->Publish("fieldtrial/modules/didozov-controller-1-test/data", kDetectionMessage);
  ASSERT_TRUE(envelopes.Await(DataEnvelope::kSensorMeasurement, 1)) << log.Text();

  hub.Dispose();
  // The loss is logged once, however many attempts fail after it. The count is taken after
  // disposal, when the link has finished.
  EXPECT_EQ(log.Count("Connection lost, reconnecting"), 1);
  EXPECT_FALSE(log.Contains(MqttBroker::kPassword));
}

// As a TCP client would, it goes on to the next address; the certificate, which bears only the name, is checked against
// the name.
TEST(KestrafeedLink, TriesEachAddressOfTheBrokersName) {
  const HostNames names(kDualStackHosts);
  LogCapture log;
  CertificateAuthority authority;
  authority.Trust();
  const MqttBroker broker(authority.Issue(std::string("DNS:") + kDualStackName));
  broker.Publish(kDroneTopic, kDroneMessage);
  Telemetry::TelemetryService hub({std::make_shared<TelemetrySourceKestrafeed>(
      kDualStackName, MqttBroker::kPort, MqttBroker::kUser, MqttBroker::kPassword)});
  const Envelopes envelopes(hub);

  ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, 1)) << log.Text();
  hub.Dispose();
  // Moving on to the second address belongs to the same attempt, so it must not show up as a
  // failure.
  EXPECT_FALSE(log.Contains("Connection failed")) << log.Text();
}

TEST(KestrafeedLink, RefusesAStrangersCertificateAndAnotherNameAndIsRefusedAWrongPassword) {
  const HostNames names(kDualStackHosts);
  CertificateAuthority authority;
  CertificateAuthority stranger;
  authority.Trust();
  // The reason is a piece of text that the log must hold. The first three cases fail in the TLS
  // handshake; the last has a good certificate and is turned down by the broker.
  const struct {
    Testing::ServerCertificate certificate;
    const char* host;
    const char* password;
    const char* reason;
  } cases[] = {
      {stranger.Issue(), MqttBroker::kHost, MqttBroker::kPassword, "TLS"},
      {authority.Issue("DNS:elsewhere.test"), MqttBroker::kHost, MqttBroker::kPassword, "TLS"},
      // The address that the name led to is not what the certificate is checked against.
      {authority.Issue("DNS:elsewhere.test,IP:127.0.0.1,IP:::1"), kDualStackName, MqttBroker::kPassword, "TLS"},
      {authority.Issue(), MqttBroker::kHost, "wrong", "not authorised"}};
  for (const auto& [certificate, host, password, reason] : cases) {
    // Each case has its own log and broker, so a line from one cannot satisfy the next. The source
    // is declared last and therefore goes first.
    LogCapture log;
    const MqttBroker broker(certificate);
    const TelemetrySourceKestrafeed source(host, MqttBroker::kPort, MqttBroker::kUser, password);
    // The wait takes any line that starts with Connection; the check after it asks for the failure
    // and its reason.
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("] Connection "); }));
    EXPECT_TRUE(log.Contains("Connection failed, trying again") && log.Contains(reason)) << log.Text();
  }
}

}  // namespace
}  // namespace Corvendale::Links
