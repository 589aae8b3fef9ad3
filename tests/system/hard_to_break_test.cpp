#include <csignal>
#include <thread>

#include "backend/auth/auth_service.h"
#include "core/net/udp_socket.h"
#include "core/settings/user_data.h"
#include "tests/links/support/hostile_datagrams.h"
#include "tests/links/support/tak_sender.h"
#include "tests/support/waiting.h"
#include "tests/system/support/backend_fixture.h"
#include "tests/system/support/calibration.h"
#include "tests/telemetry/support/envelope_builder.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(HardToBreak, GarbageOnEveryPortLeavesTheTelemetryWorking) {
  Program orvane({.settings = R"({"IsEulaAccepted": true, "LogSetting": {"MinimumLogLevel": 1, "LogEvents": true}})",
                  .size = "320x180"});
  ASSERT_TRUE(orvane.Run("click Flight\nwait 0.5"));
  const std::vector<Endpoint> ports = ListeningPorts();
  {
    const std::jthread flood([&](const std::stop_token& stop) {
      // Without the traffic warning that the test waits for.
      GarbageDatagrams garbage(EnvelopeBuilder().Telemetry("altitude_agl: 42").SerializeAsString(), 15);
      UdpSocket socket(0, {.multicastTimeToLive = 1});
      while (!stop.stop_requested()) {
        for (const Endpoint& port : ports) socket.SendTo(port, garbage.Next());
        std::this_thread::sleep_for(1ms);
      }
    });
    ASSERT_TRUE(orvane.Run("wait 3"));
  }
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("WarningLevel = Level2, IcaoCode = 461F32")));
  EnvelopeSender().Send(EnvelopeBuilder().FullTelemetry());
  EXPECT_TRUE(orvane.WaitForLog("WarningLevel = Level2, IcaoCode = 461F32", 20s));
  EXPECT_TRUE(orvane.Run("wait 0.2"));
  EXPECT_EQ(orvane.Quit(), 0);
}

// A stranger on the TAK group sends the drone's events with a detail that opens some 21,700 elements, in the largest
// datagrams there are and as fast as loopback takes them, for 3 s. Memory stays near its calm size, the refusals are
// counted in the log, and the frames go on.
TEST(HardToBreak, AFloodOfDeeplyNestedTakEventsIsCountedAndKeepsNothing) {
  // ASan keeps a quarter of a gigabyte of freed blocks from reuse; without it the program grows by a few megabytes.
  constexpr double kMostGrowthMegabytes = 400;
  Program orvane(InFlight({.size = "320x180"}));
  const double calmMegabytes = orvane.SettledMegabytes();
  {
    const std::jthread flood([] {
      const std::string nested = TakDroneDatagram({.xmlDetail = TakDetailNestedToTheBrim()});
      const std::string controller = TakControllerDatagram();
      UdpSocket socket(0);
      const auto end = std::chrono::steady_clock::now() + 3s;
      for (int sent = 0; std::chrono::steady_clock::now() < end; ++sent) {
        try {
          socket.SendTo({*IpAddress::Parse("239.2.3.1"), 6969}, sent % 50 == 0 ? controller : nested);
        } catch (const std::exception&) {
          // The socket's buffer is full: the system takes no more just now.
        }
      }
    });
    ASSERT_TRUE(orvane.Run("wait 3"));
  }
  ASSERT_TRUE(orvane.Run("wait 0.5"));
  EXPECT_LT(orvane.Stats().at("rss_mb"), calmMegabytes + kMostGrowthMegabytes);
  EXPECT_TRUE(orvane.WaitForLog("Udp service failure: The detail is nested deeper than 32 elements … and"));
  EXPECT_EQ(orvane.Quit(), 0);
}

