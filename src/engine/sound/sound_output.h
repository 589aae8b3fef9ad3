#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "engine/sound/audio_clip.h"

namespace Corvendale::Engine {

// One clip sounding on the device. It stops when it is destroyed.
class Voice {
 public:
  struct Mix {
    float gain = 1;
    float pitch = 1;
    Vec3 direction = kForward;  // in the head's frame, of unit length
    float spreadDeg = 0;
  };

  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  void Set(const Mix& mix) const;
  bool HasEnded() const;

 private:
  friend class SoundOutput;
  explicit Voice(unsigned source) : source(source) {}

  unsigned source;
};

// The scene's sound device (`scene.System<SoundOutput>()`). Until it is opened, sounds take their time in silence.
class SoundOutput {
 public:
  static constexpr int kLoopbackSampleRate = 48000;

  struct StereoSample {
    float left = 0;
    float right = 0;
  };

  // Keeps the sound libraries from printing a page of errors where there is no device. Call it before any thread
  // starts.
  static void QuietenLibraries();

  SoundOutput();
  ~SoundOutput();

  // Takes the system's default device, or logs that there is none.
  void Open();
  // Takes a device that mixes only what RenderLoopback asks for.
  void OpenLoopback();
  std::vector<StereoSample> RenderLoopback(int sampleCount);

  // Null without a device, or when it has no voice left.
  std::unique_ptr<Voice> Play(const std::shared_ptr<const AudioClip>& clip, bool loop, const Voice::Mix& mix);

 private:
  struct Device;
  std::unique_ptr<Device> device;
};

}  // namespace Corvendale::Engine
