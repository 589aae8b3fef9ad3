/*
 * Turns log entries into text lines and collects them from two taps, one for the loggers and one
 * for the engine. Both end in Add(), and one mutex guards the lines, since any thread may log.
 */
#include "tests/support/log_capture.h"

#include <algorithm>
#include <iterator>

namespace Corvendale::Testing {

namespace {

template <class Out>
Out WriteLineOf(Out out, const LogEntry& entry) {
  // Writing straight to the output iterator spares a temporary string for the line.
  return fmt::format_to(out, "[{}] [{}] {}{}{}", LogManager::LogLevelShort(entry.level), entry.category, entry.message,
                        entry.failure ? ": " : "", Describe(entry.failure));
}

}  // namespace

std::string LineOf(const LogEntry& entry) {
  std::string line;
  WriteLineOf(std::back_inserter(line), entry);
  return line;
}

void AppendLineOf(std::string& text, const LogEntry& entry) {
  WriteLineOf(std::back_inserter(text), entry);
  text += '\n';
}

// The taps are the last members, so they start after the mutex and the lines exist and end before
// those go.
LogCapture::LogCapture()
    : loggers([this](const LogEntry& entry) { Add(entry); }), engine([this](const EngineLogMessage& message) {
        Add({LevelOf(message.type), "Engine", message.text});
      }) {}

void LogCapture::Add(const LogEntry& entry) {
  const std::scoped_lock lock(mutex);
  lines.push_back(LineOf(entry));
}

std::vector<std::string> LogCapture::Lines() const {
  const std::scoped_lock lock(mutex);
  return lines;
}

std::string LogCapture::Text() const {
  std::string text;
  // Lines() gives a copy, so the lock is not held while the text is joined.
  for (const std::string& line : Lines()) text += line + '\n';
  return text;
}

int LogCapture::Count(std::string_view text) const {
  const std::scoped_lock lock(mutex);
  // A line that holds the text twice counts once.
  return static_cast<int>(
      std::ranges::count_if(lines, [text](const std::string& line) { return line.find(text) != std::string::npos; }));
}

void LogCapture::Clear() {
  const std::scoped_lock lock(mutex);
  lines.clear();
}

}  // namespace Corvendale::Testing
