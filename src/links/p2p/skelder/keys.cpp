/*
 * Makes X25519 key pairs and session numbers, and seals datagrams with XChaCha20-Poly1305, all
 * through libsodium. A key pair is handed around as its secret half alone, and PeerIdOf derives
 * the public half when asked. The group cipher uses neither: its key comes from the group secret
 * and id, so nodes configured alike arrive at the same key without an exchange.
 */
#include "links/p2p/skelder/keys.h"

#include <stdexcept>

#include <fmt/format.h>
#include <sodium.h>

namespace Corvendale::P2p {
namespace {

using Key = std::array<std::uint8_t, crypto_scalarmult_BYTES>;

constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kOverheadBytes = kNonceBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES;

void RequireSodium() {
  // sodium_init returns 1 if the library was ready already, so only a negative result is a
  // failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("Could not initialize libsodium");
}

std::string ToHex(const Key& key) { return fmt::format("{:02x}", fmt::join(key, "")); }

std::uint8_t* Writable(std::string& bytes) { return reinterpret_cast<std::uint8_t*>(bytes.data()); }

}  // namespace

std::string CreateKeypair() {
  RequireSodium();
  Key secret;
  randombytes_buf(secret.data(), secret.size());
  return ToHex(secret);
}

std::optional<std::string> PeerIdOf(std::string_view keypair) {
  RequireSodium();
  Key secret;
  Key publicHalf;
  // The length comes first because shorter hexadecimal text would decode too, leaving part of
  // `secret` unset.
  const bool valid =
      keypair.size() == 2 * secret.size() &&
      sodium_hex2bin(secret.data(), secret.size(), keypair.data(), keypair.size(), nullptr, nullptr, nullptr) == 0 &&
      crypto_scalarmult_base(publicHalf.data(), secret.data()) == 0;
  return valid ? std::optional(ToHex(publicHalf)) : std::nullopt;
}

std::uint64_t NewSession() {
  RequireSodium();
  std::uint64_t session = 0;
  while (session == 0) randombytes_buf(&session, sizeof session);
  return session;
}

GroupCipher::GroupCipher(std::string_view groupSecret, std::string_view groupId) {
  static_assert(sizeof key == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
  RequireSodium();
  // The id's length keeps its border with the secret clear: id "a:b" with secret "c" gives
  // "3:a:b:c", id "a" with secret "b:c" gives "1:a:b:c".
  const std::string material = fmt::format("skelder 1:{}:{}:{}", groupId.size(), groupId, groupSecret);
  crypto_generichash(key.data(), key.size(), AsBytes(material).data(), material.size(), nullptr, 0);
}

GroupCipher::~GroupCipher() { sodium_memzero(key.data(), key.size()); }

std::string GroupCipher::Seal(std::string_view plain) const {
  std::string datagram(plain.size() + kOverheadBytes, '\0');
  std::uint8_t* nonce = Writable(datagram);
  randombytes_buf(nonce, kNonceBytes);
  crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, nullptr, AsBytes(plain).data(), plain.size(), nullptr,
                                             0, nullptr, nonce, key.data());
  return datagram;
}

std::optional<std::string> GroupCipher::Open(ByteView datagram) const {
  // A shorter datagram would make the subtraction below wrap around. One of exactly this size
  // holds an empty text.
  if (datagram.size() < kOverheadBytes) return std::nullopt;
  const ByteView sealed = datagram.subspan(kNonceBytes);
  std::string plain(datagram.size() - kOverheadBytes, '\0');
  const int status = crypto_aead_xchacha20poly1305_ietf_decrypt(Writable(plain), nullptr, nullptr, sealed.data(),
                                                                sealed.size(), nullptr, 0, datagram.data(), key.data());
  return status == 0 ? std::optional(std::move(plain)) : std::nullopt;
}

}  // namespace Corvendale::P2p
