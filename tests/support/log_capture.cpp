#include "tests/support/log_capture.h"

#include <algorithm>

namespace Corvendale::Testing {

std::string LineOf(const LogEntry& entry) {
  return fmt::format("[{}] [{}] {}{}{}", LogManager::LogLevelShort(entry.level), entry.category, entry.message,
                     entry.failure ? ": " : "", Describe(entry.failure));
}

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
  for (const std::string& line : Lines()) text += line + '\n';
  return text;
}

int LogCapture::Count(std::string_view text) const {
  const std::scoped_lock lock(mutex);
  return static_cast<int>(
      std::ranges::count_if(lines, [text](const std::string& line) { return line.find(text) != std::string::npos; }));
}

void LogCapture::Clear() {
  const std::scoped_lock lock(mutex);
  lines.clear();
}

}  // namespace Corvendale::Testing
