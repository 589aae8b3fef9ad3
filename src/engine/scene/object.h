#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/geometry.h"
#include "engine/scene/component.h"
#include "engine/scene/layers.h"

namespace Corvendale::Engine {

// Which of an object's two transforms stays as it is when it changes parent.
enum class Keep { World, Local };

// A node of the scene: a transform with children and components, all of which it owns.
class Object : public Referent {
 public:
  ~Object();

  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }
  const std::string& Tag() const { return tag; }
  void SetTag(std::string value) { tag = std::move(value); }
  Layers Layer() const { return layer; }
  void SetLayer(Layers value) { layer = value; }
  void SetLayerRecursively(Layers value);

  // Activity

  void SetActive(bool value);
  bool IsActiveSelf() const { return activeSelf; }
  bool IsActiveInHierarchy() const { return activeInHierarchy; }
  // Deactivates the object and all below it, cancels their tasks and empties every Ref to them. OnDestroyed and the
  // release of their memory follow at the end of the frame; until then they stay, inactive, among their parent's
  // children.
  void Destroy();
  void DestroyChildren();

  // Hierarchy

  // The child starts on this object's layer.
  Object& AddChild(std::string childName = {}, const Vec3& localPosition = kZero);
  // Null only for the scene's root.
  Object* Parent() const { return parent; }
  void SetParent(Object& newParent, Keep keep = Keep::World);
  bool IsSelfOrDescendantOf(const Object& ancestor) const;
  std::size_t ChildCount() const { return children.size(); }
  Object& Child(std::size_t index) const { return *children.at(index); }
  // A range of Object&. The loop must not add or move children; ForEachChild may.
  auto Children() const {
    return children | std::views::transform([](const auto& child) -> Object& { return *child; });
  }
  std::size_t SiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  // Both skip destroyed objects and children that the visit adds. A child comes before its own children.
  void ForEachChild(const std::function<void(Object&)>& visit) const;
  void ForEachDescendant(const std::function<void(Object&)>& visit) const;
  // The first descendant of this name, active or not; else null.
  Object* Find(std::string_view descendantName) const;

  // Components

  template <class T, class... Args>
  T& Add(Args&&... args) {
    return static_cast<T&>(
        Attach(std::unique_ptr<Component>(new T(std::forward<Args>(args)...)), ComponentKind::Of<T>()));
  }
  // The first component that is a T, which may be any base or interface; else null.
  template <class T>
  T* Get() const {
    return static_cast<T*>(Search(Sought::For<T>(), Reach::Self));
  }
  template <class T>
  T& GetOrAdd() {
    T* found = Get<T>();
    return found != nullptr ? *found : Add<T>();
  }
  // These three include the object itself and inactive objects.
  template <class T>
  T* GetInParents() const {
    return static_cast<T*>(Search(Sought::For<T>(), Reach::Parents));
  }
  template <class T>
  T* GetInChildren() const {
    return static_cast<T*>(Search(Sought::For<T>(), Reach::Children));
  }
  template <class T>
  std::vector<T*> AllInChildren() const {
    std::vector<T*> found;
    const Sought& sought = Sought::For<T>();
    for (Component* component : ComponentsInTree()) {
      if (void* match = Match(*component, sought)) found.push_back(static_cast<T*>(match));
    }
    return found;
  }
  // Calls `visit` with each one in this object and below, in the order of `AllInChildren`, without gathering them
  // first, so that it allocates nothing. `visit` must not add or remove objects or components.
  template <class T, class Visit>
  void ForEachInChildren(Visit&& visit) const {
    const Sought& sought = Sought::For<T>();
    for (const auto& component : components) {
      if (component->IsDestroyed()) continue;
      if (void* match = Match(*component, sought)) visit(*static_cast<T*>(match));
    }
    for (const Object& child : Children()) child.ForEachInChildren<T>(visit);
  }
  // Includes those destroyed in this frame.
  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
  // The render nodes that are active and enabled, each in the order of the components: those that pass something on
  // to what is drawn, then those that draw.
  std::span<const RenderNode* const> InheritingNodes() const { return {runningNodes.data(), inheritingNodes}; }
  std::span<const RenderNode* const> DrawingNodes() const {
    return std::span<const RenderNode* const>(runningNodes).subspan(inheritingNodes);
  }
  // How many render nodes that draw run on this object and all below it: none, and the walk that draws passes the
  // branch by.
  std::uint32_t DrawingNodesInTree() const { return drawingInTree; }
  // Ask for the memory that the draw walk reads of an object while it is still busy with another: first its own
  // fields, then, once those have arrived, the lists that they point to.
  void PrefetchFields() const {
    __builtin_prefetch(static_cast<const void*>(&parent));
    __builtin_prefetch(static_cast<const void*>(&runningNodes));
  }
  void PrefetchLists() const {
    __builtin_prefetch(static_cast<const void*>(runningNodes.data()));
    __builtin_prefetch(static_cast<const void*>(children.data()));
  }
  // Or what a look at its place reads: its fields, its local transform and its world one.
  void PrefetchTransform() const {
    __builtin_prefetch(static_cast<const void*>(&parent));
    __builtin_prefetch(static_cast<const void*>(&localPosition));
    __builtin_prefetch(static_cast<const void*>(&world.matrix[3]));
  }
  // And, of an object about to be drawn, its world transform and its render nodes.
  void PrefetchForDrawing() const {
    __builtin_prefetch(&world);
    __builtin_prefetch(&world.scale);
    for (const RenderNode* node : runningNodes) __builtin_prefetch(node);
  }

