#pragma once

#include <cstdint>

#include "core/net/bytes.h"

// The C interface of the peer-to-peer library. Text is UTF-8 without a terminator. Every buffer is valid only during
// the call that receives it. Callbacks come on the library's threads, one at a time, and must not call the library.
extern "C" {

struct SkelderInstance;

// Empty is a null pointer with length 0.
struct SkelderByteBuffer {
  std::uint8_t* buf;
  std::int32_t length;
};

using SkelderLogCallback = void (*)(void* state, SkelderByteBuffer text);
using SkelderDataFrameCallback = void (*)(void* state, std::int32_t kind, SkelderByteBuffer payload);

enum SkelderStatus : std::int32_t {
  kSkelderOk = 0,
  kSkelderFailed = -1,        // also an output buffer that is too small
  kSkelderInvalidInput = -2,  // a bad handle, key pair or configuration
  kSkelderAlreadyStarted = -3,
};

// The filters name the least level to log, as in "info" or "p2p=warn": off, error, warn, info, debug or trace.
SkelderInstance* skelder_init_with_logger_callback(SkelderByteBuffer logFilters, void* state, SkelderLogCallback log);
// These two give the number of bytes written, or a negative status.
std::int32_t skelder_create_keypair(SkelderByteBuffer output);
std::int32_t skelder_peer_id_from_keypair(SkelderByteBuffer keypair, SkelderByteBuffer output);
// `config` is an encoded P2pConfig.
std::int32_t skelder_start_p2p(SkelderInstance* instance, SkelderByteBuffer config, void* state,
                               SkelderDataFrameCallback onFrame);
// No callback runs once this has returned. Stopping a node that does not run succeeds.
std::int32_t skelder_stop(SkelderInstance* instance);
// Stops the node and frees the instance.
void skelder_dispose(SkelderInstance* instance);
}

namespace Corvendale::P2p {

// A buffer for the other side to read, never to write.
inline SkelderByteBuffer Lend(ByteView bytes) {
  return {bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size())};
}

// A negative length reads as empty.
inline ByteView View(SkelderByteBuffer buffer) {
  if (buffer.buf == nullptr || buffer.length <= 0) return {};
  return {buffer.buf, static_cast<std::size_t>(buffer.length)};
}

}  // namespace Corvendale::P2p
