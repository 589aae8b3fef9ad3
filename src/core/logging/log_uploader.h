#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/records/record.h"

namespace Corvendale {

// The upload service's answer: where to send the file, and the name it will have there.
struct PreSignedUrlData {
  std::string uploadUrl;
  std::string fileName;

  ORVANE_RECORD(PreSignedUrlData, uploadUrl, fileName);
};

// How an upload ended, with a text for the user.
struct LogUploadResult {
  static LogUploadResult Error(std::string msg) { return {std::move(msg), true}; }

  std::string Msg;
  bool HasError = false;
};

// Sends a log file to the service at Deployment::logUploadHost.
class LogUploader {
 public:
  static constexpr std::uintmax_t kMaxFileSizeBytes = 10'240'000;

  // The file in the log folder that was written last.
  static std::optional<std::filesystem::path> LatestLog();
  // Gives nothing if the service did not answer properly; the reason is in the engine's log.
  static Task<std::optional<PreSignedUrlData>> GetUploadUrl(std::string apiKey, std::string userId, std::string appId);
  // Never throws.
  static Task<LogUploadResult> UploadLogFile(std::filesystem::path filePath, std::string apiKey, std::string userId,
                                             std::string appId);
};

}  // namespace Corvendale
