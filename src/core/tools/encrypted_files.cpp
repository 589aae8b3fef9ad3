/*
 * Runs the encryption and the blocking file calls on background workers, so that the coroutine
 * awaiting them gets only the result or the exception.
 */
#include "core/tools/encrypted_files.h"

#include <utility>

#include "core/async/completion.h"
#include "core/tools/files.h"

namespace Corvendale::FileTools {

// In two steps, so that a write cancelled during the encryption does not touch the file.
Task<> Write(std::shared_ptr<ICrypto> crypto, std::string text, std::filesystem::path file) {
  auto encrypt = [crypto, text = std::move(text)] { return crypto->Encrypt(text); };
  std::string encrypted = co_await RunInBackground(std::move(encrypt));
  auto write = [file, bytes = std::move(encrypted)] { WriteFileAtomically(file, bytes, FileAccess::OwnerOnly); };
  co_await RunInBackground(std::move(write));
}

// No coroutine: the parameters die on return, so the closure takes them over.
Task<std::optional<std::string>> Read(std::shared_ptr<ICrypto> crypto, std::filesystem::path file) {
  return RunInBackground([crypto = std::move(crypto), file = std::move(file)]() -> std::optional<std::string> {
    const std::optional<std::string> bytes = ReadFileIfExists(file);
    // An empty file, unlike a missing one, still goes to `Decrypt`.
    if (!bytes) return std::nullopt;
    return crypto->Decrypt(*bytes);
  });
}

}  // namespace Corvendale::FileTools
