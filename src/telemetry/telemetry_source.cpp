/*
 * Carries envelopes from a receiving thread to the main thread. Enqueue posts to a bounded
 * mailbox, whose handler calls Raise to send the envelope and count it. Hold and RaiseWithHeld add
 * a second store, on the main thread, for envelopes that wait for a later one.
 */
#include "telemetry/telemetry_source.h"

#include "core/async/mailbox.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Telemetry {
namespace {

constexpr Duration kStatisticsPeriod = 60s;
// Of envelopes in their wire form, waiting for the main thread. Beyond it, new ones are dropped.
constexpr std::size_t kMostQueuedBytes = 16 << 20;

}  // namespace

QueuedTelemetrySource::QueuedTelemetrySource(Logger log, std::string consumerError)
    : log(std::move(log)),
      consumerError(std::move(consumerError)),
      queue(std::make_unique<Mailbox<DataEnvelope>>(
          [this](const DataEnvelope& envelope) { Raise(envelope); }, Mailbox<DataEnvelope>::kDefaultCapacity,
          [](const DataEnvelope& envelope) { return envelope.ByteSizeLong(); }, kMostQueuedBytes)) {
  // The parameter `log` has been moved from by now, so this has to be the member.
  queue->ReportRefusalsTo(this->log, "envelopes");
}

// Defined here because the header only declares Mailbox, and unique_ptr needs the whole type to
// destroy it.
QueuedTelemetrySource::~QueuedTelemetrySource() = default;

void QueuedTelemetrySource::Dispose() {
  queue->Close();
  held.clear();
  printing.Cancel();
}

void QueuedTelemetrySource::Enqueue(DataEnvelope&& envelope) { queue->Post(std::move(envelope)); }

void QueuedTelemetrySource::CountDatagram() { statistics.UpdateDatagram(Clock::UtcNow()); }

void QueuedTelemetrySource::StartStatistics() {
  statistics.Reset();
  printing.Restart(PrintStats());
}

void QueuedTelemetrySource::Raise(const DataEnvelope& envelope) {
  try {
    OnData.Send(envelope);
    // Reached only if the send did not throw, so an envelope that failed in a subscriber is not in
    // the figures.
    statistics.Update(Clock::UtcNow(), envelope);
  } catch (...) {
    log.Write(LogLevel::Error, consumerError, std::current_exception());
  }
}

void QueuedTelemetrySource::Hold(DataEnvelope&& envelope) { held.push_back(std::move(envelope)); }

void QueuedTelemetrySource::RaiseWithHeld(const DataEnvelope& envelope) {
  // The list is emptied before the first raise, so an envelope that a subscriber holds meanwhile
  // waits for the next call and does not disturb this loop.
  for (const DataEnvelope& waiting : std::exchange(held, {})) Raise(waiting);
  Raise(envelope);
}

Task<> QueuedTelemetrySource::PrintStats() {
  for (;;) {
    co_await Delay(kStatisticsPeriod);
    statistics.LogStatistics(Clock::UtcNow(), log);
    statistics.Reset();
  }
}

}  // namespace Corvendale::Telemetry
