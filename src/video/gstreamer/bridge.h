#pragma once

#include <cstdint>
#include <type_traits>

#include "video/gstreamer/interactor.h"

// The C interface of the GStreamer bridge, which runs one pipeline for the process. Call it from one thread. Texts are
// zero-terminated UTF-8, or null when unset, and like all pointers last for the call only.
namespace Corvendale::Video::Bridge {

using Bool = std::int32_t;

extern "C" {

const char* GetDllVersion();

// They are taken over by the next Initialize, and called on the bridge's threads.
Bool SetLoggingDelegate(void (*delegate)(const char* message));
Bool SetBusErrorDelegate(void (*delegate)(const char* element, const char* message));
Bool SetBusProgressDelegate(void (*delegate)(const char* element, const char* code, const char* text,
                                             std::int32_t type));
Bool SetTextureCreationDelegate(Bool (*delegate)(std::int32_t width, std::int32_t height, const void* data,
                                                 std::int32_t size));
Bool SetByteBufferSendDelegate(Bool (*delegate)(std::int32_t bufferType, const void* data, std::int32_t size));
Bool SetRtpHeaderExtensionDumpDelegate(Bool (*delegate)(std::int32_t id, std::int32_t words, const void* data));
Bool SetSdpDumpDelegate(Bool (*delegate)(const char* message));
Bool SetStateChangeDelegate(Bool (*delegate)(const char* name, std::int32_t oldState, std::int32_t newState,
                                             std::int32_t pending));
Bool SetCapsDumpDelegate(Bool (*delegate)(const char* caps));

// Returns at once; a pipeline that is started meanwhile waits. `loggingSetup` is "*:" and a debug level.
Bool Initialize(const char* loggingSetup, const char* pluginPath, const char* const* plugins, std::int32_t size);
// Stops the pipeline and waits for it; no delegate is called afterwards.
Bool Deinitialize();

// Replaces the running pipeline. False before Initialize.
Bool StartListening(const char* pipeline, const char* rtspsrcName, const char* rtpbinName, const char* rtpdepayName,
                    const char* parserName, const char* appsinkName, const char* datasinkName);
// True from the first frame after a start until the stop or an error.
Bool IsPlaying();
Bool StopListening();

static_assert(std::is_standard_layout_v<FrameCounts> && std::is_trivially_copyable_v<FrameCounts>);
FrameCounts GetVideoStats();
// Writes the text without a terminator, cut to fit, and gives its length.
std::int32_t GetRtpStats(char* buffer, std::int32_t length);

// Frames come as bytes only, never straight into a texture: these two give false and null.
Bool PassTexturePointer(void* texture);
void* GetRenderEventFunc();
}

}  // namespace Corvendale::Video::Bridge
