#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/tools/encrypted_files.h"

namespace Corvendale::Backend {

// Keeps the one key of this installation. A hardware-backed store would go behind this interface.
class IKeyStore {
 public:
  static constexpr std::size_t kKeyBytes = 32;

  virtual ~IKeyStore() = default;
  // Creates the key at first use. Any thread; throws on failure.
  virtual std::string GetKey() = 0;
};

// A random key in a file that only its owner can read. A key that others could have read is replaced, which makes
// all that it encrypted unreadable.
class FileKeyStore final : public IKeyStore {
 public:
  explicit FileKeyStore(std::filesystem::path file) : file(std::move(file)) {}
  std::string GetKey() override;

 private:
  bool IsKeyStoredSafely() const;

  const std::filesystem::path file;
  std::mutex mutex;
};

// AES-256 in CBC mode with PKCS#7 padding. The bytes are the ciphertext followed by its random 16-byte IV.
class LinuxCrypto final : public ICrypto {
 public:
  explicit LinuxCrypto(std::shared_ptr<IKeyStore> keyStore) : keyStore(std::move(keyStore)) {}
  std::string Encrypt(std::string_view text) override;
  std::string Decrypt(std::string_view bytes) override;

 private:
  const std::shared_ptr<IKeyStore> keyStore;
};

// Leaves a short text as it is. For tests only.
class DummyCrypto final : public ICrypto {
 public:
  std::string Encrypt(std::string_view text) override;
  std::string Decrypt(std::string_view bytes) override { return std::string(bytes); }
};

// This platform's crypto, with its key in the folder.
std::shared_ptr<ICrypto> CreateCrypto(const std::filesystem::path& folder);

}  // namespace Corvendale::Backend
