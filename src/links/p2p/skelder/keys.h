#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/bytes.h"

namespace Corvendale::P2p {

// A fresh X25519 secret key in hexadecimal; its public half follows from it.
std::string CreateKeypair();
// The public half in hexadecimal, or nothing if the text is no key pair.
std::optional<std::string> PeerIdOf(std::string_view keypair);
// Unpredictable, and never 0.
std::uint64_t NewSession();

// Encrypts and authenticates datagrams for the members of one group, who all trust each other.
class GroupCipher {
 public:
  GroupCipher(std::string_view groupSecret, std::string_view groupId);
  ~GroupCipher();
  GroupCipher(const GroupCipher&) = delete;
  GroupCipher& operator=(const GroupCipher&) = delete;

  std::string Seal(std::string_view plain) const;
  // Nothing if the datagram is of another group or was changed on the way.
  std::optional<std::string> Open(ByteView datagram) const;

 private:
  std::array<std::uint8_t, 32> key{};
};

}  // namespace Corvendale::P2p