  // Transform. A value that is not finite is ignored, so that one bad sample cannot poison a whole branch.

  const Vec3& LocalPosition() const { return localPosition; }
  const Quat& LocalRotation() const { return localRotation; }
  const Vec3& LocalScale() const { return localScale; }
  void SetLocalPosition(const Vec3& value);
  void SetLocalRotation(const Quat& value);
  void SetLocalScale(const Vec3& value);
  void SetLocalScale(float uniform) { SetLocalScale(Vec3(uniform)); }

  // Read from the parent while this object's own transform waits to be worked out again: it does not depend on it.
  Vec3 Position() const { return worldIsStale ? PositionFromParent() : Vec3(world.matrix[3]); }
  Quat Rotation() const { return World().rotation; }
  // Exact unless a turned child lies under an unevenly scaled parent.
  Vec3 WorldScale() const { return World().scale; }
  // Whether every scale from here up to the root is the same on all axes: the world transform then only turns, moves
  // and grows everything evenly by WorldScale().x, or mirrors it as well if that is below zero.
  bool ScalesEvenly() const { return World().uniform; }
  Pose WorldPose() const { return {Position(), Rotation()}; }
  void SetPosition(const Vec3& value);
  void SetRotation(const Quat& value);
  void SetWorldPose(const Pose& pose);
  void LookAt(const Vec3& point, const Vec3& up = kUp) { SetRotation(LookRotation(point - Position(), up)); }

  Vec3 Forward() const { return Rotation() * kForward; }
  Vec3 Up() const { return Rotation() * kUp; }
  Vec3 Right() const { return Rotation() * kRight; }

