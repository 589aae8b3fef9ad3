#include "core/logging/engine_log.h"

#include <atomic>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include "tests/support/waiting.h"

namespace Corvendale {
namespace {

// Standard error is a pipe that the test reads only when it chooses to.
class StalledStandardError : public testing::Test {
 public:
  StalledStandardError() {
    EXPECT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
    EXPECT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    std::fflush(stderr);
    dup2(ends[1], STDERR_FILENO);
  }
  ~StalledStandardError() override {
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(ends[0]);
    close(ends[1]);
  }

  // What standard error has taken since the last call.
  std::string Read() const {
    std::string text;
    std::array<char, 65536> piece{};
    for (ssize_t length = 0; (length = read(ends[0], piece.data(), piece.size())) > 0;) {
      text.append(piece.data(), static_cast<std::size_t>(length));
    }
    return text;
  }

 private:
  std::array<int, 2> ends{};
  const int saved = dup(STDERR_FILENO);
};

TEST_F(StalledStandardError, NoCallerWaitsAndWhatFindsTheQueueFullIsCounted) {
  constexpr int kLines = 1000;
  const std::string line(999, 'x');
  std::atomic<bool> done = false;
  {
    const std::jthread writer([&] {
      for (int i = 0; i < kLines; ++i) EngineLog::Info(line);
      done = true;
    });
    const bool inTime = Testing::PumpUntil([&] { return done.load(); }, 10s);
    // A writer that waits for the reader would otherwise wait for ever.
    while (!done) Read();
    ASSERT_TRUE(inTime) << "The writer waited for standard error";
  }

  std::string taken;
  const std::regex note(R"(warning: (\d+) lines of this log were dropped while standard error took nothing\n)");
  std::smatch found;
  ASSERT_TRUE(Testing::PumpUntil([&] {
    EngineLog::Warning("After");
    taken += Read();
    return std::regex_search(taken, found, note);
  }));
  const auto written = std::ranges::count(taken, 'x') / static_cast<std::ptrdiff_t>(line.size());
  EXPECT_EQ(written + std::stoi(found.str(1)), kLines);
  EXPECT_LE(written * static_cast<std::ptrdiff_t>(line.size()), 2 * EngineLog::kQueueBytes + 65536);
  EXPECT_THAT(found.suffix().str(), testing::StartsWith("warning: After\n"));
}

}  // namespace
}  // namespace Corvendale
