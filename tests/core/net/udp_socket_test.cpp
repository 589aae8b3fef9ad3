/*
 * Exercises UdpSocket over real datagrams, with UdpPeer as the other side that sends and collects
 * what arrives. The receiver runs apart from the test's own thread, so the tests poll with
 * PumpUntil before they check results. They cover answering, closing while a receiver is busy,
 * ports shared by several sockets, and the text form of addresses.
 */
#include "core/net/udp_socket.h"

#include <atomic>
#include <thread>

#include <gmock/gmock.h>

#include "core/logging/logger.h"
#include "tests/support/log_capture.h"
#include "tests/support/udp_peer.h"
#include "tests/support/waiting.h"

namespace Corvendale {
namespace {

using Testing::PumpUntil;
using Testing::UdpPeer;

TEST(UdpSocket, AnswersEachSenderAndOutlivesAFailingReceiver) {
  Testing::LogCapture log;
  // Port 0 lets the system choose a free port, which LocalPort then tells.
  UdpSocket echo(0);
  UdpPeer peer;
  const std::string large(60000, 'x');
  // The port is bound by the constructor already, so this datagram waits in the system's buffer
  // until receiving starts.
  peer.Send(echo.LocalPort(), "sent before the start");
  echo.StartReceiving(Logger("Echo"), [&](ByteView datagram, const Endpoint& sender) {
    if (AsText(datagram) == "bad") throw std::runtime_error("bad");
    echo.SendTo(sender, datagram);
  });
  for (const std::string& datagram : {std::string("bad"), std::string(), large}) peer.Send(echo.LocalPort(), datagram);

  // Four datagrams were sent but "bad" gets no answer, which leaves three. The two sent after it
  // are answered only if receiving goes on after the exception.
  ASSERT_TRUE(PumpUntil([&] { return peer.Received().size() == 3; }));
  EXPECT_THAT(peer.Received(), testing::ElementsAre("sent before the start", "", large));
  // Under the category of the socket's owner.
  EXPECT_TRUE(log.Contains("[E] [Echo] Udp service failure")) << log.Text();
}

TEST(UdpSocket, CloseWaitsForTheReceiverAndFreesThePort) {
  std::atomic<bool> entered = false;
  std::atomic<bool> left = false;
  UdpSocket socket(0);
  // The port is still held by the first socket, so a second one cannot bind it.
  EXPECT_THROW(UdpSocket(socket.LocalPort()).Close(), SocketError);
  socket.StartReceiving(Logger("Sleeper"), [&](ByteView, const Endpoint&) {
    entered = true;
    std::this_thread::sleep_for(50ms);
    left = true;
  });
  UdpPeer().Send(socket.LocalPort(), "x");
  // Close must be called while the receiver is inside its sleep, or the test would not show that
  // it waits.
  ASSERT_TRUE(PumpUntil([&] { return entered.load(); }));

  socket.Close();

  // Set only after the sleep of 50 ms, so it would still be false had Close returned early.
  EXPECT_TRUE(left);
  EXPECT_THROW(socket.SendTo({IpAddress::Loopback(), 9}, "x"), SocketError);
  EXPECT_NO_THROW(UdpSocket(socket.LocalPort()).Close());
}

TEST(UdpSocket, SharedPortHearsMulticastAndBroadcast) {
  const UdpOptions member{.reuseAddress = true, .multicastGroup = IpAddress::Parse("239.1.2.3")};
  UdpPeer first(0, member);
  // Binds the port that the first peer already holds, which works because both set reuseAddress.
  UdpPeer second(first.Port(), member);
  UdpPeer sender(0, {.broadcast = true});
  sender.Send({*member.multicastGroup, first.Port()}, "group");
  sender.Send({IpAddress::Broadcast(), first.Port()}, "all");
  EXPECT_TRUE(PumpUntil([&] { return first.Received().size() == 2 && second.Received().size() == 2; }));
}

TEST(IpAddress, ReadsAndWritesDottedDecimal) {
  EXPECT_EQ((Endpoint{*IpAddress::Parse("192.168.1.7"), 50002}.ToString()), "192.168.1.7:50002");
  EXPECT_EQ(IpAddress::Parse("192.168.1"), std::nullopt);
  EXPECT_EQ(IpAddress::Resolve("localhost"), IpAddress::Loopback());
}

}  // namespace
}  // namespace Corvendale
