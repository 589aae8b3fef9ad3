#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

#include "core/async/mailbox.h"
#include "core/geo/location.h"
#include "core/net/bytes.h"
#include "links/vehicle.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Links {

// The telemetry that a Parrot drone sends inside its video stream. It has no socket: the video pipeline hands it the
// session description and the RTP header extensions, and it decodes them on the main thread.
class TelemetrySourceParrot final : public Telemetry::QueuedTelemetrySource {
 public:
  static constexpr std::size_t kMaxBufferSize = 1024;

  // Identifiers of RTP header extensions.
  static constexpr int kMetaV1 = 0x5031, kMetaV2 = 0x5032;
  static constexpr int kMetaV3 = 0x5033, kMetaV3Proxy = 0x1003;
  static constexpr int kMetaProto = 0x5062, kMetaProtoProxy = 0x1002;

  explicit TelemetrySourceParrot(bool proxied);

  // Any thread. Copies one header extension of `size` 32-bit words.
  void HandleTelemetry(int id, int size, const void* data);
  // Any thread. Announces the drone that the description names from now on. False, with a log line and no change, if
  // it names none.
  bool ExtractSessionData(std::string_view sdpMessage);

  // Any thread; for the playback of recorded version 3 records. Throw if the record is too large or cannot be read.
  void StartPlaybackVehicle();
  void SendPlayBackBuffer(ByteView record);
  void SendPlayBackBuffer(const std::filesystem::path& file);

  // From now on, the controller's position follows every telemetry record.
  void UpdateRemoteControlLocation(const Location& location) { rcLocation = location; }
  // Any thread. Ends the announcements until the next session description.
  void VehicleDisconnected();
  // Ends the source for good.
  void CleanUp();
  void Dispose() override { CleanUp(); }

 private:
  struct ParrotBuffer {
    int id = 0;
    std::uint64_t timestamp = 0;  // of its arrival, Unix milliseconds
    std::size_t messageLength = 0;
    std::array<std::uint8_t, kMaxBufferSize> data{};
  };
  struct Disconnection {};
  using Input = std::variant<ParrotBuffer, VehicleDescription, Disconnection>;

  void Queue(int id, ByteView bytes);
  void Take(const VehicleDescription& description);
  void Take(const ParrotBuffer& buffer);
  void Take(Disconnection) { announcing.Cancel(); }
  bool Decode(const ParrotBuffer& buffer, DataEnvelope& envelope) const;
  void RaiseRemoteController(std::uint64_t timestamp);
  Task<> Announce();

  const bool proxied;
  std::optional<VehicleDescription> vehicle;
  bool homePositionSet = false;
  std::optional<Location> rcLocation;
  Mailbox<Input> inputs;
  TaskScope announcing;
};

}  // namespace Corvendale::Links
