/*
 * Converts between text, host names and IPv4 addresses. Values are turned from network to host
 * byte order on the way in, which lets ToString shift the octets out.
 */
#include "core/net/endpoint.h"

#include <memory>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netdb.h>

namespace Corvendale {

std::optional<IpAddress> IpAddress::Parse(std::string_view text) {
  in_addr parsed{};
  // Needs all four parts, so "10.1" is refused.
  if (inet_pton(AF_INET, std::string(text).c_str(), &parsed) != 1) return std::nullopt;
  return IpAddress{ntohl(parsed.s_addr)};
}

IpAddress IpAddress::Resolve(const std::string& host) {
  if (const auto literal = Parse(host)) return *literal;
  // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid. Naming one socket
  // type avoids repeated entries for each address.
  const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_DGRAM};
  addrinfo* found = nullptr;
  if (const int error = getaddrinfo(host.c_str(), nullptr, &hints, &found); error != 0) {
    throw SocketError(fmt::format("Could not resolve {}: {}", host, gai_strerror(error)));
  }
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, freeaddrinfo);
  // The first address found is taken.
  return {ntohl(reinterpret_cast<const sockaddr_in*>(owned->ai_addr)->sin_addr.s_addr)};
}

std::string IpAddress::ToString() const {
  return fmt::format("{}.{}.{}.{}", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

std::string Endpoint::ToString() const { return fmt::format("{}:{}", address.ToString(), port); }

}  // namespace Corvendale
