#pragma once

#include <optional>
#include <string_view>

#include "links/discovery/peer_discovery.h"

namespace corvendale::proto::data {
class Misb0601Value;
}

namespace Corvendale::Video {

using corvendale::proto::data::Misb0601Value;
using Links::PeerInfo;

// Knows one kind of video source, and runs its pipeline while the coordinator lets it.
class IVideoLauncher {
 public:
  virtual ~IVideoLauncher() = default;

  // For log lines.
  virtual std::string_view FullName() const = 0;

  // These six come on GStreamer's threads, one at a time, while the launcher is active; they must not call the
  // coordinator. The texts of the first three are free of secrets.
  virtual void Log(std::string_view message) = 0;
  virtual void BusProgress(std::string_view element, std::string_view code, std::string_view text, int type) = 0;
  virtual void BusError(std::string_view element, std::string_view message) = 0;
  virtual bool RtpHeaderExtensionDump(int id, int words, const void* data) = 0;
  virtual bool SdpDump(std::string_view message) = 0;
  virtual bool KlvDump(const Misb0601Value& message) = 0;

  // The rest belongs to the main thread.
  virtual bool MakeActive() = 0;
  virtual bool MakeInactive() = 0;
  virtual void LaunchPipeline(const std::optional<PeerInfo>& peerInfo) = 0;
  virtual void StopPipeline() = 0;
};

}  // namespace Corvendale::Video
