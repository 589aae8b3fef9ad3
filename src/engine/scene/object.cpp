#include "engine/scene/object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/scene/scene.h"

namespace Corvendale::Engine {

namespace {

Vec3 DivideOrZero(const Vec3& value, const Vec3& by) {
  const auto divide = [](float a, float b) { return b == 0 ? 0 : a / b; };
  return {divide(value.x, by.x), divide(value.y, by.y), divide(value.z, by.z)};
}

// Two units in the last place of a unit quaternion's components: what a rotation loses on its way through a parent's
// rotation and back, some 0.00003 degrees. A turn no larger cannot be seen, and is not worth telling a whole subtree
// of.
constexpr float kRotationNoise = 2 * std::numeric_limits<float>::epsilon();

// The setters look at every value they are given, most of them finite.
bool Finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// Both of unit length. A quaternion and its negative are the same rotation.
bool SameButNoise(const Quat& a, const Quat& b) {
  const Quat near = glm::dot(a, b) < 0 ? -b : b;
  return std::max({std::abs(a.x - near.x), std::abs(a.y - near.y), std::abs(a.z - near.z), std::abs(a.w - near.w)}) <=
         kRotationNoise;
}

}  // namespace

Object::Object(std::string name, Object* parent)
    : parent(parent),
      activeInHierarchy(parent == nullptr || parent->activeInHierarchy),
      layer(parent != nullptr ? parent->layer : Layers::Default),
      name(std::move(name)) {}

Object::~Object() {
  // Last first, and each out of its list before its destructor can look at this object.
  while (!children.empty()) children.back()->Detach();
  runningNodes.clear();
  inheritingNodes = 0;
  while (!components.empty()) {
    const std::unique_ptr<Component> last = std::move(components.back());
    components.pop_back();
  }
}

void Object::SetLayerRecursively(Layers value) {
  layer = value;
  for (Object& child : Children()) child.SetLayerRecursively(value);
}

void Object::SetActive(bool value) {
  if (activeSelf == value) return;
  activeSelf = value;
  RefreshActivity();
}

void Object::RefreshActivity() {
  // The whole branch takes its new state before any notice runs, since a notice may look around or change it again.
  // The lists are kept for the next change, so that showing and hiding things allocates nothing; a notice that changes
  // another branch's activity takes another list.
  static thread_local std::vector<std::vector<Component*>> spareLists;
  std::vector<Component*> affected;
  if (!spareLists.empty()) {
    affected = std::move(spareLists.back());
    spareLists.pop_back();
  }
  PropagateActivity(affected);
  for (Component* component : affected) component->Refresh();
  affected.clear();
  spareLists.push_back(std::move(affected));
}

void Object::PropagateActivity(std::vector<Component*>& affected) {
  const bool active = activeSelf && !IsDestroyed() && (parent == nullptr || parent->activeInHierarchy);
  if (active == activeInHierarchy) return;
  activeInHierarchy = active;
  for (const auto& component : components) affected.push_back(component.get());
  for (Object& child : Children()) child.PropagateActivity(affected);
}

void Object::RefreshRunningNodes() {
  const auto drawingBefore = static_cast<std::int64_t>(DrawingNodes().size());
  runningNodes.clear();
  for (const DrawingRole role : {DrawingRole::Inherits, DrawingRole::Draws}) {
    for (const auto& component : components) {
      const RenderNode* node = component->AsRenderNode();
      if (node != nullptr && component->IsActiveAndEnabled() && component->NodeRole() == role) {
        runningNodes.push_back(node);
      }
    }
    if (role == DrawingRole::Inherits) inheritingNodes = static_cast<std::uint32_t>(runningNodes.size());
  }
  const auto drawingNow = static_cast<std::int64_t>(DrawingNodes().size());
  if (drawingNow != drawingBefore) CountDrawingNodes(drawingNow - drawingBefore);
}

void Object::CountDrawingNodes(std::int64_t change) {
  for (Object* at = this; at != nullptr; at = at->detached ? nullptr : at->parent) {
    at->drawingInTree = static_cast<std::uint32_t>(at->drawingInTree + change);
  }
}

void Object::Destroy() {
  if (IsDestroyed()) return;
  if (parent == nullptr) throw std::logic_error("The scene's root cannot be destroyed");
  const std::vector<Component*> doomed = ComponentsInTree();
  Scene::Current().doomedObjects.emplace_back(*this);
  MarkTreeDestroyed();
  for (Component* component : doomed) component->Destroy();
}

void Object::MarkTreeDestroyed() {
  MarkDestroyed();
  activeInHierarchy = false;
  for (Object& child : Children()) child.MarkTreeDestroyed();
}

void Object::DestroyChildren() {
  ForEachChild([](Object& child) { child.Destroy(); });
}

Object& Object::AddChild(std::string childName, const Vec3& position) {
  Object& child = *children.emplace_back(new Object(std::move(childName), this));
  child.SetLocalPosition(position);
  if (IsDestroyed()) child.MarkDestroyed();
  return child;
}

void Object::SetParent(Object& newParent, Keep keep) {
  if (&newParent == parent || IsDestroyed()) return;
  if (newParent.IsSelfOrDescendantOf(*this)) throw std::logic_error("\"" + name + "\" cannot be its own ancestor");
  const Pose pose = WorldPose();
  const Vec3 scale = WorldScale();
  newParent.children.push_back(Detach());
  parent = &newParent;
  detached = false;
  if (drawingInTree != 0) parent->CountDrawingNodes(drawingInTree);
  if (!worldIsStale) ++parent->freshChildren;
  InvalidateWorld();
  if (keep == Keep::World) {
    SetWorldPose(pose);
    SetLocalScale(DivideOrZero(scale, newParent.WorldScale()));
  }
  if (newParent.IsDestroyed()) {
    Destroy();
  } else {
    RefreshActivity();
  }
}

std::unique_ptr<Object> Object::Detach() {
  auto& siblings = parent->children;
  const auto place = siblings.begin() + static_cast<std::ptrdiff_t>(SiblingIndex());
  std::unique_ptr<Object> self = std::move(*place);
  siblings.erase(place);
  if (!worldIsStale) --parent->freshChildren;
  if (drawingInTree != 0) parent->CountDrawingNodes(-static_cast<std::int64_t>(drawingInTree));
  detached = true;
  return self;
}

bool Object::IsSelfOrDescendantOf(const Object& ancestor) const {
  return this == &ancestor || (parent != nullptr && parent->IsSelfOrDescendantOf(ancestor));
}

std::size_t Object::SiblingIndex() const {
  if (parent == nullptr) return 0;
  std::size_t index = parent->children.size() - 1;
  while (parent->children[index].get() != this) --index;
  return index;
}

void Object::SetSiblingIndex(std::size_t index) {
  if (parent == nullptr) return;
  std::unique_ptr<Object> self = Detach();
  if (!worldIsStale) ++parent->freshChildren;
  detached = false;
  if (drawingInTree != 0) parent->CountDrawingNodes(drawingInTree);
  auto& siblings = parent->children;
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), std::move(self));
}

