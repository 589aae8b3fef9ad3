#pragma once

#include <optional>
#include <string>

namespace Corvendale::Engine {

// The lines of a file or of standard input, as they come. It never waits.
class LineSource {
 public:
  // "-" is standard input. Throws std::system_error if the file cannot be opened.
  explicit LineSource(const std::string& file);
  ~LineSource();
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // Nothing while no whole line has arrived. Throws std::system_error if reading fails.
  std::optional<std::string> Next();
  bool HasEnded() const { return atEnd && buffered.empty(); }

 private:
  bool ReadMore();

  int descriptor;
  std::string buffered;
  bool atEnd = false;
};

}  // namespace Corvendale::Engine
