#pragma once

#include <filesystem>
#include <memory>
#include <span>

#include "tools/demo_clip/picture.h"

using GstElement = struct _GstElement;

namespace Corvendale::Town {

// Encodes frames as H.264 in an MP4 file. Every operation throws std::runtime_error on failure.
class ClipWriter {
 public:
  ClipWriter(const std::filesystem::path& file, int width, int height, int framesPerSecond);

  void Add(std::span<const Pixel> frame);
  // The file is complete on return.
  void Finish();

 private:
  using Element = std::unique_ptr<GstElement, void (*)(GstElement*)>;

  Element Find(const char* name) const;
  void AwaitEnd(std::uint64_t limitNanoseconds);

  Element pipeline;
  int framesPerSecond;
  int frameCount = 0;
};

}  // namespace Corvendale::Town
