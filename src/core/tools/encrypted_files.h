#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/task.h"

namespace Corvendale {

// Turns a text into bytes that only this device can read, and back. Called on worker threads; throws on failure.
class ICrypto {
 public:
  virtual ~ICrypto() = default;
  virtual std::string Encrypt(std::string_view text) = 0;
  virtual std::string Decrypt(std::string_view bytes) = 0;
};

// Files that hold nothing but an encrypted text. The work is done in the background, and failures reach the awaiter.
namespace FileTools {

// Only the owner may read the file. A cancelled or failed write leaves it whole, with either the old or the new text.
Task<> Write(std::shared_ptr<ICrypto> crypto, std::string text, std::filesystem::path file);
// Nothing if there is no such file.
Task<std::optional<std::string>> Read(std::shared_ptr<ICrypto> crypto, std::filesystem::path file);

}  // namespace FileTools

}  // namespace Corvendale
