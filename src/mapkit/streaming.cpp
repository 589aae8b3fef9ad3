/*
 * Gets the bytes of files and web addresses, unpacks gzip, logs failures sparingly and spreads
 * work over frames. Fetcher::Get reads files in the background and serves the rest from its cache
 * or through Download, which enters the address in `running` and the result in the cache. Neither
 * of these is locked, so calls to Get must not run in parallel.
 */
#include "mapkit/streaming.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <span>

#define ZLIB_CONST
#include <zlib.h>

#include "core/async/completion.h"
#include "core/net/url.h"
#include "core/tools/files.h"
#include "engine/scene/scene.h"

namespace Corvendale::MapKit {
namespace {

constexpr std::string_view kFileScheme = "file://";
constexpr int kNotFound = 404;

// An incomplete or invalid escape stays as it is: `a%20b` becomes `a b`, while `%4G` and a final
// `%2` are kept.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = text[i];
    const char* digits = text.data() + i + 1;
    if (byte == '%' && i + 2 < text.size()) {
      unsigned char value = 0;
      if (std::from_chars(digits, digits + 2, value, 16).ptr == digits + 2) {
        byte = value;
        i += 2;
      }
    }
    decoded += static_cast<char>(byte);
  }
  return decoded;
}

// File addresses come both escaped and as plain paths.
Bytes ReadFileUrl(std::string_view url) {
  const std::string plain(url.substr(kFileScheme.size()));
  // The literal path goes first, so that a file with % or ? in its name is found. Only then is the
  // query cut off and the rest decoded.
  for (const std::string& path : {plain, PercentDecoded(plain.substr(0, plain.find('?')))}) {
    std::error_code notAFile;
    const auto size = std::filesystem::file_size(path, notAFile);
    if (notAFile) continue;
    if (size > kLargestTileBytes) throw FormatError("The file is too large");
    if (auto bytes = ReadFileIfExists(path)) return std::make_shared<const std::string>(std::move(*bytes));
  }
  return nullptr;
}

struct Turns {
  std::optional<std::uint64_t> lastFrame;

  // True for the first caller in a frame, as the exchange stores the frame's number for those
  // after it. The empty optional equals no number, so the very first call succeeds.
  bool TryTake() { return std::exchange(lastFrame, Engine::Time::FrameCount()) != Engine::Time::FrameCount(); }
};

// Unpacks gzip data into `into`, which must be large enough, or with none only counts; gives the unpacked size.
std::size_t Inflate(std::string_view bytes, std::span<char> into, std::size_t most) {
  // Adding 16 makes zlib expect a gzip header and trailer.
  constexpr int kGzipWindow = MAX_WBITS + 16;
  if (bytes.size() > std::numeric_limits<uInt>::max()) throw FormatError("The gzip data is too large");
  z_stream stream{.next_in = reinterpret_cast<const Bytef*>(bytes.data()), .avail_in = static_cast<uInt>(bytes.size())};
  if (inflateInit2(&stream, kGzipWindow) != Z_OK) throw std::bad_alloc();
  const Finally end([&stream] { inflateEnd(&stream); });
  std::array<char, 1 << 16> scratch;
  std::size_t total = 0;
  // Data that breaks off early ends the loop too: zlib then reports that it can make no progress,
  // which is refused below.
  for (int status = Z_OK; status != Z_STREAM_END;) {
    // When counting, each round overwrites the same scratch space; otherwise the window moves
    // along `into`.
    const std::span<char> room =
        into.empty() ? std::span<char>(scratch)
                     : into.subspan(total).first(std::min<std::size_t>(into.size() - total, scratch.size()));
    stream.next_out = reinterpret_cast<Bytef*>(room.data());
    stream.avail_out = static_cast<uInt>(room.size());
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) throw FormatError("Damaged gzip data");
    total += room.size() - stream.avail_out;
    // Checked after each round, so at most one scratch buffer is unpacked beyond the limit.
    if (total > most) throw FormatError("The gzip data unpacks to too much");
  }
  return total;
}

}  // namespace

Task<Bytes> Fetcher::Get(std::string url) {
  if (IsFileUrl(url)) {
    auto read = [url] { return ReadFileUrl(url); };
    co_return co_await RunInBackground(std::move(read));
  }
  Bytes bytes = cache.Find(url);
  // Waits for a free slot, and also while the same address is under way, so that its result is
  // then found in the cache. If that download failed, the waiting call makes its own.
  while (!bytes && (running.size() >= kRequestsAtOnce || std::ranges::count(running, url) > 0)) {
    co_await Yield();
    bytes = cache.Find(url);
  }
  if (!bytes) bytes = co_await Download(url);
  // Empty bytes stand for content that is not there and reach the caller as null.
  co_return bytes->empty() ? nullptr : bytes;
}

Task<Bytes> Fetcher::Download(std::string url) {
  running.push_back(url);
  // Runs on exceptions too; otherwise a failed address would hold its slot and block later calls
  // for it.
  const Finally done([&] { std::erase(running, url); });
  HttpRequest request{.url = url, .timeout = timeout};
  HttpResponse response = co_await http.Send(std::move(request));
  // Not found is an answer and not a failure. It is cached as an empty string, so the server is
  // not asked again while that entry lasts.
  if (response.status != kNotFound) response.EnsureSuccess();
  auto bytes = std::make_shared<const std::string>(response.IsSuccess() ? std::move(response.body) : std::string());
  // Charged by capacity, since a moved body may hold more memory than its size.
  cache.Add(url, bytes, bytes->capacity());
  co_return bytes;
}

void FailureLog::Report(const std::exception_ptr& failure) {
  constexpr std::size_t kMostReasons = 32;
  const std::string reason = MaskUrlSecrets(Describe(failure));
  std::string kind = reason;
  std::erase_if(kind, [](unsigned char letter) { return std::isdigit(letter); });  // times and offsets differ
  const std::scoped_lock lock(mutex);
  // Reasons that differ only in digits, such as waits of 300 and 450 ms, are logged once. After 32
  // kinds nothing more is logged.
  if (reported.size() < kMostReasons && reported.insert(kind).second) log.Warning("Skipping tiles: {}", reason);
}

std::string FileUrl(const std::filesystem::path& file) { return std::string(kFileScheme) + file.string(); }

bool IsFileUrl(std::string_view url) { return url.starts_with(kFileScheme); }

std::string Unpacked(std::string_view bytes, std::size_t most) {
  if (!bytes.starts_with("\x1f\x8b")) {
    if (bytes.size() > most) throw FormatError("The file is too large");
    return std::string(bytes);
  }
  // Once to learn the size without keeping anything, so that a bomb costs no memory; then into a string of that size.
  std::string unpacked(Inflate(bytes, {}, most), '\0');
  // An empty span would mean counting only, so an empty result skips the second run.
  if (!unpacked.empty()) Inflate(bytes, unpacked, most);
  return unpacked;
}

Task<> WaitForTurn() {
  while (!Engine::Scene::Current().System<Turns>().TryTake()) co_await Engine::NextFrame();
}

}  // namespace Corvendale::MapKit
