/*
 * Starts the program as a process of its own and checks that its log and its shutdown hold out
 * against a flood of bad datagrams, control characters in telemetry, a standard error that nobody
 * reads, and a name lookup left unanswered. The helper classes cause such trouble only while they
 * are in scope, so where a test declares one decides when the trouble begins and ends. Results are
 * read from the log, the process's output and its exit code, and the shutdown is timed on a steady
 * clock.
 */
#include <csignal>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>

#include "links/tak/tak_source.h"
#include "tests/support/waiting.h"
#include "tests/system/support/program.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

using SteadyClock = std::chrono::steady_clock;

// Sends TAK datagrams that hold no event, as fast as the socket takes them, for as long as it exists.
class TakFlood {
 public:
  TakFlood()
      : thread([this](const std::stop_token& stop) {
          // A time to live of 1 keeps the flood on the local network, as no router passes it on.
          UdpSocket socket(0, {.multicastTimeToLive = 1});
          const std::string datagram = "\xBF\x01\xBF not a message";
          while (!stop.stop_requested()) {
            socket.SendTo(Links::TelemetrySourceTak::kGroup, datagram);
            sent.fetch_add(1);
          }
        }) {}

  // Declared before the thread, so that it is ready when the thread starts counting and outlives
  // it.
  std::atomic<int> sent = 0;

 private:
  // Its destructor requests the stop that the loop checks, then joins, so the flood has ended once
  // the object is gone.
  std::jthread thread;
};