  const Mat4& LocalToWorld() const { return World().matrix; }
  Vec3 TransformPoint(const Vec3& local) const { return LocalToWorld() * Vec4(local, 1); }
  Vec3 TransformVector(const Vec3& local) const { return LocalToWorld() * Vec4(local, 0); }
  Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }
  // An axis that is scaled to zero comes back as 0.
  Vec3 InverseTransformPoint(const Vec3& world) const { return InverseTransformVector(world - Position()); }
  Vec3 InverseTransformVector(const Vec3& world) const;
  Vec3 InverseTransformDirection(const Vec3& world) const { return Inverse(Rotation()) * world; }
  // Changes whenever the world transform does: a key for whatever is derived from it.
  std::uint32_t TransformVersion() const { return World().version; }

 private:
  friend class Component;
  friend class Scene;

  struct WorldTransform {
    Mat4 matrix;
    Quat rotation;
    Vec3 scale;
    std::uint32_t version = 0;
    bool uniform = true;  // every scale up to the root is the same on all axes: rotation and scale are exact
  };
  enum class Reach { Self, Parents, Children };

  // A type that lookups seek, numbered in the order in which they are first sought.
  struct Sought {
    std::uint32_t number;
    // The component as a T, or null.
    void* (*cast)(Component&);

    template <class T>
    static const Sought& For() {
      static const Sought sought{NextSoughtNumber(), &As<T>};
      return sought;
    }
  };
  static std::uint32_t NextSoughtNumber();

  // A component of exactly the class sought needs no dynamic_cast; one of a derived class, or one sought by an
  // interface that it also implements, does.
  template <class T>
  static void* As(Component& component) {
    if constexpr (requires(Component * base) { static_cast<T*>(base); }) {
      if (component.kind == &ComponentKind::Of<T>()) return static_cast<T*>(&component);
    }
    return dynamic_cast<T*>(&component);
  }
  // Every component in a list is whole: added once built, and taken out before it is destroyed. So what its cast
  // says holds for its whole class: whether it is what is sought and, if so, where that part of it lies.
  static void* Match(Component& component, const Sought& sought) {
    ComponentKind& kind = *component.kind;
    if (kind.IsNot(sought.number)) return nullptr;
    void* const here = &component;
    if (kind.IsAtSameAddress(sought.number)) return here;
    void* found = sought.cast(component);
    if (found == nullptr) {
      kind.LearnIsNot(sought.number);
    } else if (found == here) {
      kind.LearnIsAtSameAddress(sought.number);
    }
    return found;
  }

  Object(std::string name, Object* parent);

  Component& Attach(std::unique_ptr<Component> component, ComponentKind& kind);
  void* Search(const Sought& sought, Reach reach) const;
  std::vector<Component*> ComponentsInTree() const;
  void CollectComponents(std::vector<Component*>& into) const;
  std::unique_ptr<Object> Detach();
  void MarkTreeDestroyed();
  void RefreshActivity();
  // After one of its render nodes started or stopped running.
  void RefreshRunningNodes();
  void PropagateActivity(std::vector<Component*>& affected);

  Vec3 PositionFromParent() const;
  const WorldTransform& World() const {
    if (worldIsStale) RecomputeWorld();
    return world;
  }
  void RecomputeWorld() const;
  void InvalidateWorld();
  // Once this object waits: makes every descendant whose transform has been worked out wait as well.
  void InvalidateFreshChildren();
  // Adds to the drawing nodes in the tree of this object and of each above it, up to the top of the tree it hangs in.
  void CountDrawingNodes(std::int64_t change);

  // What the walk that draws reads of every object comes first, to share one cache line.
  Object* parent;
  bool activeSelf = true;
  bool activeInHierarchy;
  mutable bool worldIsStale = true;  // if set, it is set on all descendants
  Layers layer;
  std::uint32_t inheritingNodes = 0;  // the first of runningNodes
  // Children whose transforms have been worked out since they were last invalidated: the only ones that a moved
  // object must tell, so that a subtree already waiting, hidden or not, is not walked again.
  std::uint32_t freshChildren = 0;
  // See DrawingNodesInTree. Kept where render nodes start and stop running and wherever a child is taken out or put
  // in: whatever else comes to move children must carry their branch's count along.
  std::uint32_t drawingInTree = 0;
  std::vector<std::unique_ptr<Object>> children;
  // Kept by the components as they start and stop running, so that the walk that draws touches no other component.
  std::vector<const RenderNode*> runningNodes;
  std::vector<std::unique_ptr<Component>> components;
  Vec3 localPosition;
  Quat localRotation;
  Vec3 localScale = kOne;
  // Kept by the setters, so that working out the world transform need not compare rotations and scales first.
  bool turnedLocally = false;       // the local rotation is not the identity
  bool scaledLocally = false;       // the local scale is not one on every axis
  bool evenlyScaledLocally = true;  // the local scale is the same on every axis
  // Taken out of its parent's children, for good or to be put back: what changes below no longer counts above.
  bool detached = false;
  mutable WorldTransform world;
  std::string name;
  std::string tag;
};

// A function that fills an empty object with components and children.
using Template = std::function<void(Object&)>;

// Builds a new child from a template. Its active components have had OnCreated and OnEnabled on return (or, inside
// another template, when the outermost one returns); Start is still to come, so the caller can set fields.
Object& Instantiate(Object& parent, std::string name, const Template& build);

}  // namespace Corvendale::Engine
