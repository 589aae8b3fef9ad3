#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/net/bytes.h"
#include "core/records/enum.h"

struct SkelderInstance;

namespace corvendale::proto::skelder {
class P2pConfig;
}

namespace Corvendale::Links {

using corvendale::proto::skelder::P2pConfig;

// The library may deliver any other value too.
ORVANE_ENUM(DataFrameKind, DataFrameEntityMeta = 1, DataFrameEntityValues = 2, DataFrameVideoMeta = 3,
            DataFrameVideoBuffer = 4, DataFramePeerInfo = 5);

// One instance of the peer-to-peer library. The callbacks come on the library's threads, with views that are valid
// during the call only; their exceptions are logged. None runs after Stop or Dispose.
class Skelder {
 public:
  using LogCallback = std::function<void(std::string_view text)>;
  using DataFrameCallback = std::function<void(DataFrameKind kind, ByteView payload)>;

  Skelder(LogCallback callback, std::string_view logFilters);
  ~Skelder();
  Skelder(const Skelder&) = delete;
  Skelder& operator=(const Skelder&) = delete;

  // Both throw std::runtime_error. The texts are hexadecimal digits.
  static std::string CreateKeypair();
  static std::string PeerIdFromKeypair(std::string_view keypair);

  // Both give the library's status, 0 on success. A start that fails leaves a running node and its callback alone.
  std::int32_t StartP2P(const P2pConfig& config, DataFrameCallback callback);
  std::int32_t Stop();
  void Dispose() { nativeHandle.reset(); }

 private:
  LogCallback logCallback;
  std::unique_ptr<DataFrameCallback> dataCallback;
  std::unique_ptr<SkelderInstance, void (*)(SkelderInstance*)> nativeHandle;
};

}  // namespace Corvendale::Links
