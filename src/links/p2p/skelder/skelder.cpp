/*
 * Offers the node to C callers as functions on an opaque instance, which holds the log callback
 * and at most one running node. Exceptions become status codes or a null pointer at this border.
 * An instance lives from skelder_init_with_logger_callback to skelder_dispose, and its node can be
 * started and stopped repeatedly in between, under the instance's mutex.
 */
#include "links/p2p/skelder/skelder.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/logging/logger.h"
#include "core/wire/messages.h"
#include "links/p2p/skelder/keys.h"
#include "links/p2p/skelder/node.h"

using namespace Corvendale;
using namespace Corvendale::P2p;

struct SkelderInstance {
  void Log(LogLevel level, std::string_view text) const {
    if (log != nullptr && level >= leastLevel) log(logState, Lend(AsBytes(text)));
  }

  LogLevel leastLevel;
  void* logState;
  SkelderLogCallback log;
  std::mutex mutex;
  // Declared last and so destroyed first, while the log fields that the node's callback reads
  // still exist.
  std::unique_ptr<Node> node;  // guarded by mutex
};

namespace {

// Only the end of the text counts: "a=debug,b=warn" gives Warning, and an ending not listed here,
// such as "debug", gives Information.
LogLevel LeastLevelOf(std::string_view filters) {
  if (filters.ends_with("off")) return LogLevel::None;
  if (filters.ends_with("error")) return LogLevel::Error;
  if (filters.ends_with("warn")) return LogLevel::Warning;
  return LogLevel::Information;
}

std::int32_t WriteText(std::string_view text, SkelderByteBuffer output) {
  if (text.size() > View(output).size()) return kSkelderFailed;
  std::ranges::copy(AsBytes(text), output.buf);
  return static_cast<std::int32_t>(text.size());
}

// Keeps exceptions away from the C caller.
template <class Result, class Work>
Result Guarded(Result onFailure, Work work) noexcept {
  try {
    return work();
  } catch (...) {
    return onFailure;
  }
}

}  // namespace

SkelderInstance* skelder_init_with_logger_callback(SkelderByteBuffer logFilters, void* state, SkelderLogCallback log) {
  return Guarded<SkelderInstance*>(nullptr, [&] {
    // The fields are filled in the order of their declaration. The caller owns the released
    // instance until skelder_dispose.
    return std::make_unique<SkelderInstance>(LeastLevelOf(AsText(View(logFilters))), state, log).release();
  });
}

std::int32_t skelder_create_keypair(SkelderByteBuffer output) {
  return Guarded<std::int32_t>(kSkelderFailed, [&] { return WriteText(CreateKeypair(), output); });
}

std::int32_t skelder_peer_id_from_keypair(SkelderByteBuffer keypair, SkelderByteBuffer output) {
  return Guarded<std::int32_t>(kSkelderFailed, [&]() -> std::int32_t {
    const auto peerId = PeerIdOf(AsText(View(keypair)));
    return peerId ? WriteText(*peerId, output) : kSkelderInvalidInput;
  });
}

std::int32_t skelder_start_p2p(SkelderInstance* instance, SkelderByteBuffer config, void* state,
                               SkelderDataFrameCallback onFrame) {
  if (instance == nullptr || onFrame == nullptr) return kSkelderInvalidInput;
  const std::scoped_lock lock(instance->mutex);
  if (instance->node) return kSkelderAlreadyStarted;
  try {
    P2pConfig decoded;
    if (!ParseMessage(View(config), decoded)) throw std::invalid_argument("The configuration does not decode");
    // `state` must outlive the node, which passes it to each call. The payload is lent for the
    // length of the call, as the node reuses the buffer behind it.
    instance->node = std::make_unique<Node>(
        decoded, [state, onFrame](int kind, ByteView payload) { onFrame(state, kind, Lend(payload)); },
        [instance](LogLevel level, std::string_view text) { instance->Log(level, text); });
    return kSkelderOk;
  } catch (const std::invalid_argument& failure) {
    instance->Log(LogLevel::Error, failure.what());
    return kSkelderInvalidInput;
  } catch (const std::exception& failure) {
    instance->Log(LogLevel::Error, failure.what());
    return kSkelderFailed;
  }
}

std::int32_t skelder_stop(SkelderInstance* instance) {
  if (instance == nullptr) return kSkelderInvalidInput;
  const std::scoped_lock lock(instance->mutex);
  // Destroying the node joins its ticker thread, which itself makes callbacks, so a callback must
  // not call this. With no node running, this does nothing.
  instance->node.reset();
  return kSkelderOk;
}

// Deleting the instance also ends a node still running, goodbyes included. The mutex is not taken,
// so no other call may be using the instance.
void skelder_dispose(SkelderInstance* instance) { const std::unique_ptr<SkelderInstance> owned(instance); }
