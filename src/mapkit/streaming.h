#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/logging/logger.h"
#include "core/net/http_client.h"
#include "mapkit/lru_cache.h"

// What the flat map and the globe share to bring tiles in without holding up a frame.
namespace Corvendale::MapKit {

// Bytes that are not what their format demands.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Bytes = std::shared_ptr<const std::string>;

// How long a tile that is still wanted waits after a failed download.
inline constexpr Duration kRetryDelay = 15s;

// Gets http, https and file addresses, few at a time, and remembers the latest downloads. Main thread; it must outlive
// the tasks that it hands out.
class Fetcher {
 public:
  static constexpr int kRequestsAtOnce = 6;

  explicit Fetcher(Duration timeout) : timeout(timeout) {}

  // Null if there is nothing at the address. Throws HttpError if that could not be found out.
  Task<Bytes> Get(std::string url);

 private:
  static constexpr std::size_t kCacheBytes = 16 << 20;

  Task<Bytes> Download(std::string url);

  Duration timeout;
  HttpClient http;
  LruCache<std::string> cache{kCacheBytes};  // an empty entry stands for nothing there
  std::vector<std::string> running;
};

// Logs why tiles failed, each reason once: a server that is down fails every tile in the same way. Any thread.
class FailureLog {
 public:
  explicit FailureLog(std::string category) : log(std::move(category)) {}

  void Report(const std::exception_ptr& failure);
  // Runs the work and reports what it throws.
  template <class Work>
  void Guard(Work&& work) try {
    work();
  } catch (const std::exception&) {
    Report(std::current_exception());
  }

 private:
  Logger log;
  std::mutex mutex;
  std::set<std::string> reported;  // guarded by mutex
};

std::string FileUrl(const std::filesystem::path& file);
bool IsFileUrl(std::string_view url);

// The most that one downloaded file may hold, packed or unpacked.
constexpr std::size_t kLargestTileBytes = HttpRequest::kDefaultMaxResponseBytes;

// Unpacks gzip, and leaves other bytes as they are. Throws FormatError, also as soon as the unpacked bytes would pass
// `most`, which the unpacking never holds more than.
std::string Unpacked(std::string_view bytes, std::size_t most = kLargestTileBytes);

// Waits for a frame in which no other tile, of any map, has been put into the scene.
Task<> WaitForTurn();

}  // namespace Corvendale::MapKit
