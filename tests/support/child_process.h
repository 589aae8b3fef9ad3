#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/clock.h"
#include "tests/support/files.h"

namespace Corvendale::Testing {

using Environment = std::map<std::string, std::string>;
Environment CurrentEnvironment();

// Another program, killed when this object or the creating thread ends.
class ChildProcess {
 public:
  // The first argument is the program, which is looked up in PATH.
  explicit ChildProcess(std::vector<std::string> arguments, const Environment& environment = CurrentEnvironment());
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // To its standard input. Lost if it has ended.
  void Write(std::string_view text) const;
  void CloseInput();
  // All that it has written so far.
  std::string Output() const { return ReadFile(folder / "output"); }
  std::string Errors() const { return ReadFile(folder / "errors"); }

  int Id() const { return id; }
  void SendSignal(int signal);
  bool HasExited();
  // Pumps the dispatcher meanwhile. Gives the exit status, 128 plus a fatal signal's number, or -1 if it still runs.
  int WaitForExit(Duration limit = 120s);

 private:
  TemporaryFolder folder;
  int id = 0;
  int input = -1;
  std::optional<int> status;
};

}  // namespace Corvendale::Testing
