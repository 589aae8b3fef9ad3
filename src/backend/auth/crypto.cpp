#include "backend/auth/crypto.h"

#include <stdexcept>
#include <utility>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/net/bytes.h"
#include "core/tools/files.h"

namespace Corvendale::Backend {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlockBytes = 16;
constexpr std::size_t kMaxDummyBytes = 1024;

enum class Direction { Decrypt = 0, Encrypt = 1 };

unsigned char* Writable(std::string& bytes) { return reinterpret_cast<unsigned char*>(bytes.data()); }

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(Writable(bytes), static_cast<int>(count)) != 1) throw std::runtime_error("No random bytes available");
  return bytes;
}

std::string RunCipher(Direction direction, std::string_view key, std::string_view iv, std::string_view input) {
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cipher(EVP_CIPHER_CTX_new(),
                                                                               EVP_CIPHER_CTX_free);
  std::string output(input.size() + kBlockBytes, '\0');
  int body = 0;
  int tail = 0;
  const bool succeeded = cipher && key.size() == IKeyStore::kKeyBytes && std::in_range<int>(output.size()) &&
                         EVP_CipherInit_ex(cipher.get(), EVP_aes_256_cbc(), nullptr, AsBytes(key).data(),
                                           AsBytes(iv).data(), static_cast<int>(direction)) == 1 &&
                         EVP_CipherUpdate(cipher.get(), Writable(output), &body, AsBytes(input).data(),
                                          static_cast<int>(input.size())) == 1 &&
                         EVP_CipherFinal_ex(cipher.get(), Writable(output) + body, &tail) == 1;
  if (!succeeded) throw std::runtime_error("The cipher failed");
  output.resize(body + tail);
  return output;
}

}  // namespace

std::string FileKeyStore::GetKey() {
  const std::scoped_lock lock(mutex);
  if (std::optional<std::string> key = ReadFileIfExists(file); key && key->size() == kKeyBytes && IsKeyStoredSafely()) {
    return std::move(*key);
  }
  std::string key = RandomBytes(kKeyBytes);
  WriteFileAtomically(file, key, FileAccess::OwnerOnly);
  if (IsKeyStoredSafely()) return key;

  std::error_code ignored;
  fs::remove(file, ignored);
  throw std::runtime_error("Could not create safely stored key");
}

bool FileKeyStore::IsKeyStoredSafely() const {
  return (fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
}

std::string LinuxCrypto::Encrypt(std::string_view text) {
  const std::string iv = RandomBytes(kBlockBytes);
  return RunCipher(Direction::Encrypt, keyStore->GetKey(), iv, text) + iv;
}

std::string LinuxCrypto::Decrypt(std::string_view bytes) {
  if (bytes.size() <= kBlockBytes) throw std::runtime_error("The encrypted data is too short");
  const std::size_t ivStart = bytes.size() - kBlockBytes;
  return RunCipher(Direction::Decrypt, keyStore->GetKey(), bytes.substr(ivStart), bytes.substr(0, ivStart));
}

std::string DummyCrypto::Encrypt(std::string_view text) {
  if (text.size() > kMaxDummyBytes) throw std::length_error("The text is too long");
  return std::string(text);
}

std::shared_ptr<ICrypto> CreateCrypto(const fs::path& folder) {
  return std::make_shared<LinuxCrypto>(std::make_shared<FileKeyStore>(folder / "userdata.key"));
}

}  // namespace Corvendale::Backend
