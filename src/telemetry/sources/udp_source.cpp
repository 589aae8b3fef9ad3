/*
 * Turns the datagrams arriving on a UDP port into envelopes for the queue of the base class, which
 * raises them on the main thread. Parsing happens in the receive callback, so only finished
 * envelopes are queued.
 */
#include "telemetry/sources/udp_source.h"

#include <stdexcept>

#include "core/wire/messages.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Telemetry {
namespace {

const Logger kLog("TelemetrySourceUdp");

// Bridges the moments in which the receive thread is not scheduled.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

}  // namespace

TelemetrySourceUdp::TelemetrySourceUdp(std::uint16_t localPort)
    : QueuedTelemetrySource(kLog, "Udp source data consumer error") {
  kLog.Info("Start listening data on port: {}", localPort);
  socket = TryOpenUdpSocket(kLog, localPort, {.receiveBufferBytes = kReceiveBufferBytes});
  if (!socket) {
    kLog.Error("Could not run ReadAndParseUdp because UdpClient is null");
    return;
  }
  // Comes before receiving starts, as it resets the figures to which Receive adds.
  StartStatistics();
  socket->StartReceiving(kLog, [this](ByteView datagram, const Endpoint&) { Receive(datagram); });
}

void TelemetrySourceUdp::Dispose() {
  kLog.Debug("Disposing ...");
  // The socket goes first, so that the supply of datagrams ends before the queue is closed.
  socket.reset();
  QueuedTelemetrySource::Dispose();
}

void TelemetrySourceUdp::Receive(ByteView datagram) {
  // Counted before parsing, so malformed datagrams are in the figures too.
  CountDatagram();
  DataEnvelope envelope;
  if (ParseMessage(datagram, envelope)) {
    Enqueue(std::move(envelope));
  } else {
    const std::string fault = DescribeMalformed(AsText(datagram), *envelope.GetDescriptor());
    kLog.Error(std::make_exception_ptr(std::invalid_argument(fault)), "Failed to parse incoming data");
  }
}

}  // namespace Corvendale::Telemetry