void Object::ForEachChild(const std::function<void(Object&)>& visit) const {
  const std::size_t count = children.size();
  for (std::size_t i = 0; i < std::min(count, children.size()); ++i) {
    if (!children[i]->IsDestroyed()) visit(*children[i]);
  }
}

void Object::ForEachDescendant(const std::function<void(Object&)>& visit) const {
  ForEachChild([&visit](Object& child) {
    visit(child);
    child.ForEachDescendant(visit);
  });
}

Object* Object::Find(std::string_view descendantName) const {
  for (Object& child : Children()) {
    if (child.IsDestroyed()) continue;
    if (child.name == descendantName) return &child;
    if (Object* found = child.Find(descendantName)) return found;
  }
  return nullptr;
}

Component& Object::Attach(std::unique_ptr<Component> component, ComponentKind& kind) {
  Component& added = *components.emplace_back(std::move(component));
  added.owner = this;
  added.kind = &kind;
  if (IsDestroyed()) {
    added.Destroy();
  } else {
    Scene::Current().uncreated.push_back(&added);
  }
  return added;
}

std::uint32_t Object::NextSoughtNumber() {
  static std::atomic<std::uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void* Object::Search(const Sought& sought, Reach reach) const {
  for (const auto& component : components) {
    // A destroyed object still finds its own, for the sake of OnDisabled and OnDestroyed.
    if (component->IsDestroyed() && !IsDestroyed()) continue;
    if (void* found = Match(*component, sought)) return found;
  }
  if (reach == Reach::Parents && parent != nullptr) return parent->Search(sought, reach);
  if (reach == Reach::Children) {
    for (const Object& child : Children()) {
      if (child.IsDestroyed() && !IsDestroyed()) continue;
      if (void* found = child.Search(sought, reach)) return found;
    }
  }
  return nullptr;
}

std::vector<Component*> Object::ComponentsInTree() const {
  std::vector<Component*> all;
  CollectComponents(all);
  return all;
}

void Object::CollectComponents(std::vector<Component*>& into) const {
  for (const auto& component : components) {
    if (!component->IsDestroyed()) into.push_back(component.get());
  }
  for (const Object& child : Children()) child.CollectComponents(into);
}

void Object::SetLocalPosition(const Vec3& value) {
  if (value == localPosition || !Finite(value.x, value.y, value.z)) return;
  localPosition = value;
  InvalidateWorld();
}

void Object::SetLocalRotation(const Quat& value) {
  if (value == localRotation || !std::isfinite(value.x + value.y + value.z + value.w)) return;
  const Quat normalized = glm::normalize(value);
  if (SameButNoise(normalized, localRotation)) return;
  localRotation = normalized;
  turnedLocally = localRotation != kIdentity;
  InvalidateWorld();
}

void Object::SetLocalScale(const Vec3& value) {
  if (value == localScale || !Finite(value.x, value.y, value.z)) return;
  localScale = value;
  scaledLocally = localScale != kOne;
  evenlyScaledLocally = localScale.x == localScale.y && localScale.y == localScale.z;
  InvalidateWorld();
}

// A world value that the object already has would come back from the parent's space with a change in the last bits.
// Each looks at the world transform only if it is known: working it out for the look would cost more than it saves.
void Object::SetPosition(const Vec3& value) {
  if (parent == nullptr) return SetLocalPosition(value);
  if (!worldIsStale && value == Vec3(world.matrix[3])) return;
  SetLocalPosition(parent->InverseTransformPoint(value));
}

void Object::SetRotation(const Quat& value) {
  if (parent == nullptr) return SetLocalRotation(value);
  if (!worldIsStale && SameButNoise(value, world.rotation)) return;
  SetLocalRotation(Inverse(parent->Rotation()) * value);
}

void Object::SetWorldPose(const Pose& pose) {
  SetPosition(pose.position);
  SetRotation(pose.rotation);
}

Vec3 Object::PositionFromParent() const {
  return parent != nullptr ? parent->TransformPoint(localPosition) : localPosition;
}

Vec3 Object::InverseTransformVector(const Vec3& worldVector) const {
  // Without uneven scales the world transform is a turn and one scale, which undo in one step.
  const WorldTransform& own = World();
  if (own.uniform) {
    const Vec3 turned = Inverse(own.rotation) * worldVector;
    // Dividing by one would change nothing.
    return own.scale == kOne ? turned : DivideOrZero(turned, own.scale);
  }
  const Vec3 inParent = parent != nullptr ? parent->InverseTransformVector(worldVector) : worldVector;
  return DivideOrZero(Inverse(localRotation) * inParent, localScale);
}

void Object::RecomputeWorld() const {
  if (parent != nullptr && !turnedLocally) {
    // Most objects are only placed in their parent, and some scaled: their axes are the parent's, each scaled, and
    // the product below comes to the same but for the sign of a zero.
    const WorldTransform& above = parent->World();
    const Mat4& turn = above.matrix;
    if (scaledLocally) {
      world.matrix[0] = turn[0] * localScale.x;
      world.matrix[1] = turn[1] * localScale.y;
      world.matrix[2] = turn[2] * localScale.z;
      world.scale = localScale * above.scale;
    } else {
      world.matrix[0] = turn[0];
      world.matrix[1] = turn[1];
      world.matrix[2] = turn[2];
      world.scale = above.scale;
    }
    world.matrix[3] = turn * Vec4(localPosition, 1);
    world.rotation = above.rotation;
    world.uniform = evenlyScaledLocally && above.uniform;
    ++world.version;
    worldIsStale = false;
    ++parent->freshChildren;
    return;
  }
  const glm::mat3 axes = glm::mat3_cast(localRotation);
  world.matrix = Mat4(Vec4(axes[0] * localScale.x, 0), Vec4(axes[1] * localScale.y, 0), Vec4(axes[2] * localScale.z, 0),
                      Vec4(localPosition, 1));
  world.rotation = localRotation;
  world.scale = localScale;
  world.uniform = evenlyScaledLocally;
  if (parent != nullptr) {
    const WorldTransform& above = parent->World();
    // Both transforms keep their last row (0, 0, 0, 1), so only the axes need turning, each as a full product would.
    const Mat4& turn = above.matrix;
    for (int axis = 0; axis < 3; ++axis) {
      const Vec4& own = world.matrix[axis];
      world.matrix[axis] = turn[0] * own.x + turn[1] * own.y + turn[2] * own.z;
    }
    // The place as Position has it while this is still to be done, to the last bit.
    world.matrix[3] = turn * Vec4(localPosition, 1);
    world.rotation = above.rotation * world.rotation;
    world.scale *= above.scale;
    world.uniform = world.uniform && above.uniform;
    ++parent->freshChildren;
  }
  ++world.version;
  worldIsStale = false;
}

void Object::InvalidateWorld() {
  if (std::exchange(worldIsStale, true)) return;
  if (parent != nullptr) --parent->freshChildren;
  InvalidateFreshChildren();
}

void Object::InvalidateFreshChildren() {
  if (freshChildren == 0) return;
  if (freshChildren > 1) {
    for (const auto& child : children) child->PrefetchFields();
  }
  // A child already waiting has its whole subtree waiting too: it is passed over without a call.
  for (const auto& child : children) {
    Object& below = *child;
    if (below.worldIsStale) continue;
    below.worldIsStale = true;
    below.InvalidateFreshChildren();
    if (--freshChildren == 0) return;
  }
}

Object& Instantiate(Object& parent, std::string name, const Template& build) {
  Object& object = parent.AddChild(std::move(name));
  try {
    Scene::Current().Build([&] { build(object); });
  } catch (...) {
    object.Destroy();
    throw;
  }
  return object;
}

}  // namespace Corvendale::Engine
