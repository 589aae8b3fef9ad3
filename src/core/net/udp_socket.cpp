#include "core/net/udp_socket.h"

#include <array>
#include <mutex>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/multicast.hpp>
#include <asio/ip/udp.hpp>

#include "core/logging/logger.h"

namespace Corvendale {
namespace {

using asio::ip::udp;

const Logger kLog("UdpSocket");

constexpr std::size_t kLargestDatagramBytes = 65536;

udp::endpoint ToAsio(const Endpoint& endpoint) { return {asio::ip::address_v4(endpoint.address.value), endpoint.port}; }

Endpoint FromAsio(const udp::endpoint& endpoint) { return {{endpoint.address().to_v4().to_uint()}, endpoint.port()}; }

}  // namespace

class UdpSocket::Implementation {
 public:
  Implementation(std::uint16_t localPort, const UdpOptions& options) {
    socket.open(udp::v4());
    socket.non_blocking(true);
    socket.set_option(udp::socket::reuse_address(options.reuseAddress));
    socket.set_option(udp::socket::broadcast(options.broadcast));
    if (options.receiveBufferBytes > 0) socket.set_option(udp::socket::receive_buffer_size(options.receiveBufferBytes));
    if (options.multicastGroup) {
      socket.set_option(asio::ip::multicast::join_group(asio::ip::address_v4(options.multicastGroup->value)));
      socket.set_option(asio::ip::multicast::hops(options.multicastTimeToLive));
    }
    socket.bind(ToAsio({options.localAddress, localPort}));
    port = socket.local_endpoint().port();
  }

  std::uint16_t Port() const { return port; }

  void Start(const Logger& owner, Receiver callback) {
    if (thread.joinable() || context.stopped()) return;
    log.emplace(owner);
    receiver = std::move(callback);
    ReceiveNext();
    thread = std::thread([this] { context.run(); });
  }

  void Send(const Endpoint& target, ByteView datagram) {
    const std::scoped_lock lock(mutex);
    asio::error_code error;
    socket.send_to(asio::buffer(datagram.data(), datagram.size()), ToAsio(target), 0, error);
    if (error) throw SocketError(fmt::format("Could not send to {}: {}", target.ToString(), error.message()));
  }

  void Close() {
    context.stop();
    if (thread.joinable()) thread.join();
    const std::scoped_lock lock(mutex);
    asio::error_code error;
    if (socket.close(error)) kLog.Debug("Could not close the socket: {}", error.message());
  }

 private:
  void ReceiveNext() {
    const std::scoped_lock lock(mutex);
    socket.async_receive_from(asio::buffer(buffer), sender, [this](const asio::error_code& error, std::size_t size) {
      Deliver(error, size);
      ReceiveNext();
    });
  }

  void Deliver(const asio::error_code& error, std::size_t size) {
    try {
      if (error) throw SocketError(error.message());
      receiver(ByteView(buffer.data(), size), FromAsio(sender));
    } catch (...) {
      log->Error(std::current_exception(), "Udp service failure");
    }
  }

  std::optional<Logger> log;
  Receiver receiver;
  std::array<std::uint8_t, kLargestDatagramBytes> buffer;
  udp::endpoint sender;
  std::uint16_t port = 0;
  asio::io_context context{1};
  std::mutex mutex;
  udp::socket socket{context};  // guarded by mutex
  std::thread thread;
};

UdpSocket::UdpSocket(std::uint16_t localPort, const UdpOptions& options) {
  try {
    implementation = std::make_unique<Implementation>(localPort, options);
  } catch (const asio::system_error& error) {
    throw SocketError(fmt::format("Could not open UDP port {}: {}", localPort, error.what()));
  }
}

UdpSocket::~UdpSocket() { Close(); }

std::uint16_t UdpSocket::LocalPort() const { return implementation->Port(); }

void UdpSocket::StartReceiving(const Logger& log, Receiver receiver) {
  implementation->Start(log, std::move(receiver));
}

void UdpSocket::SendTo(const Endpoint& target, ByteView datagram) { implementation->Send(target, datagram); }

void UdpSocket::Close() { implementation->Close(); }

std::unique_ptr<UdpSocket> TryOpenUdpSocket(const Logger& log, std::uint16_t localPort, const UdpOptions& options) {
  try {
    return std::make_unique<UdpSocket>(localPort, options);
  } catch (const SocketError& error) {
    log.Error("Caught SocketException while trying to create UdpClient: {}", error.what());
  } catch (const std::exception& error) {
    log.Error("Caught exception while trying to create UdpClient: {}", error.what());
  }
  return nullptr;
}

}  // namespace Corvendale
