#include "engine/scene/ref.h"

#include <mutex>
#include <new>
#include <utility>

namespace Corvendale::Engine::Detail {
namespace {

// Room for a shared control block with its life, and how many a slab holds.
constexpr std::size_t kBlockBytes = 32;
constexpr std::size_t kBlocksPerSlab = 2048;

// The sanitizers must see each life on its own to catch a read after it is freed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Hands out blocks of slabs that it never returns: a program holds about as many referents all along.
class LifePool {
 public:
  void* Take() {
    const std::scoped_lock lock(mutex);
    if (free == nullptr) Grow();
    return std::exchange(free, free->next);
  }

  void Give(void* block) noexcept {
    const std::scoped_lock lock(mutex);
    free = new (block) Free{free};
  }

 private:
  struct Free {
    Free* next;
  };

  void Grow() {
    auto* slab = static_cast<std::byte*>(::operator new (kBlockBytes* kBlocksPerSlab, std::align_val_t{kBlockBytes}));
    for (std::size_t i = kBlocksPerSlab; i-- > 0;) free = new (slab + i * kBlockBytes) Free{free};
  }

  std::mutex mutex;
  Free* free = nullptr;
};

// Never destroyed: lives end until the very last moment of exit.
LifePool& Pool() {
  static auto* pool = new LifePool;  // NOLINT(cppcoreguidelines-owning-memory)
  return *pool;
}

}  // namespace

void* TakeLifeBlock(std::size_t size) {
  if (!kPooled || size > kBlockBytes) return ::operator new(size);
  return Pool().Take();
}

void GiveLifeBlock(void* block, std::size_t size) noexcept {
  if (!kPooled || size > kBlockBytes) return ::operator delete(block);
  Pool().Give(block);
}

}  // namespace Corvendale::Engine::Detail
