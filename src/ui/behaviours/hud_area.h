#pragma once

#include <cstdint>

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

 private:
  void OnCreated() override;
  void LateUpdate() override;
  Engine::AlphaGroup& Group();

  Engine::Ref<Engine::AlphaGroup> group;
  std::uint64_t yieldFrame = 0;
  bool everYielded = false;
};

}  // namespace Corvendale::Ui
