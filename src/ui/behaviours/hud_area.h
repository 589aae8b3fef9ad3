#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/render_node.h"
#include "engine/scene/component.h"

namespace Corvendale::Ui {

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
// the world that the user turns to, such as the start-up panel or the belt, which no place keeps clear of the HUD.
class HudClearance : public Engine::Component {
 public:
  std::vector<Engine::Ref<Engine::Object>> panels;  // each laid out, with an element, or with a flat graphic

 private:
  void Start() override;
  void LateUpdate() override;

  std::vector<Engine::Ref<HudArea>> areas;
};

}  // namespace Corvendale::Ui
