/*
 * Follows envelopes from a datagram to the hub's subscribers. A UDP source parses what arrives on
 * its port and raises it on the thread that pumps the dispatcher, and the hub relays what its
 * sources raise. The tests check that a bad datagram, a failing subscriber or a flood does not
 * stop the rest, and that traffic and losses are summed up in the log by the minute. The UDP tests
 * share one port, so a source has to free it when it ends.
 */
#include <gmock/gmock.h>

#include "core/async/dispatcher.h"
#include "core/tools/builder_pool.h"
#include "telemetry/listeners/telemetry_listener.h"
#include "telemetry/sources/udp_source.h"
#include "telemetry/telemetry_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/waiting.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Telemetry {
namespace {

using testing::ElementsAre;
using Testing::EnvelopeSender;
using Testing::PumpUntil;

constexpr std::uint16_t kPort = EnvelopeSender::kTelemetryPort;

// Does nothing on Dispose but count, so OnData can still be sent afterwards to see whether the hub
// relays it.
struct CountingSource : ITelemetrySource {
  void Dispose() override { ++disposals; }
  int disposals = 0;
};

TEST(TelemetryService, RelaysEachSourceOnceUntilItIsRemovedAndDisposesItOnce) {
  const auto source = std::make_shared<CountingSource>();
  TelemetryService hub({source});
  int relayed = 0;
  const auto counting = hub.OnData.Subscribe([&](const DataEnvelope&) { ++relayed; });
  // The hub already has this source from its constructor, so adding it again must not double the
  // relay.
  hub.AddSource(source);
  source->OnData.Send({});
  EXPECT_EQ(relayed, 1);
  hub.RemoveSource(*source);
  source->OnData.Send({});
  EXPECT_EQ(relayed, 1);

  hub.AddSource(source);
  hub.Dispose();
  hub.Dispose();
  // Disposing the hub disposes its source but leaves the relay in place: this envelope takes the
  // count from 1 to 2.
  source->OnData.Send({});
  EXPECT_EQ(relayed, 2);
  EXPECT_EQ(source->disposals, 1);
  EXPECT_TRUE(hub.IsDisposed());
}

TEST(TelemetryService, ASubscriberThatFailsKeepsNoOtherFromTheEnvelope) {
  Testing::LogCapture log;
  const auto source = std::make_shared<CountingSource>();
  TelemetryService hub({source});
  // Its converters refuse entity values without a timestamp.
  const TelemetryListener2 perEntity(hub);
  // Subscribed after perEntity, which throws on this envelope; an exception that ended the round
  // would leave the list empty.
  std::vector<DataEnvelope::DataCase> later;
  const auto counting =
      hub.OnData.Subscribe([&](const DataEnvelope& envelope) { later.push_back(envelope.data_case()); });

  source->OnData.Send(Testing::Envelope("entity_values { id { lo: 1 } entity_type: UAV is_armed: true }"));
  EXPECT_THAT(later, ElementsAre(DataEnvelope::kEntityValues));
  EXPECT_TRUE(log.Contains("[E] [TelemetryService] Telemetry callback failed!")) << log.Text();
}

// Enqueues as a receiving thread would.
struct QueueingSource : QueuedTelemetrySource {
  QueueingSource() : QueuedTelemetrySource(Logger("QueueingSource"), "consumer error") {}
  using QueuedTelemetrySource::Enqueue;
};

TEST(QueuedTelemetrySource, KeepsNoMoreThanSixteenMegabytesWaitingForTheMainThreadAndSaysWhatItDropped) {
  SteppedClock clock;
  Testing::LogCapture log;
  QueueingSource source;
  int raised = 0;
  const auto counting = source.OnData.Subscribe([&](const DataEnvelope&) { ++raised; });
  DataEnvelope large = Testing::EnvelopeBuilder().Points({}, std::vector(2000, LocationAlt{{60, 25}, 40}), 0, 2);
  const std::size_t bytes = large.ByteSizeLong();
  // Only envelopes of this size make 1000 of them, over 40,000,000 bytes, overrun the 16,777,216
  // that may wait.
  ASSERT_GT(bytes, 40'000U);
  // The other thread is joined before the pump, so nothing leaves the queue while it fills.
  std::jthread([&] {
    for (int i = 0; i < 1000; ++i) source.Enqueue(DataEnvelope(large));
  }).join();
  Dispatcher::Pump();
  // Only whole envelopes fit: at 50,000 bytes each, 335 would be kept and 665 dropped.
  const int fit = static_cast<int>((16U << 20U) / bytes);
  EXPECT_EQ(raised, fit);
  Testing::PumpFor(clock, 60s, 1s);
  EXPECT_EQ(log.Count("[W] [QueueingSource] Dropped"), 1) << log.Text();
  EXPECT_TRUE(log.Contains(fmt::format("[W] [QueueingSource] Dropped {} envelopes in a minute", 1000 - fit)));

  // Once the main thread has taken them, as many fit again.
  std::jthread([&] {
    for (int i = 0; i < 1000; ++i) source.Enqueue(DataEnvelope(large));
  }).join();
  Dispatcher::Pump();
  EXPECT_EQ(raised, 2 * fit);
  // Drops that no minute's report has covered yet are logged on disposal.
  source.Dispose();
  EXPECT_EQ(log.Count("[W] [QueueingSource] Dropped"), 2);
}

TEST(SourceStatistics, SplitsDatagramsAtTenMillisecondsAndKeepsPayloadLinesOverAReset) {
  Testing::LogCapture log;
  TelemetrySourceUdpStatistics statistics;
  const UtcTime start(std::chrono::years(50));
  // The gaps are 5, 10 and 10.0001 ms. Exactly 10 still counts as "< 10ms", and the first
  // datagram, which has no gap, goes to the other group. A group's first event adds no gap to its
  // figures, so the 5 never shows. The time of a group runs from that first event, here from 5 to
  // 2005 ms.
  for (const Duration time : {0ns, 5'000'000ns, 15'000'000ns, 25'000'100ns}) statistics.UpdateDatagram(start + time);
  statistics.Update(start, Testing::Envelope("entity_values {}"));
  statistics.Update(start, DataEnvelope());
  statistics.Update(start + 1005us, DataEnvelope());
  statistics.LogStatistics(start + 2005ms, Logger("Source"));
  statistics.Reset();
  statistics.LogStatistics(start + 3s, Logger("Source"));

  EXPECT_THAT(
      log.Lines(),
      ElementsAre(
          "[I] [Source] Udp packets < 10ms: 2 events in 2.000s, avg. every 10.0000ms, max 10.0000ms, min 10.0000ms. "
          "Udp packets > 10ms: 2 events in 2.005s, avg. every 10.0001ms, max 10.0001ms, min 10.0001ms",
          "[I] [Source] EntityValues: 1 events in 2.005s",
          "[I] [Source] None: 2 events in 2.005s, avg. every 1.0050ms, max 1.0050ms, min 1.0050ms",
          "[I] [Source] Udp packets < 10ms: No events. Udp packets > 10ms: No events",
          "[I] [Source] EntityValues: No events", "[I] [Source] None: No events"));
}

TEST(SourceStatistics, BuildLinesInTheThreadsPooledBuilder) {
  // A new thread starts with a pool that no other test has filled, so the capacity found below can
  // only come from the lines built here.
  std::jthread([] {
    const Testing::LogCapture log;
    TelemetrySourceUdpStatistics statistics;
    statistics.Update(UtcTime(std::chrono::years(50)), DataEnvelope());
    statistics.LogStatistics(UtcTime(std::chrono::years(50)), Logger("Source"));
    std::string builder;
    StringBuilderLoaner::Loan(builder);
    EXPECT_GE(builder.capacity(),
              std::string_view("Udp packets < 10ms: No events. Udp packets > 10ms: No events").size());
  }).join();
}

TEST(TelemetrySourceUdp, LosesOnlyTheBadDatagramsAndReportsEveryMinute) {
  SteppedClock clock;
  Testing::LogCapture log;
  TelemetrySourceUdp source(kPort);
  std::vector<DataEnvelope::DataCase> raised;
  const auto subscription =
      source.OnData.Subscribe([&, main = std::this_thread::get_id()](const DataEnvelope& envelope) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        if (envelope.has_gimbal()) throw std::runtime_error("broken");
        raised.push_back(envelope.data_case());
      });

  EnvelopeSender sender;
  Testing::EnvelopeBuilder drone;
  // Of these four, the first fails to parse, the empty one is a valid envelope without data, the
  // gimbal makes the subscriber throw, and the last arrives in spite of its text. So two are
  // recorded.
  sender.SendBytes("\xFF\xFF garbage");
  sender.SendBytes("");
  sender.Send(drone.Gimbal(""));
  sender.SendBytes("\x2A\x04\xE2\x03\x01\xFF");  // a status text that is not UTF-8
  ASSERT_TRUE(PumpUntil([&] { return raised.size() == 2; }));
  EXPECT_THAT(raised, ElementsAre(DataEnvelope::DATA_NOT_SET, DataEnvelope::kVehicleTelemetry));
  EXPECT_EQ(log.Count("[E] [TelemetrySourceUdp] Failed to parse incoming data: Malformed DataEnvelope of 10 bytes: "
                      "field 67583 at byte 0 has the wire type 7, which does not exist"),
            1)
      << log.Text();
  EXPECT_EQ(log.Count("[E] [TelemetrySourceUdp] Udp source data consumer error: broken"), 1);

  Testing::PumpFor(clock, 60s, 1s);
  // All four datagrams count, even the unreadable one: three here, and the first in the group over
  // 10 ms.
  EXPECT_TRUE(log.Contains("Udp packets < 10ms: 3 events in 60.000s")) << log.Text();
  EXPECT_TRUE(log.Contains("VehicleTelemetry: 1 events in 60.000s"));
  // An envelope whose subscriber threw does not enter the statistics.
  EXPECT_FALSE(log.Contains("Gimbal:"));
  Testing::PumpFor(clock, 60s, 1s);
  EXPECT_TRUE(log.Contains("VehicleTelemetry: No events"));
}

TEST(TelemetrySourceUdp, StaysSilentWithoutItsPort) {
  SteppedClock clock;
  const UdpSocket squatter(kPort);
  Testing::LogCapture log;
  TelemetrySourceUdp source(kPort);
  // Runs past the minute at which a source with a socket would report.
  Testing::PumpFor(clock, 61s, 1s);
  EXPECT_TRUE(log.Contains("Caught SocketException while trying to create UdpClient: "));
  EXPECT_TRUE(log.Contains("Could not run ReadAndParseUdp because UdpClient is null"));
  EXPECT_FALSE(log.Contains("Udp packets"));
}

TEST(TelemetrySourceUdp, RaisesNothingOnceDisposedUnderAFloodAndFreesItsPort) {
  Testing::LogCapture log;
  TelemetrySourceUdp source(kPort);
  const std::jthread flood([](const std::stop_token& stop) {
    EnvelopeSender sender;
    while (!stop.stop_requested()) sender.SendBytes("");
  });
  int raised = 0;
  const auto subscription = source.OnData.Subscribe([&](const DataEnvelope&) {
    // Disposes from within the callback while the flood goes on; a single envelope more would make
    // the count 501.
    if (++raised == 500) source.Dispose();
  });
  ASSERT_TRUE(PumpUntil([&] { return raised >= 500; }));
  source.Dispose();
  Dispatcher::Pump();
  EXPECT_EQ(raised, 500);
  EXPECT_EQ(log.Count("[E]"), 0) << log.Text();
  EXPECT_NO_THROW(UdpSocket{kPort});
}

}  // namespace
}  // namespace Corvendale::Telemetry
