/*
 * Wraps the C interface of the peer-to-peer library in a class, turning its buffers into views and
 * strings. The library gets plain functions plus a pointer to a std::function as state, and
 * CallBack leads each call from the one to the other. The target of that pointer must stay in
 * place for as long as callbacks can come, which the order of the members and the handling of
 * dataCallback ensure.
 */
#include "links/p2p/skelder_binding.h"

#include <array>
#include <stdexcept>

#include "core/logging/logger.h"
#include "links/p2p/skelder/skelder.h"
#include "proto/links/config.pb.h"

namespace Corvendale::Links {
namespace {

using P2p::Lend;
using P2p::View;

const Logger kLog("Skelder");

constexpr std::int32_t kKeyTextBytes = 128;

// Marked noexcept because an exception must not unwind into the C library; an empty std::function
// is skipped.
template <class Callback, class... Args>
void CallBack(void* state, Args... args) noexcept {
  try {
    if (const auto& callback = *static_cast<const Callback*>(state)) callback(args...);
  } catch (...) {
    kLog.Error(std::current_exception(), "Peer-to-peer callback failed!");
  }
}

void OnLog(void* state, SkelderByteBuffer text) { CallBack<Skelder::LogCallback>(state, AsText(View(text))); }

void OnDataFrame(void* state, std::int32_t kind, SkelderByteBuffer payload) {
  CallBack<Skelder::DataFrameCallback>(state, DataFrameKind{kind}, View(payload));
}

}  // namespace

Skelder::Skelder(LogCallback callback, std::string_view logFilters)
    : logCallback(std::move(callback)),
      nativeHandle(skelder_init_with_logger_callback(Lend(AsBytes(logFilters)), &logCallback, OnLog), skelder_dispose) {
}

// Members go in reverse order of declaration, so nativeHandle stops the library while both
// callbacks still exist.
Skelder::~Skelder() = default;

std::string Skelder::CreateKeypair() {
  std::array<std::uint8_t, kKeyTextBytes> text;
  const std::int32_t written = skelder_create_keypair({text.data(), kKeyTextBytes});
  if (written < 0) throw std::runtime_error("Keypair creation failed");
  return {text.begin(), text.begin() + written};
}

std::string Skelder::PeerIdFromKeypair(std::string_view keypair) {
  std::array<std::uint8_t, kKeyTextBytes> text;
  const std::int32_t written = skelder_peer_id_from_keypair(Lend(AsBytes(keypair)), {text.data(), kKeyTextBytes});
  if (written == kSkelderInvalidInput) throw std::runtime_error("Keypair string is not valid keypair");
  if (written < 0) throw std::runtime_error("Receiving peer id buffer too small");
  return {text.begin(), text.begin() + written};
}

std::int32_t Skelder::StartP2P(const P2pConfig& config, DataFrameCallback callback) {
  // Frames may arrive before the start returns, so the callback gets its lasting address first. A
  // failed start drops this copy and leaves dataCallback alone.
  auto kept = std::make_unique<DataFrameCallback>(std::move(callback));
  const std::int32_t status =
      skelder_start_p2p(nativeHandle.get(), Lend(AsBytes(config.SerializeAsString())), kept.get(), OnDataFrame);
  if (status == kSkelderOk) dataCallback = std::move(kept);
  return status;
}

std::int32_t Skelder::Stop() { return skelder_stop(nativeHandle.get()); }

}  // namespace Corvendale::Links
