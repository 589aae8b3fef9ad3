/*
 * Feeds raw frames to a GStreamer pipeline that encodes them and writes an MP4 file. The
 * constructor starts the pipeline, Add stamps and queues one frame at a time, and Finish ends the
 * stream and waits for the file. Encoding runs on GStreamer's own threads, so its errors arrive on
 * the bus, where AwaitEnd turns them into exceptions. Finish must follow the last Add, and the
 * writer cannot be used after it.
 */
#include "tools/demo_clip/clip_writer.h"

#include <stdexcept>
#include <string>

#include <gst/app/gstappsrc.h>

namespace Corvendale::Town {
namespace {

constexpr const char* kPipeline =
    "appsrc name=frames format=time ! videoconvert ! video/x-raw,format=I420 ! "
    "x264enc speed-preset=ultrafast pass=qual quantizer=25 bitrate=4000 key-int-max=40 ! "
    "mp4mux ! filesink name=file";
// 32 MiB, or about 36 frames of 640 by 360 pixels at four bytes each.
constexpr guint64 kMostWaitingBytes = 32 << 20;
constexpr GstClockTime kPollNanoseconds = 10 * GST_MSECOND;

void Release(GstElement* element) { gst_object_unref(element); }

// GStreamer requires an element to be in the NULL state before its last reference goes.
void StopAndRelease(GstElement* pipeline) {
  gst_element_set_state(pipeline, GST_STATE_NULL);
  Release(pipeline);
}

// Takes ownership of the error. The text is copied first because freeing the error frees it too.
void ThrowIfSet(GError* error) {
  if (error == nullptr) return;
  const std::string message = error->message;
  g_error_free(error);
  throw std::runtime_error(message);
}

}  // namespace

ClipWriter::ClipWriter(const std::filesystem::path& file, int width, int height, int framesPerSecond)
    : pipeline(nullptr, StopAndRelease), framesPerSecond(framesPerSecond) {
  gst_init(nullptr, nullptr);
  GError* error = nullptr;
  // Parsing can return a pipeline and an error together, so the pipeline gets its owner before the
  // error is thrown.
  pipeline.reset(gst_parse_launch(kPipeline, &error));
  ThrowIfSet(error);
  // A Pixel of 0x00RRGGBB lies in little-endian memory as blue, green, red and an unused byte,
  // hence BGRx.
  GstCaps* caps =
      gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, width, "height",
                          G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, framesPerSecond, 1, nullptr);
  g_object_set(Find("frames").get(), "caps", caps, nullptr);
  gst_caps_unref(caps);
  g_object_set(Find("file").get(), "location", file.c_str(), nullptr);
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

// The lookup returns a new reference, which the Element gives back.
ClipWriter::Element ClipWriter::Find(const char* name) const {
  return {gst_bin_get_by_name(GST_BIN(pipeline.get()), name), Release};
}

void ClipWriter::Add(std::span<const Pixel> frame) {
  const Element source = Find("frames");
  // A source that blocks by itself would wait for ever behind an encoder that has failed.
  while (gst_app_src_get_current_level_bytes(GST_APP_SRC(source.get())) > kMostWaitingBytes) AwaitEnd(kPollNanoseconds);
  // Copies the pixels, so the caller may drop the frame on return. The push below takes over the
  // buffer.
  GstBuffer* buffer = gst_buffer_new_memdup(frame.data(), frame.size_bytes());
  // Multiplies before dividing, so rounding does not add up: at 20 frames per second, frame 3
  // starts at 150 ms.
  GST_BUFFER_PTS(buffer) = frameCount++ * GST_SECOND / framesPerSecond;
  GST_BUFFER_DURATION(buffer) = GST_SECOND / framesPerSecond;
  gst_app_src_push_buffer(GST_APP_SRC(source.get()), buffer);
}

void ClipWriter::Finish() {
  gst_app_src_end_of_stream(GST_APP_SRC(Find("frames").get()));
  // The end reaches the bus only after the file sink has handled it, and the muxer completes the
  // MP4 at that point.
  AwaitEnd(GST_CLOCK_TIME_NONE);
  pipeline.reset();
}

// Returns when the time is up or the stream has ended, and throws if the pipeline reported an
// error.
void ClipWriter::AwaitEnd(std::uint64_t limitNanoseconds) {
  GstMessage* message = gst_bus_timed_pop_filtered(GST_ELEMENT_BUS(pipeline.get()), limitNanoseconds,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  if (message == nullptr) return;
  GError* error = nullptr;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) gst_message_parse_error(message, &error, nullptr);
  gst_message_unref(message);
  ThrowIfSet(error);
}

}  // namespace Corvendale::Town
