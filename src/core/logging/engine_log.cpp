#include "core/logging/engine_log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <poll.h>
#include <unistd.h>

#include "core/async/clock.h"
#include "core/logging/log_tap.h"
#include "core/logging/log_text.h"
#include "core/logging/stack_trace.h"

namespace Corvendale {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// How long the end of the program waits for standard error to take the last queued lines.
constexpr Duration kGraceAtEnd = 500ms;
// How long a stop may go unseen while standard error takes nothing.
constexpr int kPollMilliseconds = 100;

std::string_view Label(EngineLogType type) {
  switch (type) {
    case EngineLogType::Log:
      return "";
    case EngineLogType::Warning:
      return "warning: ";
    default:
      return "error: ";
  }
}

std::string DroppedNote(std::size_t count) {
  return fmt::format("warning: {} lines of this log were dropped while standard error took nothing\n", count);
}

// Writes to standard error only as much as it takes at once, pieces of at most PIPE_BUF bytes after it said it takes
// more, so that a write never waits for a reader. Gives up when standard error fails, or when it has taken nothing
// until `giveUp` says so.
template <class GiveUp>
void WriteOut(std::string_view bytes, const GiveUp& giveUp) {
  while (!bytes.empty()) {
    pollfd output{.fd = STDERR_FILENO, .events = POLLOUT};
    const int ready = poll(&output, 1, giveUp.waitMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (output.revents & (POLLERR | POLLNVAL)) != 0) return;
    if (ready == 0) {
      if (giveUp()) return;
      continue;
    }
    const ssize_t written = write(STDERR_FILENO, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Gives up at once: for lines that come after the writer has ended.
struct AtOnce {
  int waitMilliseconds = 0;
  bool operator()() const { return true; }
};

// Standard error with a queue in front of it and a thread of its own behind it.
class ErrorOutput {
 public:
  ErrorOutput() : thread([this] { Run(); }) {}

  void Append(std::string_view line) {
    {
      const std::scoped_lock lock(mutex);
      if (queued.size() + line.size() > EngineLog::kQueueBytes) {
        ++dropped;
        return;
      }
      if (dropped > 0) queued += DroppedNote(std::exchange(dropped, 0));
      queued += line;
    }
    wake.notify_one();
  }

  // Returns once the queue is written, or standard error has taken nothing for a while.
  void Stop() {
    {
      const std::scoped_lock lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    thread.join();
  }

 private:
  // Waits for standard error until the program ends, and then only a little longer.
  struct UntilStopped {
    bool operator()() const {
      if (!owner.stopping.load()) return false;
      if (!deadline) deadline = std::chrono::steady_clock::now() + kGraceAtEnd;
      return std::chrono::steady_clock::now() >= *deadline;
    }
    const ErrorOutput& owner;
    int waitMilliseconds = kPollMilliseconds;
    mutable std::optional<SteadyTime> deadline;
  };

  void Run() {
    const UntilStopped giveUp{*this};
    std::string batch;
    while (true) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !queued.empty(); });
        if (queued.empty() && dropped > 0) queued = DroppedNote(std::exchange(dropped, 0));
        if (queued.empty()) return;
        batch.swap(queued);
      }
      WriteOut(batch, giveUp);
      batch.clear();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::string queued;                  // guarded by mutex
  std::size_t dropped = 0;             // guarded by mutex
  std::atomic<bool> stopping = false;  // written under mutex
  std::thread thread;
};

// Trivially destructible but for the holder, so that the engine's log works while other statics are made and
// destroyed.
constinit std::mutex outputMutex;

// Ends the writer with the program.
constinit struct OutputHolder {
  ~OutputHolder() {
    std::unique_lock lock(outputMutex);
    ErrorOutput* const ending = std::exchange(output, nullptr);
    ended = true;
    lock.unlock();
    if (ending == nullptr) return;
    ending->Stop();
    delete ending;  // NOLINT(cppcoreguidelines-owning-memory): created below, for the life of the program
  }
  ErrorOutput* output = nullptr;  // guarded by outputMutex
  bool ended = false;             // guarded by outputMutex
} holder;

void Append(std::string_view line) {
  const std::scoped_lock lock(outputMutex);
  if (holder.ended) return WriteOut(line, AtOnce{});
  if (holder.output == nullptr) holder.output = new ErrorOutput;  // NOLINT(cppcoreguidelines-owning-memory)
  holder.output->Append(line);
}

constinit std::atomic<bool> stackTracesOnErrors = false;

}  // namespace

LogLevel LevelOf(EngineLogType type) {
  switch (type) {
    case EngineLogType::Log:
      return LogLevel::Information;
    case EngineLogType::Warning:
      return LogLevel::Warning;
    case EngineLogType::Exception:
      return LogLevel::Critical;
    default:
      return LogLevel::Error;
  }
}

void EngineLog::SetStackTraces(bool onErrors) { stackTracesOnErrors = onErrors; }

void EngineLog::Write(const EngineLogMessage& message) {
  if (message.stackTrace.empty() && message.type != EngineLogType::Warning && message.type != EngineLogType::Log &&
      stackTracesOnErrors) {
    const std::string trace = CurrentStackTrace(1);
    EngineLogMessage traced = message;
    traced.stackTrace = trace;
    if (!trace.empty()) return Write(traced);
  }
  fmt::memory_buffer line;
  line.append(Label(message.type));
  AppendEscaped(line, message.text, message.escaped ? LineFeeds::Keep : LineFeeds::Escape);
  if (!message.stackTrace.empty()) {
    line.push_back('\n');
    AppendEscaped(line, message.stackTrace, LineFeeds::Keep);
  }
  line.push_back('\n');
  Append({line.data(), line.size()});
  LogTap<EngineLogMessage>::Send(message);
}

void EngineLog::Exception(const std::exception_ptr& failure) {
  const std::string text = DescribeInFullEscaped(failure);
  Write({.type = EngineLogType::Exception, .text = text, .escaped = true});
}

}  // namespace Corvendale
