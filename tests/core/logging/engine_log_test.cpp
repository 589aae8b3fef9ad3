#include "core/logging/engine_log.h"

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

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

  // The queue may fill more than once while the reader catches up, and each time its count is written, just before
  // the next line that finds room: the writer's own if the queue emptied before the writer ended, else an "After".
  // Every line is either written or counted, the "After" lines too. Each line is read once, so the reader keeps up
  // however slowly it is scheduled.
  const std::regex note(R"(warning: (\d+) lines of this log were dropped while standard error took nothing)");
  std::string unread;
  std::ptrdiff_t written = 0;
  int counted = 0;
  int sent = 0;
  int seen = 0;
  bool noteBefore = false;
  std::string lastLine;
  std::vector<std::string> afterNotes;
  std::vector<std::string> others;
  ASSERT_TRUE(Testing::PumpUntil([&] {
    unread += Read();
    std::size_t begin = 0;
    for (std::size_t end = unread.find('\n'); end != unread.npos; begin = end + 1, end = unread.find('\n', begin)) {
      const std::string_view taken = std::string_view(unread).substr(begin, end - begin);
      if (noteBefore) afterNotes.emplace_back(taken.substr(0, 20));
      noteBefore = false;
      std::match_results<std::string_view::const_iterator> found;
      if (taken == line) {
        ++written;
      } else if (taken == "warning: After") {
        ++seen;
      } else if (std::regex_match(taken.begin(), taken.end(), found, note)) {
        counted += std::stoi(found.str(1));
        noteBefore = true;
      } else {
        others.emplace_back(taken.substr(0, 80));
      }
      lastLine = taken;
    }
    unread.erase(0, begin);
    if (sent > 0 && counted > 0 && written + counted + seen == kLines + sent) return true;
    // A line after the writer's, which finds the queue with room once standard error takes again.
    EngineLog::Warning("After");
    ++sent;
    return false;
  })) << "written "
      << written << ", counted " << counted << ", " << seen << " of " << sent << " seen";
  EXPECT_LE(written * static_cast<std::ptrdiff_t>(line.size()), 2 * EngineLog::kQueueBytes + 65536);
  EXPECT_THAT(others, testing::IsEmpty());
  EXPECT_THAT(afterNotes, testing::Each(testing::AnyOf(line.substr(0, 20), "warning: After")));
  EXPECT_FALSE(noteBefore) << "A count was written with no line after it";
  EXPECT_EQ(lastLine, "warning: After");
}

}  // namespace
}  // namespace Corvendale
