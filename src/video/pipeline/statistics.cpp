/*
 * Turns the structures that GStreamer prints into typed figures: the text is cut into views, from
 * which strings are copied out or numbers read. Nothing here keeps a view once a Filter function
 * has returned.
 */
#include "video/pipeline/statistics.h"

#include <array>
#include <charconv>

#include "core/tools/strings.h"

namespace Corvendale::Video {

namespace {

// The whole text if it lacks the separator.
std::string_view After(std::string_view text, char separator) { return text.substr(text.find(separator) + 1); }
// The whole text, too, if it lacks the separator, because substr takes npos as "to the end".
std::string_view Before(std::string_view text, char separator) { return text.substr(0, text.find(separator)); }

template <class Number>
void Read(std::string_view text, Number& number) {
  // from_chars leaves the number as it was if the text is empty, not numeric or out of range, so
  // the caller's zero stays. It ignores what follows the digits.
  std::from_chars(text.data(), text.data() + text.size(), number);
}

}  // namespace

std::string_view NameOf(GstState state) {
  // In the order of GstState, from NotStarted on; for a value outside the list at() throws.
  constexpr std::array kNames{"NOT_STARTED", "VOID_PENDING", "NULL", "READY", "PAUSED", "PLAYING"};
  return kNames.at(static_cast<int>(state) - static_cast<int>(GstState::NotStarted));
}

std::map<std::string_view, std::string_view> ParseGstreamerTostring(std::string_view raw) {
  std::map<std::string_view, std::string_view> fields;
  for (const std::string_view part : Split(raw, ',')) {
    if (part.find('=') == std::string_view::npos) continue;
    // From " width=(int)1920;" this takes "width" and "1920". Of several equal names the first
    // wins, as emplace does not overwrite.
    fields.emplace(Trim(Before(part, '=')), Trim(Before(After(After(part, '='), ')'), ';')));
  }
  return fields;
}

VideoCaps FilterVideoCaps(std::string_view capsString) {
  auto fields = ParseGstreamerTostring(capsString);
  const auto field = [&fields](std::string_view name) { return std::string(fields[name]); };
  // The caps "video/x-h264, framerate=(fraction)0/1" give the format "h264" and the framerate
  // "variable", since GStreamer writes a variable rate as 0/1.
  return {.format = std::string(After(Before(Before(capsString, ','), ';'), '-')),
          .profile = field("profile"),
          .level = field("level"),
          .width = field("width"),
          .height = field("height"),
          .framerate = fields["framerate"].starts_with('0') ? "variable" : field("framerate")};
}

RtpStats FilterRtpStats(std::string_view rtpStats) {
  auto fields = ParseGstreamerTostring(rtpStats);
  RtpStats stats;
  Read(fields["bytes-received"], stats.bytesReceived);
  Read(fields["bitrate"], stats.bitrate);
  Read(fields["packets-lost"], stats.packetsLost);
  Read(fields["jitter"], stats.jitter);
  return stats;
}

MemoryStats ProcessMemoryStats(std::span<const NativeAllocationInfo> allocations) {
  MemoryStats stats{.allocationCount = allocations.size()};
  for (const NativeAllocationInfo& allocation : allocations) stats.totalBytesAllocated += allocation.size;
  return stats;
}

}  // namespace Corvendale::Video
