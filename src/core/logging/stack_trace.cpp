/*
 * Walks the calling thread's stack and keeps the frames that lie in the same loaded file as this
 * function. Offsets are taken from that file's load address, so they stay the same wherever it is
 * loaded.
 */
#include "core/logging/stack_trace.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fmt/format.h>

namespace Corvendale {
namespace {

// Frames further out than this are cut off.
constexpr int kMostFrames = 64;

std::string Demangled(const char* name) {
  // The demangler allocates with malloc, hence free. It gives null for a name that is not mangled,
  // such as "main", which is then used as it stands.
  const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, nullptr),
                                                              &std::free);
  return demangled ? demangled.get() : name;
}

}  // namespace

std::string CurrentStackTrace(int skipped) {
  std::array<void*, kMostFrames> frames{};
  const int count = backtrace(frames.data(), kMostFrames);
  Dl_info own{};
  if (dladdr(reinterpret_cast<void*>(&CurrentStackTrace), &own) == 0) return {};
  std::string trace;
  // Frame 0 is this function itself.
  for (int i = 1 + skipped; i < count; ++i) {
    Dl_info frame{};
    if (dladdr(frames[i], &frame) == 0 || frame.dli_fbase != own.dli_fbase) continue;
    // A return address: the call itself stands just before it.
    const auto offset =
        reinterpret_cast<std::uintptr_t>(frames[i]) - reinterpret_cast<std::uintptr_t>(own.dli_fbase) - 1;
    const std::string file = std::filesystem::path(own.dli_fname).filename();
    if (!trace.empty()) trace += '\n';
    // Functions missing from the dynamic symbol table, such as static ones, have no name here.
    if (frame.dli_sname != nullptr) {
      fmt::format_to(std::back_inserter(trace), "at {} ({}+{:#x})", Demangled(frame.dli_sname), file, offset);
    } else {
      fmt::format_to(std::back_inserter(trace), "at {}+{:#x}", file, offset);
    }
  }
  return trace;
}

}  // namespace Corvendale
