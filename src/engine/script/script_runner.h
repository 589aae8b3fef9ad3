#pragma once

#include <string>
#include <string_view>

#include "core/async/task.h"
#include "engine/script/frame_stats.h"
#include "engine/script/line_source.h"

namespace Corvendale::Engine {

class Simulator;

// Moves the simulated user by a script while the frames run, up to its end or its first failure.
// Results go to standard output, a failure to standard error. docs/engine.md lists the commands.
class ScriptRunner {
 public:
  ScriptRunner(LineSource& lines, Simulator& user, FrameRenderer& renderer);

  bool HasEnded() const { return !tasks.IsRunning(); }
  bool HasFailed() const { return failed; }

 private:
  class Arguments;

  Task<> Run();
  Task<> Execute(std::string line);
  bool ExecuteAtOnce(std::string_view command, Arguments& arguments);
  Task<> Expect(std::string text, bool shown);
  Task<> Screenshot(std::string file);

  LineSource& lines;
  Simulator& user;
  FrameRenderer& renderer;
  FrameStats stats;
  Subscription frames;
  bool failed = false;
  TaskScope tasks;
};

}  // namespace Corvendale::Engine