// A drone whose status text changes with every report, as an autopilot's that reports a cell's voltage does, leaves
// only its newest texts in the feed, which the Diagnostics page shows whole.
TEST(HardToBreak, AChattyDroneLeavesOnlyItsNewestTextsInTheFeed) {
  Program orvane(InFlight({.size = "320x180"}));
  ASSERT_TRUE(orvane.Run("click Diagnostics"));
  EnvelopeBuilder drone;
  EnvelopeSender sender;
  const auto text = [](int i) { return fmt::format("Battery cell {:04} at {:.2f} V", 412 + i % 4, 3 + i / 4 * 0.01); };
  constexpr int kReports = 150;
  for (int i = 0; i < kReports; ++i) {
    sender.Send(drone.Telemetry("system_status_message: '{}' system_status_warning_level: WARNING", text(i)));
    // Paced, so that the socket's buffer never drops one.
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(orvane.Run("expect " + text(kReports - 1)));
  std::size_t mostInOneText = 0;
  for (const std::string& shown : orvane.Texts()) {
    std::size_t count = 0;
    for (std::size_t at = shown.find("Battery cell"); at != std::string::npos;
         at = shown.find("Battery cell", at + 1)) {
      ++count;
    }
    mostInOneText = std::max(mostInOneText, count);
  }
  EXPECT_EQ(mostInOneText, 20U);
  EXPECT_EQ(orvane.Quit(), 0);
}

// A sender's figures that no aircraft can have read as unknown, not as "NaN°" or as a distance below zero.
TEST(HardToBreak, ImpossibleAdsbFiguresReadAsUnknown) {
  Program orvane(InFlight({.size = "320x180"}));
  ASSERT_TRUE(orvane.Run("wait 0"));
  EnvelopeSender().Send(
      EnvelopeBuilder().Telemetry("adsb_icao_code: '4601F2' adsb_warning_level: LEVEL_3 adsb_relative_direction: "
                                  "NORTH_EAST adsb_heading_deg: nan adsb_distance: -700"));
  EXPECT_TRUE(orvane.Run("expect Plane 0: High Dir: Northeast Head: Unknown"));
  EXPECT_EQ(orvane.Quit(), 0);
}

// A drone whose clock runs an hour ahead: its aircraft still leave the compass ring, 30 to 40 s after they were heard.
TEST(HardToBreak, AnAircraftStampedAheadOfTheClockStillLeavesTheRing) {
  Program orvane(
      InFlight({.settings = R"({"LogSetting": {"MinimumLogLevel": 1, "LogEvents": true}})", .size = "320x180"}));
  ASSERT_TRUE(orvane.Run("wait 0"));
  EnvelopeBuilder drone;
  DataEnvelope report = drone.Telemetry(
      "adsb_icao_code: '4601F2' adsb_warning_level: LEVEL_3 adsb_relative_direction: EAST adsb_distance: 700");
  report.mutable_vehicle_telemetry()->set_timestamp(Clock::UnixMilliseconds() + 3'600'000);
  EnvelopeSender().Send(report);
  ASSERT_TRUE(orvane.WaitForLog("CompassRingWarningEvent(Dir = East, Level = Level3, Count = 1)", 20s));
  EXPECT_TRUE(orvane.WaitForLog("CompassRingWarningEvent(Dir = East, Level = Unknown, Count = 0)", 60s));
  EXPECT_EQ(orvane.Quit(), 0);
}

// A hand edit that writes a whole number as 150.0 keeps every setting, the licence's acceptance too; and of two
// damaged files, the second is kept beside the first.
TEST(HardToBreak, HandEditedSettingsKeepTheirValuesAndEveryDamagedFile) {
  const TemporaryFolder data;
  const std::filesystem::path settings = data / "OrvaneSettings.dat";
  {
    Program orvane({.settings = R"({"IsEulaAccepted": true, "JitterbufferLatencyMs": 150.0})",
                    .dataFolder = data.Path(),
                    .size = "320x180"});
    ASSERT_TRUE(orvane.Run("click Flight"));
    EXPECT_EQ(orvane.Quit(), 0);
  }
  EXPECT_THAT(ReadFile(settings), HasSubstr("\"JitterbufferLatencyMs\": 150,"));
  EXPECT_THAT(ReadFile(settings), HasSubstr("\"IsEulaAccepted\": true,"));

  const std::string damaged[] = {R"({"IsEulaAccepted": true, "JitterbufferLatencyMs": 150.5})",
                                 R"({"IsEulaAccepted": tru)"};
  for (const std::string& text : damaged) {
    Program orvane({.settings = text, .dataFolder = data.Path(), .size = "320x180"});
    ASSERT_TRUE(orvane.Run("wait 0"));
    EXPECT_EQ(orvane.Quit(), 0);
  }
  EXPECT_EQ(ReadFile(data / "OrvaneSettings.dat.bad"), damaged[0]);
  EXPECT_EQ(ReadFile(data / "OrvaneSettings.dat.bad.2"), damaged[1]);
}

// The first temporary file in the folder.
std::optional<std::filesystem::path> Temporary(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".tmp") return entry.path();
  }
  return std::nullopt;
}

// Whether a save has begun to write its temporary file. The file may be gone again by the time it is looked at.
bool IsWriting(const std::filesystem::path& folder) {
  const auto temporary = Temporary(folder);
  std::error_code failure;
  return temporary && std::filesystem::file_size(*temporary, failure) > 0 && !failure;
}

