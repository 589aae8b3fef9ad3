#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Corvendale {

// The system refused a network operation.
class SocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An IPv4 address; the default is the any-address 0.0.0.0.
struct IpAddress {
  std::uint32_t value = 0;  // host byte order

  static constexpr IpAddress Loopback() { return {0x7F000001}; }
  static constexpr IpAddress Broadcast() { return {0xFFFFFFFF}; }
  // Dotted decimal only.
  static std::optional<IpAddress> Parse(std::string_view text);
  // Dotted decimal or a host name. Looking a name up blocks, so it belongs in RunInBackground. Throws SocketError.
  static IpAddress Resolve(const std::string& host);

  std::string ToString() const;
  bool operator==(const IpAddress&) const = default;
};

// An address with a port.
struct Endpoint {
  IpAddress address;
  std::uint16_t port = 0;

  // "192.168.1.7:50002"
  std::string ToString() const;
  bool operator==(const Endpoint&) const = default;
};

}  // namespace Corvendale
