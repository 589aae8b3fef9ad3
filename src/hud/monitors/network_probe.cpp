#include "hud/monitors/network_probe.h"

#include <array>
#include <cstring>
#include <system_error>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/ip_icmp.h>
#include <unistd.h>

#include "core/async/dispatcher.h"
#include "core/net/name_lookup.h"

namespace Corvendale::Hud {

namespace {

constexpr Duration kPollPeriod = 1ms;
constexpr Duration kLookupPollPeriod = 50ms;
constexpr std::size_t kLongestReply = 128;

std::string LastError() { return std::generic_category().message(errno); }

bool HasRunningInterface() {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) throw SocketError(LastError());
  const Finally release([first] { freeifaddrs(first); });
  for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
    const bool hasAddress = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET;
    if (hasAddress && (entry->ifa_flags & (IFF_RUNNING | IFF_LOOPBACK)) == IFF_RUNNING) return true;
  }
  return false;
}

// One echo request and its reply. It takes the socket that needs no privilege if the system offers that, else a raw
// one.
class Echo {
 public:
  enum class Outcome { Pending, Answered, Failed };

  explicit Echo(std::uint16_t sequence) : sequence(sequence), handle(Open(SOCK_DGRAM)), isRaw(handle < 0) {
    if (isRaw) handle = Open(SOCK_RAW);
    if (handle >= 0) return;
    if (errno == EPERM || errno == EACCES) throw PingNotPermitted(LastError());
    throw SocketError(LastError());
  }
  ~Echo() { close(handle); }
  Echo(const Echo&) = delete;
  Echo& operator=(const Echo&) = delete;

  bool Send(IpAddress address) const {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(address.value);
    icmphdr request{};
    request.type = ICMP_ECHO;
    request.un.echo.sequence = htons(sequence);
    request.checksum = Checksum();
    return connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
           send(handle, &request, sizeof request, 0) >= 0;
  }

  Outcome Poll() const {
    std::array<std::uint8_t, kLongestReply> packet{};
    while (recv(handle, packet.data(), packet.size(), 0) >= 0) {
      iphdr header;
      std::memcpy(&header, packet.data(), sizeof header);
      icmphdr reply;
      std::memcpy(&reply, packet.data() + (isRaw ? header.ihl * sizeof(std::uint32_t) : 0), sizeof reply);
      if (reply.type == ICMP_ECHOREPLY && ntohs(reply.un.echo.sequence) == sequence) return Outcome::Answered;
    }
    return errno == EAGAIN || errno == EINTR ? Outcome::Pending : Outcome::Failed;
  }

 private:
  static int Open(int type) { return socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP); }

  // The complement of the ones' complement sum of the two 16-bit words that are not zero.
  std::uint16_t Checksum() const {
    const unsigned sum = (ICMP_ECHO << 8U) + sequence;
    return htons(static_cast<std::uint16_t>(~(sum + (sum >> 16U))));
  }

  std::uint16_t sequence;
  int handle;
  bool isRaw;
};

}  // namespace

bool NetworkProbe::IsNetworkPresent() { return HasRunningInterface(); }

// Polled from the main thread rather than waited for on a worker, which the end of the program would wait for in turn
// until the resolver gives up on a name that no server answers.
Task<IpAddress> NetworkProbe::Resolve(std::string host) {
  if (const std::optional<IpAddress> literal = IpAddress::Parse(host)) co_return *literal;
  const NameLookup lookup(host, {.family = AF_INET, .socketType = SOCK_DGRAM});
  while (!lookup.IsDone()) co_await Delay(kLookupPollPeriod);
  const std::vector<std::string> addresses = lookup.Addresses();
  if (addresses.empty()) throw SocketError(host + " has no IPv4 address");
  co_return IpAddress::Parse(addresses.front()).value();
}

Task<std::optional<Duration>> NetworkProbe::Ping(IpAddress address) {
  const Echo echo(++sequence);
  const Instant sentAt = Clock::Now();
  Echo::Outcome outcome = echo.Send(address) ? echo.Poll() : Echo::Outcome::Failed;
  while (outcome == Echo::Outcome::Pending) {
    co_await Delay(kPollPeriod);
    outcome = echo.Poll();
  }
  if (outcome == Echo::Outcome::Failed) co_return std::nullopt;
  co_return Clock::Now() - sentAt;
}

}  // namespace Corvendale::Hud
