/*
 * Runs an application from its command line to its exit status. Signal handlers only record a
 * number, which the frame loop checks between frames together with the display, the script and the
 * scene's own wish to quit. Setup errors and failures during frames leave as exceptions, which
 * unwind everything that was opened before one line is printed.
 */
#include "engine/host/host.h"

#include <atomic>
#include <csignal>
#include <iostream>

#include "core/logging/logger.h"
#include "core/settings/data_folder.h"
#include "engine/display/frame_renderer.h"
#include "engine/host/open_display.h"
#include "engine/host/options.h"
#include "engine/scene/scene.h"
#include "engine/script/script_runner.h"
#include "engine/sound/sound_output.h"

namespace Corvendale::Engine {
namespace {

// The signal that asked for the end, or 0.
std::atomic<int> quitSignal = 0;

// The handlers stay: some supervisors signal both the process and its group, and the second must not cut the quit
// short.
void HandleSignals() {
  struct sigaction action {};
  action.sa_handler = [](int signal) { quitSignal = signal; };
  // System calls that a signal interrupts are resumed where the system allows it, instead of
  // failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  // Writing to a closed pipe now gives an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
}

std::string_view SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "SIGHUP";
  }
}

ExitStatus Run(const Options& options, const Application& application) {
  std::optional<LineSource> lines;
  if (options.script) lines.emplace(*options.script);
  UseDataFolder(options.dataFolder);

  Scene scene;
  const std::unique_ptr<Display> display = OpenDisplay(options.display);
  FrameRenderer renderer(*display);
  // Declared after the display and the renderer, so it is destroyed before them, and before the
  // build, so it also covers a build that throws.
  const Finally shutDown([&scene] { scene.Shutdown(); });
  application.build();
  scene.System<SoundOutput>().Open();

  std::optional<ScriptRunner> script;
  if (lines) script.emplace(*lines, display->SimulatedUser(), renderer);
  // What ended the frames from outside, if anything did.
  const auto outsideCause = [&]() -> std::string_view {
    if (const int signal = quitSignal) return SignalName(signal);
    if (display->IsClosed()) return "the display was closed";  // its window, or the headset's session
    if (script && script->HasEnded()) return "the script ended";
    return {};
  };
  while (!scene.IsQuitRequested() && outsideCause().empty()) renderer.RunFrame();
  // The application's own request wins: if it asked to quit, it is not told of a signal that came
  // as well.
  if (!scene.IsQuitRequested() && application.onQuitFromOutside) application.onQuitFromOutside(outsideCause());
  // A failed script fails the run even if the application quit by itself.
  return script && script->HasFailed() ? ExitStatus::Failure : ExitStatus::Success;
}

}  // namespace

int RunApplication(int argc, const char* const* argv, const Application& application) {
  HandleSignals();
  SoundOutput::QuietenLibraries();
  const auto parsed = ParseOptions(argc, argv, application.name, application.version);
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return static_cast<int>(*status);
  try {
    return static_cast<int>(Run(std::get<Options>(parsed), application));
  } catch (...) {
    std::cerr << fmt::format("{}: {}\n", application.name, Describe(std::current_exception()));
    return static_cast<int>(ExitStatus::Failure);
  }
}

}  // namespace Corvendale::Engine
