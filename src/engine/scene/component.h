#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/async/task.h"
#include "engine/scene/frame.h"
#include "engine/scene/ref.h"

namespace Corvendale::Engine {

class Object;
class RenderNode;
class Routine;

// Which of its two steps a drawing node overrides; the walk that draws calls only that one. It changes what its object
// and all below it inherit, or it draws.
enum class DrawingRole : std::uint8_t { Inherits, Draws };

// What the lookups among objects' components have learnt of one class of component: which of the types they seek it
// is not, and which it is at the component's own address. A lookup that has learnt either of a class needs no cast for
// it again. Only ever a fact about the class, learnt from a whole component of it, so it may be shared between
// threads as it is.
class ComponentKind {
 public:
  // That of the components whose class is exactly T.
  template <class T>
  static ComponentKind& Of();

  // `sought` numbers a type that lookups seek; beyond the first few hundred they are not remembered.
  bool IsNot(std::uint32_t sought) const { return Has(isNot, sought); }
  bool IsAtSameAddress(std::uint32_t sought) const { return Has(isAtSameAddress, sought); }
  void LearnIsNot(std::uint32_t sought) { Learn(isNot, sought); }
  void LearnIsAtSameAddress(std::uint32_t sought) { Learn(isAtSameAddress, sought); }

 private:
  static constexpr std::uint32_t kRemembered = 512;
  using Bits = std::array<std::atomic<std::uint64_t>, kRemembered / 64>;

  static constexpr std::uint64_t Bit(std::uint32_t sought) { return std::uint64_t{1} << (sought % 64); }
  static bool Has(const Bits& bits, std::uint32_t sought) {
    return sought < kRemembered && (bits[sought / 64].load(std::memory_order_relaxed) & Bit(sought)) != 0;
  }
  static void Learn(Bits& bits, std::uint32_t sought) {
    if (sought < kRemembered) bits[sought / 64].fetch_or(Bit(sought), std::memory_order_relaxed);
  }

  Bits isNot{};
  Bits isAtSameAddress{};
};

namespace Detail {

template <class T>
constinit inline ComponentKind componentKind{};

}  // namespace Detail

template <class T>
ComponentKind& ComponentKind::Of() {
  return Detail::componentKind<T>;
}

// A piece of behaviour on an object. Override the notices you need; an exception in one is logged and ends that call.
//
// No notice comes from inside Object::Add, so whoever adds a component can set its fields first. OnCreated and
// OnEnabled follow when Instantiate returns, when the object is activated, or else before the frame's next phase.
class Component : public Referent {
 public:
  virtual ~Component() = default;

  // Not yet known in the constructor.
  Object& Owner() const { return *owner; }

  // A disabled component gets no Start and no updates. Its routines go on.
  void SetEnabled(bool value);
  bool IsEnabled() const { return enabled; }
  // True between OnEnabled and OnDisabled.
  bool IsActiveAndEnabled() const { return running; }
  // Whether Start has run.
  bool HasStarted() const { return started; }

  // Removes this component alone; see Object::Destroy.
  void Destroy();

  // Runs a task until it ends or the object is deactivated. Does nothing on an inactive object.
  void StartRoutine(Task<> routine);
  void StopAllRoutines();
  // Runs a task until it ends or the component is destroyed, whether the object is active or not.
  void StartTask(Task<> task);

  // Spares the walk that draws the scene a dynamic_cast for every component.
  virtual RenderNode* AsRenderNode() { return nullptr; }
  // Asked only of a component that is a drawing node.
  virtual DrawingRole NodeRole() const { return DrawingRole::Draws; }

 protected:
  Component() = default;

  // Takes the component off a phase's list for good, as the notices that are not overridden do: for an override that
  // only some of its kind need.
  void Skip(Phase phase) { skippedPhases |= Bit(phase); }

 private:
  friend class Object;
  friend class Routine;
  friend class Scene;

  // Once, when the object is first active.
  virtual void OnCreated() {}
  virtual void OnEnabled() {}
  // Once, before the first update and after every pending OnCreated.
  virtual void Start() {}
  // The defaults take the component off that phase's list, so only overrides cost time.
  virtual void FixedUpdate() { Skip(Phase::FixedUpdate); }
  virtual void Update() { Skip(Phase::Update); }
  virtual void LateUpdate() { Skip(Phase::LateUpdate); }
  virtual void BeforeRender() { Skip(Phase::BeforeRender); }
  virtual void OnDisabled() {}
  // At the end of the frame in which it was destroyed, if it had OnCreated.
  virtual void OnDestroyed() {}
  virtual void OnPause(bool /*paused*/) {}
  // Before anything is destroyed at quit.
  virtual void OnQuit() {}

  static constexpr std::uint16_t Bit(Phase phase) { return 1U << static_cast<unsigned>(phase); }
  void Notify(void (Component::*notice)());
  void LogFailure() const;
  bool MayRunRoutines() const;
  // Gives the notices that the present state of component and object calls for.
  void Refresh();

  Object* owner = nullptr;
  ComponentKind* kind = nullptr;  // of its own class, known once it is added
  bool enabled = true;
  bool created = false;
  bool running = false;
  bool started = false;
  std::uint16_t skippedPhases = 0;
  std::uint16_t listedPhases = 0;
  std::vector<Routine*> namedRoutines;
  TaskScope looseRoutines;
  TaskScope ownedTasks;
};

// A component's routine that can be stopped by itself. Declare it as a member: `Engine::Routine fade{*this};`.
class Routine {
 public:
  explicit Routine(Component& owner) : owner(owner) { owner.namedRoutines.push_back(this); }
  ~Routine() { std::erase(owner.namedRoutines, this); }

  // Stops the one that runs, if any. Starts nothing on an inactive object.
  void Start(Task<> routine);
  void Stop() { scope.Cancel(); }
  bool IsRunning() const { return scope.IsRunning(); }

 private:
  Component& owner;
  TaskScope scope;
};

}  // namespace Corvendale::Engine
