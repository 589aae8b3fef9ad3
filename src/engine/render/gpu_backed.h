#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace Corvendale::Engine {

// The graphics device's copy of a resource. The painter makes it at first use and frees it once the resource is gone.
struct GpuCopy {
  enum class Kind { Mesh, Texture, Framebuffer };

  Kind kind = Kind::Mesh;
  std::array<unsigned, 3> names{};  // all zero once the device is gone
  std::uint64_t version = 0;
};

// A resource that lives in main memory and needs no graphics device until it is drawn.
class GpuBacked {
 public:
  GpuBacked() = default;
  GpuBacked(const GpuBacked&) = delete;
  GpuBacked& operator=(const GpuBacked&) = delete;

  // Grows with every change.
  std::uint64_t Version() const { return version; }

 protected:
  ~GpuBacked() = default;
  void MarkChanged() { ++version; }

 private:
  friend class GpuResources;

  std::uint64_t version = 1;
  mutable std::shared_ptr<GpuCopy> gpuCopy;
};

}  // namespace Corvendale::Engine
