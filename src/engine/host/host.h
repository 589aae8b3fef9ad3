#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Corvendale::Engine {

struct Application {
  std::string name;  // of the executable
  std::string version;
  // Fills the current scene. It fails the start by throwing, with a line for the user.
  std::function<void()> build;
  // Told after the last frame if the window, a signal or the script, rather than the application, ended the frames;
  // the cause is the signal's name ("SIGTERM") or says what happened.
  std::function<void(std::string_view cause)> onQuitFromOutside;
};

// All of a main(): reads the options, opens the display, builds the scene and runs its frames until it, the window, a
// signal or the script's end asks to quit. Gives the exit status.
int RunApplication(int argc, const char* const* argv, const Application& application);

}  // namespace Corvendale::Engine
