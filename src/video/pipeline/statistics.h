#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "video/gstreamer/interactor.h"
#include "video/pipeline/frames.h"

// What is known of the running pipeline. Whatever GStreamer has not reported is empty or zero.

namespace Corvendale::Video {

// GStreamer's spelling: "PLAYING".
std::string_view NameOf(GstState state);

struct StateChangeMessage {
  std::string element;
  GstState oldState = GstState::NotStarted;
  GstState newState = GstState::NotStarted;
  GstState pending = GstState::NotStarted;
};

struct VideoCaps {
  std::string format;
  std::string profile;
  std::string level;
  std::string width;
  std::string height;
  std::string framerate;
};

struct RtpStats {
  std::uint64_t bytesReceived = 0;
  std::uint64_t bitrate = 0;  // bits per second
  std::int32_t packetsLost = 0;
  std::uint32_t jitter = 0;
};

struct MemoryStats {
  std::size_t totalBytesAllocated = 0;
  std::size_t allocationCount = 0;
};

struct PolledVideoStats {
  VideoCaps videoCaps;
  FrameCounts frameCounts;
  RtpStats rtpStats;
  MemoryStats memoryStats;
};

// The fields of a GStreamer structure, "name, field=(type)value, ...;", as views into it. Malformed ones are skipped.
std::map<std::string_view, std::string_view> ParseGstreamerTostring(std::string_view raw);
VideoCaps FilterVideoCaps(std::string_view capsString);
RtpStats FilterRtpStats(std::string_view rtpStats);
MemoryStats ProcessMemoryStats(std::span<const NativeAllocationInfo> allocations);

}  // namespace Corvendale::Video