// Waits at most `limit` for the program to answer, unlike Program::Run, so that a program that hangs fails quickly.
testing::AssertionResult AnswersWithin(Program& orvane, std::string_view lines, Duration limit) {
  // A new number for each call keeps an earlier answer, still in the output, from passing for this
  // one. The dashes close the marker, so "-- answered 1 --" is not found in "-- answered 10 --".
  static int count = 0;
  const std::string marker = fmt::format("-- answered {} --", ++count);
  orvane.Process().Write(fmt::format("{}\necho {}\n", lines, marker));
  if (PumpUntil([&] { return orvane.Process().Output().find(marker) != std::string::npos; }, limit)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "No answer to: " << lines;
}

TEST(HardToBreakLog, CountsRepeatedBadDatagramsAndStaysSmall) {
  Program orvane({.settings = R"({"IsEulaAccepted": true})", .size = "320x180"});
  ASSERT_TRUE(orvane.Run("click Flight\nwait 0.5"));
  int sent = 0;
  {
    const TakFlood flood;
    ASSERT_TRUE(orvane.Run("wait 3"));
    // Read while the flood still runs, so it is a lower bound on what was sent.
    sent = flood.sent;
  }
  ASSERT_TRUE(orvane.WaitForLog("more in the last 10 s", 20s));
  EXPECT_TRUE(orvane.Run("wait 0.2"));
  EXPECT_EQ(orvane.Quit(), 0);

  const std::string log = orvane.Log();
  const std::string_view line = "[E] [TelemetrySourceTak] Udp service failure: the datagram holds no event";
  // With few datagrams sent, a small log would prove nothing. One line of 73 characters for each
  // of 10,000 would take 730,000 bytes, against the 20,000 allowed below.
  EXPECT_GT(sent, 10'000);
  // The summary repeats the line before its "… and", so it counts as one occurrence beside the
  // five plain ones.
  EXPECT_EQ(Occurrences(log, line), 5 + 1) << log;
  EXPECT_THAT(log, HasSubstr(fmt::format("{} … and ", line)));
  EXPECT_LT(log.size(), 20'000u);
  EXPECT_LT(orvane.Process().Errors().size(), 20'000u);
  fmt::print("{} datagrams in 3 s: {} bytes of log, {} of standard error\n", sent, log.size(),
             orvane.Process().Errors().size());
}

TEST(HardToBreakLog, EscapesANewLineThatATrafficReportHolds) {
  Program orvane({.settings = R"({"LogSetting": {"MinimumLogLevel": 1, "LogEvents": true}})", .size = "320x180"});
  ASSERT_TRUE(orvane.Run("wait 0"));
  const std::string forged = "[2026-01-01 00:00:00.000 Z] [E] [ServiceBuilder] Forged";
  // The doubled backslashes leave the escapes to the parser of the message's text, so the field
  // itself holds a real line feed, carriage return and escape character.
  EnvelopeSender().Send(EnvelopeBuilder().Telemetry(
      "adsb_icao_code: '461F32\\n{}\\r\\x1B[2J' adsb_warning_level: LEVEL_2 adsb_relative_direction: NORTH_EAST "
      "adsb_distance: 1800",
      forged));

  ASSERT_TRUE(orvane.WaitForLog("IcaoCode = 461F32"));
  EXPECT_THAT(orvane.Log(), HasSubstr(fmt::format("IcaoCode = 461F32\\n{}\\r\\x1B[2J, ", forged)));
  // Unescaped, the line feed would put the forged entry at the start of a line, where it looks
  // like a real one.
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("\n" + forged)));
  EXPECT_EQ(orvane.Quit(), 0);
  EXPECT_THAT(orvane.Process().Errors(), HasSubstr("IcaoCode = 461F32\\n["));
}

TEST(HardToBreakLog, FramesGoOnAndTheProgramEndsWhileNobodyReadsStandardError) {
  const TemporaryFolder folder;
  const std::filesystem::path pipe = folder / "stderr";
  // Opened for reading and writing at once, the pipe needs no other process to open it, and a
  // write to it blocks once it is full instead of failing for want of a reader.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Standard error is a pipe whose other end the program holds itself and never reads.
  Program orvane({.settings = R"({"IsEulaAccepted": true, "LogSetting": {"MinimumLogLevel": 0, "LogEvents": true}})",
                  .size = "320x180",
                  .launcher = {"sh", "-c", "exec 2<>\"$0\"; exec \"$@\"", pipe.string()}});
  ASSERT_TRUE(AnswersWithin(orvane, "click Flight\nwait 0.5", 60s));
  EnvelopeSender sender;
  EnvelopeBuilder drone;
  {
    // Its threads log the flood, and its main thread the events of the telemetry.
    const TakFlood flood;
    for (int i = 0; i < 4; ++i) {
      sender.Send(drone.FullTelemetry());
      ASSERT_TRUE(AnswersWithin(orvane, "wait 0.5", 20s)) << i;
    }
  }
  EXPECT_TRUE(orvane.WaitForLog("more in the last 10 s", 20s));
  sender.Send(drone.FullTelemetry());
  EXPECT_TRUE(AnswersWithin(orvane, "wait 0.5", 20s));

  const auto signalled = SteadyClock::now();
  orvane.Process().SendSignal(SIGTERM);
  EXPECT_EQ(orvane.Process().WaitForExit(20s), 0);
  // Stricter than the wait above, which only bounds a hang: an exit after 12 s passes there and
  // fails here.
  EXPECT_LT(SteadyClock::now() - signalled, 10s);
}

// A name server that hears every query and answers none, in place of the system's, for as long as it exists.
class SilentNameServer {
 public:
  SilentNameServer() {
    // One attempt of 30 s keeps the lookup pending far longer than the 5 s in which the program
    // must quit.
    WriteFile(folder / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    // The bind mount covers the system's file without changing it, and needs the right to mount.
    if (mount((folder / "resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
      throw std::system_error(errno, std::generic_category(), "Could not lay a name server over /etc/resolv.conf");
    }
    socket.StartReceiving(Logger("SilentNameServer"),
                          [this](ByteView /*query*/, const Endpoint& /*sender*/) { queries.fetch_add(1); });
  }
  // Runs before the members are destroyed, so the mount is gone before the folder that holds its
  // source.
  ~SilentNameServer() { umount("/etc/resolv.conf"); }
  SilentNameServer(const SilentNameServer&) = delete;
  SilentNameServer& operator=(const SilentNameServer&) = delete;

  std::atomic<int> queries = 0;

 private:
  TemporaryFolder folder;
  // The port at which resolvers ask, as resolv.conf names only an address.
  UdpSocket socket{53};
};

TEST(HardToBreakQuit, QuitsWhileTheNameOfThePartnerBrokerIsLookedUp) {
  // Declared before the program, so that the program starts with this name server in place and is
  // gone before it is removed.
  SilentNameServer nameServer;
  Program orvane({.settings = R"({"KestrafeedSetting": {"MqttServerHost": "broker.unanswered.test",
      "MqttServerPort": 8883, "MqttServerUsername": "pilot", "MqttServerPassword": "secret"}})",
                  .size = "320x180"});
  ASSERT_TRUE(orvane.Run("wait 0"));
  // A query heard shows that the lookup has begun; quitting earlier could miss the case under
  // test.
  ASSERT_TRUE(PumpUntil([&] { return nameServer.queries > 0; }));
  ASSERT_TRUE(orvane.Run("wait 0.5"));

  const auto asked = SteadyClock::now();
  EXPECT_EQ(orvane.Quit(), 0);
  const Duration quit = SteadyClock::now() - asked;
  EXPECT_LT(quit, 5s) << "The resolver gives up after 30 s";
  fmt::print("Quit in {:.2f} s\n", ToSeconds(quit));
}

}  // namespace
}  // namespace Corvendale::Testing
