#pragma once

#include <span>

#include "engine/render/gl/painter.h"
#include "engine/render/viewpoint.h"

namespace Corvendale::Engine {

class Simulator;

// One eye's picture, or a screen's.
struct DisplayView {
  Pose eye;  // as seen from the head
  FieldOfView fieldOfView;
  Surface surface;
};

// Where frames go and input comes from. It needs the current scene, and keeps an OpenGL ES 3 context current on the
// main thread for as long as it exists.
class Display {
 public:
  virtual ~Display() = default;

  // Waits until the next frame is due and takes in the platform's events.
  virtual void BeginFrame() = 0;
  // One or two, for the frame that has begun.
  virtual std::span<const DisplayView> Views() = 0;
  // Whether anybody would see this frame. If not, it is prepared but need not be drawn.
  virtual bool IsWatched() const = 0;
  // Ends the frame that has begun.
  virtual void EndFrame(bool drawn) = 0;
  // By the user or the platform: the program should quit.
  virtual bool IsClosed() const { return false; }

  // Whether the real surroundings show through what is transparent. If not, a landscape stands in for them.
  virtual bool HasPassthrough() const = 0;
  // The user whom a script moves. On a headset, its hands replace the tracked ones from the first call on.
  virtual Simulator& SimulatedUser() = 0;
};

enum class DisplayKind { Auto, Xr, Window, Offscreen };

struct DisplayOptions {
  DisplayKind kind = DisplayKind::Auto;
  int width = 1600;  // pixels, except on a headset
  int height = 900;
};

}  // namespace Corvendale::Engine
