/*
 * Runs the built program as a child process and judges it by what can be seen from outside: exit
 * status, output, error text, log and data folder. The tests of an orderly end start a Program,
 * let one script finish so that the start is surely over, bring about the end in a different way
 * each and hand over to one shared check. The tests of failed starts and of help use ChildProcess
 * directly, because those runs end by themselves without a script.
 */
#include "tests/system/support/program.h"

#include <csignal>

#include "tests/system/support/virtual_desktop.h"

namespace Corvendale::Testing {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

// `cause`: what the log gives as the end from outside.
void ExpectOrderlyEnd(Program& orvane, std::string_view cause) {
  // The wait comes first because the log's last lines are written during the shutdown, and a log
  // read earlier could lack them.
  EXPECT_EQ(orvane.Process().WaitForExit(), 0) << orvane.Process().Errors();
  const std::string log = orvane.Log();
  EXPECT_THAT(log, EndsWith("Closing down logging...\n"));
  EXPECT_THAT(log, Not(HasSubstr("called unexpectedly")));
  EXPECT_THAT(log, HasSubstr(fmt::format("[ApplicationLifecycleHandler] Asked to quit from outside: {}\n", cause)));
  EXPECT_THAT(log, HasSubstr("Received quit request with reason: External."));
  EXPECT_THAT(log, Not(HasSubstr("UserInitiated")));
}

TEST(Program, FirstStartWritesTheSettingsAndTheLog) {
  Program orvane;
  ASSERT_TRUE(orvane.Run("# a comment\n\nwait 0.1  # another"));
  orvane.Process().CloseInput();
  ExpectOrderlyEnd(orvane, "the script ended");
  EXPECT_THAT(ReadFile(orvane.DataFolder() / "OrvaneSettings.dat"), HasSubstr("LogSetting"));
  const std::string log = orvane.Log();
  std::size_t at = 0;
  for (const char* line :
       {"Application: ", "Debug mode: ", "Creating default services with config:", "User data path: ",
        "Default services created", "Current quality level: ", "Disposing services..."}) {
    // Each search starts at the previous hit, so the lines must appear in this order, though
    // others may stand between them.
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << '\n' << log;
  }
}

TEST(Program, QuitsInOrderOnASignalEvenDuringACommand) {
  for (const auto& [signal, name] : {std::pair(SIGTERM, "SIGTERM"), {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
    Program orvane;
    ASSERT_TRUE(orvane.Run("wait 0"));
    // Written past Run, which would block until the command is done. The wait is so long that the
    // signal can't find it finished.
    orvane.Process().Write("wait 1000\n");
    orvane.Process().SendSignal(signal);
    ExpectOrderlyEnd(orvane, name);
  }
}

TEST(Program, QuitsInOrderWhenItsWindowIsClosed) {
  const VirtualDesktop desktop;
  Program orvane(desktop.WindowLaunch());
  ASSERT_TRUE(orvane.Run("expect Right-drag"));
  desktop.CloseWindows();
  ExpectOrderlyEnd(orvane, "the display was closed");
}

TEST(Program, AFailedStartPrintsOneLine) {
  const TemporaryFolder folder;
  // A plain file, so that no folder can be made at file/data below.
  WriteFile(folder / "file", "");
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  const Case cases[] = {{{"--colour"}, 2, "--colour"},
                        {{"--size", "0x100"}, 2, "--size"},
                        {{"--display", "hologram"}, 2, "--display"},
                        {{"--display", "window"}, 1, "there is no display"},
                        {{"--display", "xr"}, 1, "headset"},
                        {{"--display", "offscreen", "--data-dir", folder / "file/data"}, 1, "data folder"},
                        {{"--display", "offscreen", "--script", folder / "missing"}, 1, "Cannot open the script"}};
  for (auto [command, status, message] : cases) {
    command.insert(command.begin(), BuildPath("orvane"));
    ChildProcess orvane(command, ProgramEnvironment({{"XDG_DATA_HOME", folder.Path()}}));
    EXPECT_EQ(orvane.WaitForExit(), status) << message;
    EXPECT_THAT(orvane.Errors(), HasSubstr(message));
    // Exactly one newline: a usage text or a second message after the error would fail the case.
    EXPECT_EQ(std::ranges::count(orvane.Errors(), '\n'), 1) << orvane.Errors();
  }
}

TEST(Program, PrintsHelpAndVersion) {
  for (const auto& [option, text] : {std::pair("--help", "--data-dir"), std::pair("--version", "orvane 1.")}) {
    ChildProcess orvane({BuildPath("orvane"), option});
    EXPECT_EQ(orvane.WaitForExit(), 0);
    EXPECT_THAT(orvane.Output(), HasSubstr(text));
  }
}

}  // namespace
}  // namespace Corvendale::Testing
