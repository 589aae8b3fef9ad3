#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gst/gst.h>

#include "core/logging/logger.h"

// What all users of GStreamer's C interface share.

namespace Corvendale::Video {

// Owns one reference to a GLib or GStreamer thing.
struct GstRelease {
  void operator()(gchar* text) const { g_free(text); }
  void operator()(GError* error) const { g_error_free(error); }
  void operator()(GstStructure* structure) const { gst_structure_free(structure); }
  void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
  void operator()(GstSample* sample) const { gst_sample_unref(sample); }
  void operator()(GstMessage* message) const { gst_message_unref(message); }
  void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, GstRelease>;

inline std::string_view TextOf(const gchar* text) { return text != nullptr ? text : ""; }

// Any thread; the first call does the work, which takes seconds when the plug-in cache is stale. Throws on failure.
void InitializeGstreamer();
// Does nothing if the registry has a plug-in of this name. Throws on failure.
void LoadPlugin(const std::string& folder, const std::string& file);

// Receives GStreamer's debug log while it exists, on any thread. One at a time. Its errors and warnings come as such,
// its notes and information (a parser's bitrate, about once a second) as debug lines; a line at a level that the log
// leaves out is not even formatted.
class DebugLogTap {
 public:
  explicit DebugLogTap(std::function<void(LogLevel level, std::string_view message)> receiver);
  ~DebugLogTap();
  DebugLogTap(const DebugLogTap&) = delete;
  DebugLogTap& operator=(const DebugLogTap&) = delete;
};

// Adds the element "p2psrc": the H.264 video of a peer-to-peer group.
void RegisterP2pSource();

}  // namespace Corvendale::Video
