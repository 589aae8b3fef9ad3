/*
 * Holds an Xvfb server as a child process and acts on its screen from outside the program under
 * test: through xdotool for input, and through Xlib to close windows and take pictures. The
 * constructor returns only when the server accepts connections, so later calls connect without
 * waiting. Each Xlib operation opens a connection of its own, which closes at the end of its
 * scope.
 */
#include "tests/system/support/virtual_desktop.h"

#include <fmt/format.h>

#include "core/tools/strings.h"
#include "tests/support/waiting.h"

// Last, because of its macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Corvendale::Testing {
namespace {

// It listens only on an abstract socket, which is private to the network namespace, so all tests can use one number.
constexpr const char* kDisplay = ":77";

using Connection = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// XOpenDisplay gives null while no server answers, and unique_ptr then skips XCloseDisplay, so
// this can be polled.
Connection Connect() { return {XOpenDisplay(kDisplay), XCloseDisplay}; }

}  // namespace

VirtualDesktop::VirtualDesktop(int width, int height)
    : width(width),
      height(height),
      server({"Xvfb", kDisplay, "-nolock", "-nolisten", "unix", "-noreset", "-screen", "0",
              fmt::format("{}x{}x24", width, height)}) {
  if (!PumpUntil([] { return Connect() != nullptr; }, 120s)) throw std::runtime_error("No Xvfb: " + server.Errors());
}

Launch VirtualDesktop::WindowLaunch(Launch launch) const {
  launch.environment["DISPLAY"] = kDisplay;
  launch.display = "window";
  launch.size = fmt::format("{}x{}", width, height);
  return launch;
}

void VirtualDesktop::Operate(std::string_view arguments) const {
  std::vector<std::string> command{"xdotool"};
  // Splits at blanks without regard to quotes, so no single argument can contain one.
  for (const std::string_view word : Split(arguments, ' ')) command.emplace_back(word);
  ChildProcess tool(command, ProgramEnvironment({{"DISPLAY", kDisplay}}));
  if (tool.WaitForExit() != 0) throw std::runtime_error("xdotool failed: " + tool.Errors());
}

void VirtualDesktop::CloseWindows() const {
  const Connection connection = Connect();
  Window root = 0;
  Window parent = 0;
  Window* windows = nullptr;
  unsigned count = 0;
  XQueryTree(connection.get(), XDefaultRootWindow(connection.get()), &root, &parent, &windows, &count);
  // The root's direct children are the programs' top-level windows as long as no window manager
  // puts frames around them.
  for (const Window window : std::span(windows, count)) {
    // Asks as a window manager's close button does: the program gets a message and shuts its
    // window itself, where destroying the window would leave it no say.
    XEvent event{.xclient = {.type = ClientMessage, .window = window, .format = 32}};
    event.xclient.message_type = XInternAtom(connection.get(), "WM_PROTOCOLS", False);
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection.get(), "WM_DELETE_WINDOW", False));
    // Xlib may hold the event in its buffer; closing the connection at the end of the function
    // sends it at the latest.
    XSendEvent(connection.get(), window, False, NoEventMask, &event);
  }
  XFree(windows);
}

Engine::Bitmap VirtualDesktop::Capture() const {
  const Connection connection = Connect();
  XImage* image = XGetImage(connection.get(), XDefaultRootWindow(connection.get()), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  Engine::Bitmap picture{width, height};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A pixel of 0x336699 gives 0x33, 0x66 and 0x99, as the cast keeps the low byte. The
      // screen's 24 bits carry no alpha, so it is set to opaque.
      const auto channel = [rgb = XGetPixel(image, x, y)](int shift) {
        return static_cast<std::uint8_t>(rgb >> shift);
      };
      picture.pixels.push_back({channel(16), channel(8), channel(0), UINT8_MAX});
    }
  }
  XDestroyImage(image);
  return picture;
}

}  // namespace Corvendale::Testing
