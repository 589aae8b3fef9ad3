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

std::ptrdiff_t Occurrences(std::string_view text, std::string_view part) {
  std::ptrdiff_t count = 0;
  for (auto at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
  return count;
}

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

  // The queue may fill more than once while the reader catches up, and each time its count is written. Every line is
  // either written or counted, the "After" lines too.
  std::string taken;
  const std::regex note(R"(warning: (\d+) lines of this log were dropped while standard error took nothing\n)");
  std::ptrdiff_t written = 0;
  int counted = 0;
  int sent = 0;
  std::ptrdiff_t seen = 0;
  std::string afterLastNote;
  ASSERT_TRUE(Testing::PumpUntil([&] {
    taken += Read();
    written = std::ranges::count(taken, 'x') / static_cast<std::ptrdiff_t>(line.size());
    seen = Occurrences(taken, "warning: After\n");
    counted = 0;
    for (std::sregex_iterator found(taken.begin(), taken.end(), note), end; found != end; ++found) {
      counted += std::stoi(found->str(1));
      afterLastNote = found->suffix().str();
    }
    if (sent > 0 && counted > 0 && written + counted + seen == kLines + sent) return true;
    // A line after the writer's, which finds the queue with room once standard error takes again.
    EngineLog::Warning("After");
    ++sent;
    return false;
  })) << "written "
      << written << ", counted " << counted << ", " << seen << " of " << sent << " seen";
  EXPECT_LE(written * static_cast<std::ptrdiff_t>(line.size()), 2 * EngineLog::kQueueBytes + 65536);
  EXPECT_THAT(afterLastNote, testing::StartsWith("warning: After\n"));
}

}  // namespace
}  // namespace Corvendale
