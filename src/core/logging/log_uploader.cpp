/*
 * Uploads a log file in two steps: it asks the service for an address, then PUTs the file there.
 * UploadLogFile hands the address request to Upload as a task, and turns whatever either of them
 * throws into an error result.
 */
#include "core/logging/log_uploader.h"

#include "core/async/completion.h"
#include "core/logging/engine_log.h"
#include "core/logging/log_manager.h"
#include "core/net/http_client.h"
#include "core/net/url.h"
#include "core/records/json.h"
#include "core/settings/deployment.h"
#include "core/tools/files.h"

namespace Corvendale {

namespace {

namespace fs = std::filesystem;

constexpr Duration kAddressTimeout = 30s;
constexpr Duration kUploadTimeout = 300s;
constexpr std::uintmax_t kBytesPerKb = 1024;

Task<LogUploadResult> Upload(fs::path filePath, Task<std::optional<PreSignedUrlData>> addressRequest) {
  if (!fs::is_regular_file(filePath)) {
    co_return LogUploadResult::Error("Log file path does not exist: " + filePath.string());
  }
  const std::uintmax_t sizeBytes = fs::file_size(filePath);
  // A file of exactly the limit still goes: 10,240,000 bytes, reported as 10000 kb.
  if (sizeBytes > LogUploader::kMaxFileSizeBytes)
    co_return LogUploadResult::Error("Log exceeding max file size of 10Mb");
  EngineLog::Info(fmt::format("About to upload log file in size: {} kb", sizeBytes / kBytesPerKb));

  const std::optional<PreSignedUrlData> address = co_await addressRequest;
  if (!address) co_return LogUploadResult::Error("Failed to get upload url");

  // Reading is left to the background. If there was nothing to read, value() throws and
  // UploadLogFile reports the failure.
  auto read = RunInBackground([filePath] { return ReadFileIfExists(filePath).value(); });
  // No headers are given, so the client sends no Content-Type either.
  HttpRequest put{.method = HttpMethod::Put, .url = address->uploadUrl, .timeout = kUploadTimeout};
  put.body = co_await read;
  // Fetch throws for a status outside 200 to 299, so the success below is not reported for a
  // refused upload. The answer's text is not used.
  auto sending = HttpClient().Fetch(std::move(put));
  co_await sending;

  EngineLog::Warning("Log file successfully uploaded");
  co_return LogUploadResult{fmt::format("Uploaded log file of size {} kb", sizeBytes / kBytesPerKb)};
}

}  // namespace

// A folder that cannot be opened gives an empty loop and so no file. Of files written at the same
// moment, the first one met wins.
std::optional<fs::path> LogUploader::LatestLog() {
  std::optional<fs::path> latest;
  auto latestTime = fs::file_time_type::min();
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(LogManager::DefaultLogFolder(), ignored)) {
    // If the time cannot be read it comes back as min(), which the comparison below skips.
    const auto written = entry.last_write_time(ignored);
    if (!entry.is_regular_file(ignored) || written <= latestTime) continue;
    latest = entry.path();
    latestTime = written;
  }
  return latest;
}

Task<std::optional<PreSignedUrlData>> LogUploader::GetUploadUrl(std::string apiKey, std::string userId,
                                                                std::string appId) {
  const std::string host = Deployment::Current().logUploadHost;
  // Both checks stand outside the try, so a missing setting reaches the awaiting caller as an
  // exception, while a failed request gives nullopt.
  if (host.empty()) throw std::invalid_argument("No log upload host is set");
  if (apiKey.empty()) throw std::invalid_argument("The access key is missing");

  HttpRequest request{.timeout = kAddressTimeout};
  request.url =
      fmt::format("https://{}/logs/get-upload-url?userId={}&appId={}", host, EscapeUrl(userId), EscapeUrl(appId));
  // A request with a header of its own does not follow redirects, so the key goes to this host
  // only. A redirect then counts as a failed status.
  request.headers.emplace_back("authorization", std::move(apiKey));
  try {
    auto reply = HttpClient().Fetch(std::move(request));
    const std::string text = co_await reply;
    std::optional<PreSignedUrlData> address;
    FromJson(ParseJson(text), address);
    co_return address;
  } catch (const std::exception& failure) {
    EngineLog::Error(fmt::format("Failed to get upload url: {}", failure.what()));
  }
  co_return std::nullopt;
}

Task<LogUploadResult> LogUploader::UploadLogFile(fs::path filePath, std::string apiKey, std::string userId,
                                                 std::string appId) {
  auto upload = Upload(std::move(filePath), GetUploadUrl(std::move(apiKey), std::move(userId), std::move(appId)));
  LogUploadResult result;
  try {
    result = co_await upload;
  } catch (const std::exception& failure) {
    result = LogUploadResult::Error(fmt::format("Upload log file failed: {}", failure.what()));
  }
  // Returned errors and caught exceptions meet here, so each failure of an upload is logged in one
  // place.
  if (result.HasError) EngineLog::Error(result.Msg);
  co_return result;
}

}  // namespace Corvendale
