#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Corvendale::Engine {

// A sound of one channel, held whole in memory.
struct AudioClip {
  int sampleRate = 48000;
  std::vector<std::int16_t> samples;

  double Seconds() const { return static_cast<double>(samples.size()) / sampleRate; }
};

// Reads a WAV file of 16-bit mono PCM; throws on anything else.
AudioClip DecodeWav(std::string_view file);

}  // namespace Corvendale::Engine
