#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <typeinfo>

namespace Corvendale::Engine {

namespace Detail {
enum class Life { Alive, Destroyed, Freed };
[[noreturn]] void ThrowEmptyRef(const std::type_info& pointerType);

// Every use of a Ref reads its target's life. Scattered over the heap, each such read in a frame's walk would wait on
// memory of its own, so the lives are kept side by side in slabs, from any thread.
void* TakeLifeBlock(std::size_t size);
void GiveLifeBlock(void* block, std::size_t size) noexcept;

template <class T>
struct LifeAllocator {
  using value_type = T;

  LifeAllocator() = default;
  template <class U>
  LifeAllocator(const LifeAllocator<U>&) {}  // NOLINT(google-explicit-constructor): the standard allocator form

  T* allocate(std::size_t count) { return static_cast<T*>(TakeLifeBlock(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) noexcept { GiveLifeBlock(block, count * sizeof(T)); }
  template <class U>
  bool operator==(const LifeAllocator<U>&) const {
    return true;
  }
};
}  // namespace Detail

// What a Ref can refer to: objects and components.
class Referent {
 public:
  Referent(const Referent&) = delete;
  Referent& operator=(const Referent&) = delete;

  bool IsDestroyed() const { return *life != Detail::Life::Alive; }

 protected:
  Referent() = default;
  ~Referent() { *life = Detail::Life::Freed; }
  void MarkDestroyed() { *life = Detail::Life::Destroyed; }

 private:
  template <class>
  friend class Ref;
  std::shared_ptr<Detail::Life> life =
      std::allocate_shared<Detail::Life>(Detail::LifeAllocator<Detail::Life>(), Detail::Life::Alive);
};

// A weak reference to an object or component, for the main thread. It reads as empty once its target is destroyed.
// Using it stays safe until that frame ends and throws after, as does using one that was never set.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T& target) : target(&target), life(static_cast<const Referent&>(target).life) {}
  Ref(T* target) {
    if (target != nullptr) *this = Ref(*target);
  }
  template <class Derived>
  requires std::convertible_to<Derived*, T*> Ref(const Ref<Derived>& other) : target(other.Get()), life(other.life) {}

  explicit operator bool() const { return life && *life == Detail::Life::Alive; }
  // Null when empty.
  T* Get() const { return *this ? target : nullptr; }
  T& operator*() const { return *operator->(); }
  T* operator->() const {
    if (target == nullptr || *life == Detail::Life::Freed) Detail::ThrowEmptyRef(typeid(T*));
    return target;
  }

  // Asks for the target's life and its first bytes ahead of a use, which would otherwise wait on each in turn.
  void Prefetch() const {
    __builtin_prefetch(life.get());
    __builtin_prefetch(target);
  }
  // And for one of the target's members, which may lie on a line of its own. Nothing is read.
  template <class Member>
  void Prefetch(Member T::*member) const {
    if (target != nullptr) __builtin_prefetch(&(target->*member));
  }

  // The identity outlasts the target, so a Ref stays a sound key in a map.
  const void* Identity() const { return life.get(); }
  bool operator==(const Ref& other) const { return life == other.life; }
  bool operator==(const T* other) const { return Get() == other; }
  bool operator==(std::nullptr_t) const { return !*this; }
  bool operator<(const Ref& other) const { return life < other.life; }

 private:
  template <class>
  friend class Ref;

  T* target = nullptr;
  std::shared_ptr<const Detail::Life> life;
};

}  // namespace Corvendale::Engine

template <class T>
struct std::hash<Corvendale::Engine::Ref<T>> {
  std::size_t operator()(const Corvendale::Engine::Ref<T>& ref) const noexcept {
    return std::hash<const void*>()(ref.Identity());
  }
};
