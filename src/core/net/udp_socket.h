#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/net/bytes.h"
#include "core/net/endpoint.h"

namespace Corvendale {

class Logger;

struct UdpOptions {
  IpAddress localAddress;  // every interface unless set
  bool reuseAddress = false;
  bool broadcast = false;
  std::optional<IpAddress> multicastGroup;  // joined on the default interface
  int multicastTimeToLive = 1;
  int receiveBufferBytes = 0;  // 0 keeps the system's size; the system may grant less than is asked
};

// A bound IPv4 UDP socket with a receive thread of its own. Declare it after everything its receiver uses.
class UdpSocket {
 public:
  // The bytes are valid during the call only.
  using Receiver = std::function<void(ByteView datagram, const Endpoint& sender)>;

  // Port 0 takes a free one. Throws SocketError if an option, the multicast join or the bind fails.
  explicit UdpSocket(std::uint16_t localPort, const UdpOptions& options = {});
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  std::uint16_t LocalPort() const;

  // Calls `receiver` on the socket's thread for each datagram, those that arrived since the bind included. A failed
  // receive or an exception of the receiver is logged to `log`, the owner's, and costs one datagram. Does nothing a
  // second time or once closed.
  void StartReceiving(const Logger& log, Receiver receiver);

  // Any thread; never blocks. Throws SocketError if the socket is closed or the system does not take the datagram.
  void SendTo(const Endpoint& target, ByteView datagram);
  void SendTo(const Endpoint& target, std::string_view datagram) { SendTo(target, AsBytes(datagram)); }

  // Frees the port and waits for a running receiver, so none runs afterwards. Harmless twice; not for the receiver.
  void Close();

 private:
  class Implementation;
  std::unique_ptr<Implementation> implementation;
};

// For a service that stays silent without its port: logs the failure to `log` and gives no socket.
std::unique_ptr<UdpSocket> TryOpenUdpSocket(const Logger& log, std::uint16_t localPort, const UdpOptions& options = {});

}  // namespace Corvendale
