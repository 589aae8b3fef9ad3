/*
 * Checks how login tokens and their encryption look at rest: the JSON form of a token, the byte
 * layout of encrypted text and the key file behind it. Each crypto test works in its own temporary
 * folder, and crypto objects made for the same folder share the key stored there.
 */
#include <gmock/gmock.h>
#include <openssl/evp.h>

#include "backend/auth/auth_token.h"
#include "backend/auth/crypto.h"
#include "core/net/bytes.h"
#include "tests/support/files.h"

namespace Corvendale::Backend {
namespace {

namespace fs = std::filesystem;

TEST(AuthTokenTest, StoredFormReadsBack) {
  const std::string start =
      R"({"AccountId":"01234567-89ab-cdef-fedc-ba9876543210","AccessToken":"a","RefreshToken":"r","AccessTokenExpiresAt":")";
  // Times are written in UTC with trailing zeros of the fraction dropped: 05:04:05.060 at +02:00
  // becomes 03:04:05.06. The last row has seven fraction digits, which must come through
  // unrounded.
  const std::pair<const char*, const char*> times[] = {
      {"2030-01-02T03:04:00+00:00", "2030-01-02T03:04:00+00:00"},
      {"2030-01-02T05:04:05.060+02:00", "2030-01-02T03:04:05.06+00:00"},
      {"9999-12-31T23:59:59.9999999+00:00", "9999-12-31T23:59:59.9999999+00:00"},
  };
  for (const auto& [read, written] : times) {
    EXPECT_EQ(ToStoredForm(FromStoredForm(start + read + "\"}")), start + written + "\"}");
  }
  for (const std::string& broken : {start + "soon\"}", std::string("null"), std::string("{}")}) {
    EXPECT_ANY_THROW(FromStoredForm(broken)) << broken;
  }
}

TEST(CryptoTest, BytesAreAesCbcFollowedByAFreshIv) {
  const Testing::TemporaryFolder folder;
  const std::string bytes = CreateCrypto(folder.Path())->Encrypt("pässword");
  // The text is 9 bytes in UTF-8, padded to one block of 16, and the IV adds 16 more.
  ASSERT_EQ(bytes.size(), 32U);
  EXPECT_NE(CreateCrypto(folder.Path())->Encrypt("pässword"), bytes);
  EXPECT_EQ(CreateCrypto(folder.Path())->Decrypt(bytes), "pässword");

  const std::string key = Testing::ReadFile(folder / "userdata.key");
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> aes(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::array<std::uint8_t, 16> block{};
  EVP_DecryptInit(aes.get(), EVP_aes_256_cbc(), AsBytes(key).data(), AsBytes(bytes).data() + block.size());
  // EVP_Cipher decrypts the one block without removing the padding, so the seven bytes of value 7
  // stay visible.
  EVP_Cipher(aes.get(), block.data(), AsBytes(bytes).data(), block.size());
  EXPECT_EQ(AsText(block), "pässword\7\7\7\7\7\7\7");
  EXPECT_ANY_THROW(CreateCrypto(folder.Path())->Decrypt("short"));
}

TEST(CryptoTest, KeyThatOthersCouldReadIsReplaced) {
  const Testing::TemporaryFolder folder;
  FileKeyStore store(folder / "key");
  const std::string first = store.GetKey();
  EXPECT_EQ(store.GetKey(), first);

  // This one added permission bit must cost the old key: the next GetKey gives another, in a file
  // for the owner alone.
  fs::permissions(folder / "key", fs::perms::others_read, fs::perm_options::add);

  EXPECT_NE(store.GetKey(), first);
  EXPECT_EQ(fs::status(folder / "key").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace Corvendale::Backend
