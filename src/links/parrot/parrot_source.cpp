/*
 * Queues what the video pipeline and the playback deliver, decodes it and raises telemetry.
 * Descriptions, buffers and disconnections all pass through the mailbox `inputs`, whose handler
 * picks the matching Take, so `vehicle` and homePositionSet change only there. A buffer yields
 * telemetry only once a description has been taken, since the record carries the described drone's
 * id. Beside that, Announce repeats the description every three seconds until a disconnection or
 * CleanUp.
 */
#include "links/parrot/parrot_source.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/tools/files.h"
#include "core/tools/md5_tool.h"
#include "links/parrot/metadata.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Links {
namespace {

const Logger kLog("TelemetrySourceParrot");

constexpr Duration kAnnouncementPeriod = 3s;
// Each input holds its bytes in place, so this many buffers take 4096 * 1024 bytes, or 4 MiB, for
// the data alone.
constexpr std::size_t kMostQueuedInputs = 4096;

}  // namespace

TelemetrySourceParrot::TelemetrySourceParrot(bool proxied)
    : QueuedTelemetrySource(kLog, "Parrot telemetry consumer error"),
      proxied(proxied),
      inputs([this](const Input& input) { std::visit([this](const auto& item) { Take(item); }, input); },
             kMostQueuedInputs) {
  inputs.ReportRefusalsTo(kLog, "header extensions");
}

void TelemetrySourceParrot::HandleTelemetry(int id, int size, const void* data) {
  // Multiplied in 64 bits so that no word count overflows. 256 words make 1024 bytes and pass, 257
  // make 1028 and are dropped; a negative count would become a huge size_t further down.
  const std::int64_t length = std::int64_t{size} * std::int64_t{sizeof(std::uint32_t)};
  if (length < 0 || std::cmp_greater(length, kMaxBufferSize)) {
    kLog.Error("Parrot buffer too large: {} bytes", length);
    return;
  }
  Queue(id, {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length)});
}

bool TelemetrySourceParrot::ExtractSessionData(std::string_view sdpMessage) {
  auto description = ParseParrotSession(sdpMessage, proxied);
  if (!description) {
    kLog.Error("The session description lacks the drone's model, model id or serial number");
    return false;
  }
  inputs.Post(std::move(*description));
  return true;
}

void TelemetrySourceParrot::StartPlaybackVehicle() {
  inputs.Post(VehicleDescription{Md5Tool::UuidFrom("Playback.ParrotPlaybacker"), "PlaybackParrot", "Playbacker",
                                 std::string(kStandInSerialCode)});
}

void TelemetrySourceParrot::SendPlayBackBuffer(ByteView record) {
  if (record.size() > kMaxBufferSize)
    throw std::length_error(fmt::format("Parrot buffer too large: {} bytes", record.size()));
  Queue(kMetaV3Proxy, record);
}

void TelemetrySourceParrot::SendPlayBackBuffer(const std::filesystem::path& file) {
  const auto record = ReadFileIfExists(file);
  if (!record) throw std::runtime_error("Could not find " + file.string());
  SendPlayBackBuffer(AsBytes(*record));
}

void TelemetrySourceParrot::VehicleDisconnected() { inputs.Post(Disconnection{}); }

// The announcements and the mailbox's handlers send through the base class, so it is disposed of
// last.
void TelemetrySourceParrot::CleanUp() {
  announcing.Cancel();
  inputs.Close();
  QueuedTelemetrySource::Dispose();
}

// Callers must have checked the length, since the copy has no bound of its own. The time is taken
// here, so that waiting in the queue does not shift it.
void TelemetrySourceParrot::Queue(int id, ByteView bytes) {
  ParrotBuffer buffer{id, Clock::UnixMilliseconds(), bytes.size()};
  std::ranges::copy(bytes, buffer.data.begin());
  inputs.Post(buffer);
}

void TelemetrySourceParrot::Take(const VehicleDescription& description) {
  vehicle = description;
  // A running loop reads `vehicle` anew in each round, so a second description needs no restart.
  if (!announcing.IsRunning()) announcing.Start(Announce());
}

void TelemetrySourceParrot::Take(const ParrotBuffer& buffer) {
  DataEnvelope envelope;
  if (!Decode(buffer, envelope)) return;
  auto& telemetry = Stamp(envelope.mutable_vehicle_telemetry(), vehicle->id, buffer.timestamp);
  // The first record with a latitude sets the home position. The order of the operands matters: a
  // record without one must not use up the flag.
  if (telemetry.has_latitude() && !std::exchange(homePositionSet, true)) {
    telemetry.set_home_latitude(telemetry.latitude());
    telemetry.set_home_longitude(telemetry.longitude());
  }
  Raise(envelope);
  RaiseRemoteController(buffer.timestamp);
}

// The id only picks the decoder; whether two leading bytes are skipped depends on `proxied`.
// Versions 1 and 2 are known but not decoded, so they are dropped without a log line. A result of
// true means that `vehicle` is set, which Take relies on.
bool TelemetrySourceParrot::Decode(const ParrotBuffer& buffer, DataEnvelope& envelope) const {
  const bool isRecord = buffer.id == kMetaV3 || buffer.id == kMetaV3Proxy;
  if (!isRecord && buffer.id != kMetaProto && buffer.id != kMetaProtoProxy) {
    if (buffer.id != kMetaV1 && buffer.id != kMetaV2) kLog.Error("Unknown buffer id: {}", buffer.id);
    return false;
  }
  try {
    // The record takes the described drone's id; each kind of buffer reports its lack as its own failure.
    if (!vehicle) throw std::runtime_error("no vehicle has been described yet");
    const auto decode = isRecord ? DecodeParrotV3Record : DecodeParrotTimedMetadata;
    // Only the received part is passed on; with the array's zero tail the decoders' length checks
    // would mean nothing.
    decode(ByteView(buffer.data).first(buffer.messageLength), proxied, envelope);
    return true;
  } catch (const std::runtime_error&) {
    if (isRecord) {
      kLog.Error(std::current_exception(), "Parrot telemetry consumer error");
    } else {
      kLog.Error(std::current_exception(), "Parrot protobuf parsing failed {}: {}", buffer.data.size(),
                 fmt::join(buffer.data, " "));
    }
    return false;
  }
}

void TelemetrySourceParrot::RaiseRemoteController(std::uint64_t timestamp) {
  if (!rcLocation) return;
  DataEnvelope envelope;
  auto& controller = *envelope.mutable_remote_controller();
  controller.set_timestamp(timestamp);
  controller.set_latitude(rcLocation->Latitude);
  controller.set_longitude(rcLocation->Longitude);
  Raise(envelope);
}

Task<> TelemetrySourceParrot::Announce() {
  for (;;) {
    try {
      if (vehicle) OnData.Send(vehicle->ToEnvelope(Clock::UnixMilliseconds()));
    } catch (...) {
      kLog.Error(std::current_exception(), "Parrot vehicle sender error");
    }
    // Outside the try, so that a failed send waits its turn instead of being repeated at once.
    co_await Delay(kAnnouncementPeriod);
  }
}

}  // namespace Corvendale::Links
