#pragma once

#include <string>
#include <vector>

#include "tests/system/support/program.h"

namespace Corvendale::Testing {

// An X server without a screen, inside the test's network namespace, for programs that open a real window.
class VirtualDesktop {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  // Of this many pixels; unless given, kWidth by kHeight.
  explicit VirtualDesktop(int width = kWidth, int height = kHeight);

  // For a window that fills the desktop.
  Launch WindowLaunch(Launch launch = {}) const;
  // Sends real mouse and key events, given as xdotool's arguments: "mousemove 10 20 click 1".
  void Operate(std::string_view arguments) const;
  // As a window manager does for the close button.
  void CloseWindows() const;
  // All that it shows.
  Engine::Bitmap Capture() const;

 private:
  int width;
  int height;
  ChildProcess server;
};

}  // namespace Corvendale::Testing
