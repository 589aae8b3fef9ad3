#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/render_node.h"
#include "engine/scene/component.h"

namespace Corvendale::Ui {

// A rectangle as seen from the head: x right and y up, in units of the distance ahead.
struct SeenRect {
  Engine::Vec2 min{std::numeric_limits<float>::max()};
  Engine::Vec2 max{std::numeric_limits<float>::lowest()};

  bool Intersects(const SeenRect& other) const {
    return min.x < other.max.x && other.min.x < max.x && min.y < other.max.y && other.min.y < max.y;
  }
};

// Around the corners of the object's clear area, or else of its element, which is centred on it, or else of its flat
// graphic, as seen from `head`; none if it has neither, is not laid out or reaches behind the eye.
std::optional<SeenRect> Seen(const Engine::Object& head, const Engine::Object& object);

// Marks a column of the head-locked HUD. What stands in the world keeps out of the corner of the view that it holds;
// where it cannot, it asks the column to yield, and the column fades back in a moment after the last such frame.
class HudArea : public Engine::Component {
 public:
  static constexpr float kYieldedAlpha = 0.2F;

  // For this frame and the next.
  void Yield();
  bool IsYielding() const;

  // Keeps `object`, which stands in the column, at full opacity while the rest of the column yields, or again lets it
  // fade with the rest: a warning or the state of a link must stay readable whatever covers it.
  void KeepInSight(Engine::Object& object, bool keep = true);
  // Whether something that is shown in the column stays in sight while it yields.
  bool KeepsAnythingInSight() const;

 private:
  void OnCreated() override;
  void LateUpdate() override;
  Engine::AlphaGroup& Group();

  Engine::Ref<Engine::AlphaGroup> group;
  std::vector<Engine::Ref<Engine::Object>> kept;
  std::uint64_t yieldFrame = 0;
  bool everYielded = false;
};

// Has every column of the HUD that one of `panels` stands behind, as seen from the head, yield to it: for panels in
// the world that the user turns to, such as the start-up panel, the belt or a big map, which no place keeps clear of
// the HUD.
class HudClearance : public Engine::Component {
 public:
  std::vector<Engine::Ref<Engine::Object>> panels;  // each with a clear area, laid out with an element, or flat

 private:
  void Start() override;
  void LateUpdate() override;

  std::vector<Engine::Ref<HudArea>> areas;
  std::vector<SeenRect> seen;  // this frame's, kept to spare an allocation each frame
};

// Marks a sign in the world, such as a waypoint, that the controls which travel before the eyes keep clear of. Its
// object's element, or else its flat graphic, is what they keep clear of.
class KeptClearSign : public Engine::Component {
 public:
  // Every one that exists, shown or not; main thread only.
  static std::span<KeptClearSign* const> All();

 private:
  void OnCreated() override;
  void OnDestroyed() override;
};

}  // namespace Corvendale::Ui
