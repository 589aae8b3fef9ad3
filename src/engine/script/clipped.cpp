#include "engine/script/clipped.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/script/overlaps.h"

namespace Corvendale::Engine {
namespace {

// A text's line box reaches a little above and below its letters, so that one whose letters stand whole in view may
// reach past the edge by so many pixels.
constexpr float kReachPixels = 2;

const Object* NamedAncestor(const Object* object, std::string_view name) {
  for (; object != nullptr; object = object->Parent()) {
    if (object->Name() == name) return object;
  }
  return nullptr;
}

bool IsOnOrBelow(const Object* object, std::string_view name) { return NamedAncestor(object, name) != nullptr; }

}  // namespace

std::vector<std::string> FindClipped(const Vec2& viewPixels, std::string_view under) {
  std::vector<std::string> lines;
  for (const ShownOnView& shown : FindShown(viewPixels)) {
    if (!under.empty() && !IsOnOrBelow(shown.object, under)) continue;
    std::vector<std::string_view> edges;
    if (shown.min.x < -kReachPixels) edges.emplace_back("left");
    if (shown.max.x > viewPixels.x + kReachPixels) edges.emplace_back("right");
    if (shown.max.y > viewPixels.y + kReachPixels) edges.emplace_back("top");
    if (shown.min.y < -kReachPixels) edges.emplace_back("bottom");
    if (edges.empty()) continue;
    lines.push_back(fmt::format("{} is cut at the {} edge{}", shown.description, fmt::join(edges, " and "),
                                edges.size() > 1 ? "s" : ""));
  }
  return lines;
}

std::vector<std::string> FindPlaces(const Vec2& viewPixels, std::string_view under) {
  std::vector<std::string> lines;
  if (under.empty()) {
    for (const ShownOnView& shown : FindShown(viewPixels)) {
      lines.push_back(fmt::format("{} at {:.0f} {:.0f} {:.0f} {:.0f}", shown.description, shown.min.x, shown.min.y,
                                  shown.max.x, shown.max.y));
    }
    return lines;
  }
  // Several objects may bear the name, as each drone's panel does: each line tells which of them, in the scene's
  // order, its thing stands under, so that one can be followed from look to look as others come into view or leave.
  std::vector<const Object*> named;
  Scene::Current().Root().ForEachDescendant([&](Object& object) {
    if (object.Name() == under) named.push_back(&object);
  });
  for (const ShownOnView& shown : FindShown(viewPixels)) {
    const Object* holder = NamedAncestor(shown.object, under);
    if (holder == nullptr) continue;
    const auto which = std::ranges::find(named, holder) - named.begin() + 1;
    lines.push_back(fmt::format("{} at {:.0f} {:.0f} {:.0f} {:.0f} in {}", shown.description, shown.min.x, shown.min.y,
                                shown.max.x, shown.max.y, which));
  }
  return lines;
}

}  // namespace Corvendale::Engine
