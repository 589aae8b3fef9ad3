#include "video/gstreamer/runtime.h"

#include <mutex>
#include <stdexcept>

#include "core/logging/logger.h"

namespace Corvendale::Video {

namespace {

const Logger kLog("Gstreamer");

std::mutex tapMutex;
std::function<void(LogLevel, std::string_view)> tap;  // guarded by tapMutex

LogLevel OurLevel(GstDebugLevel level) {
  if (level == GST_LEVEL_ERROR) return LogLevel::Error;
  if (level == GST_LEVEL_WARNING) return LogLevel::Warning;
  return LogLevel::Debug;
}

void OnDebugMessage(GstDebugCategory*, GstDebugLevel level, const gchar*, const gchar*, gint, GObject*,
                    GstDebugMessage* message, gpointer) noexcept {
  if (level > GST_LEVEL_INFO || !kLog.IsEnabled(OurLevel(level))) return;
  try {
    const std::string_view text = TextOf(gst_debug_message_get(message));
    const std::scoped_lock lock(tapMutex);
    if (tap) tap(OurLevel(level), text);
  } catch (...) {
    kLog.Error(std::current_exception(), "Log callback failed!");
  }
}

[[noreturn]] void Throw(GError* error) {
  const Owned<GError> owned(error);
  throw std::runtime_error(error != nullptr ? error->message : "unknown GStreamer failure");
}

bool Initialize() {
  gst_segtrap_set_enabled(FALSE);
  if (GError* error = nullptr; gst_init_check(nullptr, nullptr, &error) == FALSE) Throw(error);
  // GLib's pool threads, GStreamer's streaming threads among them, wait to be reused rather than end on their own,
  // half a second or some fifteen after their last task: that may fall in the middle of shutting down, where no thread
  // should be going away unawaited. Their number stays that of the most that were alive at once.
  g_thread_pool_set_max_unused_threads(-1);  // no limit
  g_thread_pool_set_max_idle_time(0);        // no time limit
  // The default function prints to standard error, secrets and all.
  gst_debug_remove_log_function(nullptr);                          // null is the default function
  (gst_debug_add_log_function)(OnDebugMessage, nullptr, nullptr);  // the macro compares it with a void pointer
  RegisterP2pSource();
  return true;
}

}  // namespace

void InitializeGstreamer() { [[maybe_unused]] static const bool done = Initialize(); }

void LoadPlugin(const std::string& folder, const std::string& file) {
  if (Owned<GstPlugin>(gst_registry_find_plugin(gst_registry_get(), file.c_str()))) return;
  GError* error = nullptr;
  const Owned<GstPlugin> plugin(gst_plugin_load_file((folder + file).c_str(), &error));
  if (!plugin) Throw(error);
  gst_registry_add_plugin(gst_registry_get(), plugin.get());
}

DebugLogTap::DebugLogTap(std::function<void(LogLevel, std::string_view)> receiver) {
  const std::scoped_lock lock(tapMutex);
  tap = std::move(receiver);
}

DebugLogTap::~DebugLogTap() {
  const std::scoped_lock lock(tapMutex);
  tap = nullptr;
}

}  // namespace Corvendale::Video
