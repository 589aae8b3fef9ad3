#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/async/signal.h"
#include "core/async/task.h"
#include "core/logging/logger.h"
#include "core/wire/schemas.h"
#include "telemetry/source_statistics.h"

namespace Corvendale {
template <class T>
class Mailbox;
}

namespace Corvendale::Telemetry {

// Anything that raises telemetry envelopes.
class ITelemetrySource {
 public:
  ITelemetrySource() = default;
  virtual ~ITelemetrySource() = default;
  ITelemetrySource(const ITelemetrySource&) = delete;
  ITelemetrySource& operator=(const ITelemetrySource&) = delete;

  // Stops the source's threads and loops, if it has any. Must be harmless twice: hub and container both call it.
  virtual void Dispose() {}

  // Raised on the main thread. The envelope is valid during the call only.
  Signal<const DataEnvelope&> OnData;
};

// A source that receives on another thread and raises on the main thread. A derived class stops that thread in its
// Dispose and in its destructor.
class QueuedTelemetrySource : public ITelemetrySource {
 public:
  ~QueuedTelemetrySource() override;

  // Drops what is queued and ends the statistics; nothing is raised afterwards.
  void Dispose() override;

 protected:
  // `consumerError` is logged when a subscriber fails, which costs only that envelope.
  QueuedTelemetrySource(Logger log, std::string consumerError);

  // Any thread. The envelope is raised at the next Dispatcher::Pump, or dropped if the main thread is far behind:
  // when 65,536 envelopes or 16 MB of them are waiting. What is dropped is counted, and logged once a minute.
  void Enqueue(DataEnvelope&& envelope);
  // Main thread: raises the envelope at once.
  void Raise(const DataEnvelope& envelope);
  // Main thread: keeps the envelope back until the next RaiseWithHeld, so that it goes out only while the link speaks.
  void Hold(DataEnvelope&& envelope);
  // Main thread: raises what is held, oldest first, and then this envelope.
  void RaiseWithHeld(const DataEnvelope& envelope);
  // Any thread.
  void CountDatagram();
  // From now on, logs and resets the figures of the datagrams and raised envelopes every minute.
  void StartStatistics();

 private:
  Task<> PrintStats();

  Logger log;
  std::string consumerError;
  TelemetrySourceUdpStatistics statistics;
  std::unique_ptr<Mailbox<DataEnvelope>> queue;
  std::vector<DataEnvelope> held;
  TaskScope printing;
};

}  // namespace Corvendale::Telemetry
