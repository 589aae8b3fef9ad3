/*
 * Serves one TCP client through non-blocking sockets, driven entirely by calls to Poll. Write only
 * queues text; the next Poll accepts, reads and then sends. Replacing or closing the client also
 * empties the queue.
 */
#include "video/feed/control_server.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/net/endpoint.h"

namespace Corvendale::Video {

namespace {

constexpr std::size_t kLongestReadBytes = 65535;
constexpr std::size_t kMostUnsentBytes = 1024 * 1024;
constexpr int kSocketFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;

bool MayTryAgain() { return errno == EAGAIN || errno == EINTR; }

}  // namespace

void ControlServer::Descriptor::Reset(int replacement) {
  // Zero is a valid descriptor, so only negative numbers mean none.
  if (const int old = std::exchange(number, replacement); old >= 0) close(old);
}

ControlServer::ControlServer(std::uint16_t port)
    : listener(socket(AF_INET, SOCK_STREAM | kSocketFlags, 0)), inBuf(kLongestReadBytes) {
  const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
  const int on = 1;
  if (!listener || setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener.Get(), SOMAXCONN) != 0) {
    throw SocketError(std::system_category().message(errno));
  }
}

std::string_view ControlServer::Poll() {
  if (const int accepted = accept4(listener.Get(), nullptr, nullptr, kSocketFlags); accepted >= 0) SetClient(accepted);
  if (!client) return {};
  const ssize_t count = recv(client.Get(), inBuf.data(), inBuf.size(), 0);
  // A count of 0 means that the client has closed its end. Flush then finds an empty queue and
  // does not touch the missing socket.
  if (count == 0 || (count < 0 && !MayTryAgain())) SetClient(-1);
  Flush();
  return {inBuf.data(), count > 0 ? static_cast<std::size_t>(count) : 0};
}

void ControlServer::Write(std::string_view text) {
  // The limit is checked before appending, so the last accepted text may exceed it but is never
  // cut.
  if (client && unsent.size() < kMostUnsentBytes) unsent += text;
}

void ControlServer::Flush() {
  if (unsent.empty()) return;
  // Without this flag, sending to a client that has gone would raise SIGPIPE, which ends the
  // process by default.
  const ssize_t count = send(client.Get(), unsent.data(), unsent.size(), MSG_NOSIGNAL);
  if (count >= 0) {
    // The socket may take only a part: of 10 bytes with 4 sent, 6 wait for the next poll.
    unsent.erase(0, static_cast<std::size_t>(count));
  } else if (!MayTryAgain()) {
    SetClient(-1);
  }
}

void ControlServer::SetClient(int socket) {
  client.Reset(socket);
  // A new client must not receive the rest of a text meant for the old one.
  unsent.clear();
}

}  // namespace Corvendale::Video
