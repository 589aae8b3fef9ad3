/*
 * Starts a program with fork and exec, feeds its standard input through a socket pair and collects
 * its two output streams in files of a temporary folder. The parent learns of its end by polling
 * waitpid, which yields an exit status only once, so HasExited() stores it and the other methods
 * go through that.
 */
#include "tests/support/child_process.h"

#include <array>
#include <csignal>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/waiting.h"

namespace Corvendale::Testing {
namespace {

constexpr int kNotStarted = 127;
// A child killed by SIGKILL, signal 9, gives 137.
constexpr int kSignalBase = 128;

// The pointers lead into `texts`, which must stay alive and unchanged until exec. The closing null
// marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void Redirect(int stream, const std::filesystem::path& file) {
  // The copy made by dup2 lacks the close-on-exec flag, so the stream survives exec while the
  // descriptor from open does not.
  dup2(open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR), stream);
}

}  // namespace

Environment CurrentEnvironment() {
  Environment environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Splits at the first equals sign: "A=b=c" gives A the value "b=c".
    const std::size_t equals = text.find('=');
    environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return environment;
}

ChildProcess::ChildProcess(std::vector<std::string> arguments, const Environment& environment) {
  // The child of a threaded program may not allocate, so all it needs is made first.
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + '=' + value);
  const std::vector<char*> argv = Pointers(arguments);
  const std::vector<char*> envp = Pointers(variables);
  const std::filesystem::path output = folder / "output";
  const std::filesystem::path errors = folder / "errors";

  // A socket, because writing to it once the child is gone need not raise a signal.
  std::array<int, 2> ends{};
  // Close-on-exec keeps the parent's end out of the new program, which would otherwise never see
  // the end of its input.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0 || (id = fork()) < 0) {
    throw std::system_error(errno, std::generic_category(), "Cannot start " + arguments.front());
  }
  if (id == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(ends[0], STDIN_FILENO);
    Redirect(STDOUT_FILENO, output);
    Redirect(STDERR_FILENO, errors);
    execvpe(argv.front(), argv.data(), envp.data());
    // Reached only if exec failed. Unlike exit, _exit runs none of the exit handlers copied from
    // the parent.
    _exit(kNotStarted);
  }
  close(ends[0]);
  input = ends[1];
}

ChildProcess::~ChildProcess() {
  SendSignal(SIGKILL);
  // Reaps the killed child, so that no zombie stays behind.
  if (!status) waitpid(id, nullptr, 0);
  CloseInput();
}

void ChildProcess::Write(std::string_view text) const { send(input, text.data(), text.size(), MSG_NOSIGNAL); }

void ChildProcess::CloseInput() {
  // The -1 makes a second call do nothing.
  if (input >= 0) close(std::exchange(input, -1));
}

void ChildProcess::SendSignal(int signal) {
  // Once the child is reaped its id may belong to another process, so a stored status stops the
  // signal.
  if (!HasExited()) kill(id, signal);
}

bool ChildProcess::HasExited() {
  int code = 0;
  // With WNOHANG, waitpid gives 0 while the child still runs.
  if (!status && waitpid(id, &code, WNOHANG) == id) {
    status = WIFEXITED(code) ? WEXITSTATUS(code) : kSignalBase + WTERMSIG(code);
  }
  return status.has_value();
}

int ChildProcess::WaitForExit(Duration limit) {
  return PumpUntil([this] { return HasExited(); }, limit) ? *status : -1;
}

}  // namespace Corvendale::Testing