// A kill in the middle of a save leaves a temporary file as large as what was written so far. The next start removes
// it, and nothing else: not a running writer's, not a link that only looks like one.
TEST(HardToBreak, TheNextStartRemovesWhatASaveCutShortByAKillLeft) {
  const TemporaryFolder data;
  const TemporaryFolder outside;
  const std::filesystem::path settings = data / "OrvaneSettings.dat";
  // So large that the save at the start takes a while.
  const std::string large = fmt::format(R"({{"IsEulaAccepted": true, "ParrotRtspConnectionString": "rtsp://{}"}})",
                                        std::string(32 << 20, 'a'));
  std::optional<std::filesystem::path> leftover;
  for (int attempt = 0; attempt < 10 && !leftover; ++attempt) {
    WriteFile(settings, large);
    Program orvane({.dataFolder = data.Path(), .size = "320x180"});
    EXPECT_TRUE(PumpUntil([&] { return IsWriting(data.Path()) || orvane.Process().HasExited(); }, 120s));
    orvane.Process().SendSignal(SIGKILL);
    ASSERT_EQ(orvane.Process().WaitForExit(), 128 + SIGKILL);
    leftover = Temporary(data.Path());
  }
  ASSERT_TRUE(leftover) << "No kill came in the middle of a save";
  EXPECT_GT(std::filesystem::file_size(*leftover), 0U);
  const std::string killed = leftover->stem().extension().string().substr(1);  // PID-COUNT
  const std::filesystem::path running = fmt::format("{}.{}-0.tmp", settings.string(), getpid());
  const std::filesystem::path link = fmt::format("{}.{}9.tmp", settings.string(), killed);
  WriteFile(running, "being written");
  WriteFile(outside / "precious", "mine");
  std::filesystem::create_symlink(outside / "precious", link);

  Program orvane({.dataFolder = data.Path(), .size = "320x180"});
  ASSERT_TRUE(orvane.Run("wait 0"));

  EXPECT_FALSE(std::filesystem::exists(*leftover));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(outside / "precious"), "mine");
  EXPECT_TRUE(UserDataFile::Parse(ReadFile(settings)).IsEulaAccepted);
  EXPECT_THAT(orvane.Process().Errors(), HasSubstr("Removed what an interrupted save left: " + leftover->string()));
  EXPECT_EQ(orvane.Quit(), 0);
}

using KilledTest = PilotTest;

// Killed again and again while it starts, refreshes the login and saves settings.
TEST_F(KilledTest, LosesNeitherSettingsNorLogin) {
  const Launch launch = Pilot();
  std::string toggles = "click Demo\nexpect-no Set Drone Position\nclick Map Settings\n";
  for (int i = 0; i < 20; ++i) toggles += "click North Up\nclick Satellite Imagery\n";
  const std::filesystem::path settings = data / "OrvaneSettings.dat";
  for (int round = 0; round < 12; ++round) {
    {
      Program orvane(launch);
      // Even rounds kill it in its start, where it refreshes the login; odd ones amid the saves of the clicks.
      if (round % 2 == 0) {
        orvane.Process().Write(toggles);
        std::this_thread::sleep_for(round * 100ms);
      } else {
        const std::string before = ReadFile(settings);
        ASSERT_TRUE(orvane.Run("wait 0"));
        orvane.Process().Write(toggles);
        ASSERT_TRUE(PumpUntil([&] { return ReadFile(settings) != before; }, 30s));
        std::this_thread::sleep_for(round * 9ms);
      }
      orvane.Process().SendSignal(SIGKILL);
      ASSERT_EQ(orvane.Process().WaitForExit(), 128 + SIGKILL);
    }
    ExpectWhole(fmt::format("round {}", round));
  }
  Program orvane(launch);
  EXPECT_TRUE(orvane.WaitForLog("Successfully refreshed current authorization"));
  EXPECT_EQ(orvane.Quit(), 0);
  ExpectWhole("after a quit");
}

// The pilot's data folder on a small disk that something else has filled.
class FullDiskTest : public PilotTest {
 public:
  // Mounts the disk in a namespace of the program's own, and copies what the program has left on it into `after`.
  Launch OnFullDisk() const {
    Launch launch = Pilot();
    launch.dataFolder = disk.Path();
    const std::string mountAndRun = fmt::format(
        "set -e; mount -t tmpfs -o size=1m tmpfs '{0}'; cp -a '{1}/.' '{0}'; dd if=/dev/zero of='{0}/filler' bs=4k "
        "2>/dev/null || true; set +e; \"$@\"; status=$?; rm '{0}/filler'; cp -a '{0}/.' '{2}'; exit $status",
        disk.Path().string(), data.Path().string(), after.Path().string());
    launch.launcher = {"unshare", "-m", "sh", "-c", mountAndRun, "sh"};
    return launch;
  }

  TemporaryFolder disk;
  TemporaryFolder after;
};

TEST_F(FullDiskTest, RunsOnAndKeepsSettingsAndLogin) {
  const std::string settings = ReadFile(data / "OrvaneSettings.dat");
  const std::string token = ReadFile(tokenFile);
  {
    Program orvane(OnFullDisk());
    ASSERT_TRUE(orvane.Run("click Demo\nexpect-no Set Drone Position\nclick Map Settings\nclick North Up"));
    const auto hasError = [&](std::string_view error) {
      return orvane.Process().Errors().find(error) != std::string::npos;
    };
    ASSERT_TRUE(PumpUntil([&] { return hasError("Caught exception while trying to write auth token to file"); }, 30s));
    ASSERT_TRUE(orvane.Run("click Satellite Imagery\nwait 1\nexpect Satellite Imagery"));
    EXPECT_EQ(orvane.Quit(), 0);
    EXPECT_TRUE(hasError("Could not save user data to: " + (disk / "OrvaneSettings.dat").string()));
  }
  EXPECT_EQ(ReadFile(after / "OrvaneSettings.dat"), settings);
  EXPECT_EQ(ReadFile(after / tokenFile.filename().string()), token);
}

}  // namespace
}  // namespace Corvendale::Testing
