/*
 * Hands out a script's lines without waiting for input. Next gives nothing both when no whole line
 * has arrived yet and when the input has ended.
 */
#include "engine/script/line_source.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Corvendale::Engine {

// Standard input is duplicated, so that the destructor closes only the copy.
LineSource::LineSource(const std::string& file)
    : descriptor(file == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "Cannot open the script " + file);
}

LineSource::~LineSource() { close(descriptor); }

std::optional<std::string> LineSource::Next() {
  while (buffered.find('\n') == std::string::npos && !atEnd) {
    if (!ReadMore()) return std::nullopt;
  }
  if (buffered.empty()) return std::nullopt;
  std::string line = buffered.substr(0, buffered.find('\n'));
  // Takes the line break along. A last line without one is returned whole, and erase stops at the
  // end of the text.
  buffered.erase(0, line.size() + 1);
  return line;
}

bool LineSource::ReadMore() {
  pollfd readable{.fd = descriptor, .events = POLLIN};
  // A timeout of 0 makes poll return at once, so read is called only when it will not block.
  if (poll(&readable, 1, 0) <= 0) return false;
  std::array<char, 4096> chunk;
  const ssize_t count = read(descriptor, chunk.data(), chunk.size());
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (count < 0) throw std::system_error(errno, std::generic_category(), "Cannot read the script");
  buffered.append(chunk.data(), count);
  atEnd = count == 0;
  return true;
}

}  // namespace Corvendale::Engine
