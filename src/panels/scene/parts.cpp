#include "panels/scene/parts.h"

#include <algorithm>

#include "maps/behaviours.h"
#include "panels/view/visibility.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

constexpr float kBarPadding = 0.006F;
// Tighter than the theme's tiles, so that six fit under the map.
constexpr Vec2 kTileMinSize{0.056F, 0.05F};
constexpr Vec2 kTilePadding{0.006F, Theme::kTightSpacing};

Button& AddSlimTile(Object& row, std::string_view label, Icon icon) {
  Button& tile = Widgets::Tile(row, label, icon);
  auto& stack = *tile.Owner().Get<Stack>();
  stack.SetStyle({.spacing = Theme::kTightSpacing, .padding = kTilePadding, .along = Align::Center});
  stack.SetMinSize(kTileMinSize);
  return tile;
}

}  // namespace

Object& AddBar(Object& column, std::string name) {
  Object& holder = Widgets::Row(column, {.along = Align::Center});
  Object& panel = Widgets::Panel(holder, std::move(name));
  panel.Get<Stack>()->SetStyle({.padding = Vec2(kBarPadding)});
  Widgets::ElementOf(panel).SetStretch(Stretch::None);
  Object& tiles = Widgets::Row(panel, {.spacing = Theme::kTightSpacing});
  // On the column, so that it does not undo what hides the panel for a while.
  auto& shownWith = column.Add<ShownWithContents>();
  shownWith.shown = holder;
  shownWith.contents = tiles;
  return tiles;
}

Object& AddEvenRow(Object& parent) { return Widgets::Row(parent, {.along = Align::Fill}); }

Object& AddNamedRow(Object& parent, std::string_view name) {
  Object& row = Widgets::Row(parent, {.across = Align::Center});
  Widgets::Grow(Widgets::Label(row, name));
  return row;
}

Object& AddShownWith(Object& parent, VisibilityTarget target, bool flip) {
  auto& reactor = Widgets::Column(parent).Add<Maps::ComponentVisibilityReactor>();
  reactor.target = target;
  reactor.flipVisibility = flip;
  return reactor.Owner();
}

void ShowOnlyIn(Object& object, std::vector<TrackingMode> viewpoints) {
  auto& visibility = object.Add<ViewModeElementVisibility>();
  visibility.setOnlyRendering = false;
  visibility.startVisible = std::ranges::count(viewpoints, TrackingMode::Default) > 0;
  visibility.visibleModes = std::move(viewpoints);
  // At once, not at the first request's end: else it would show for a moment whenever it is first reached.
  visibility.Connect();
  object.SetActive(visibility.startVisible);
}

Button& AddTile(Object& row, std::string_view label, Icon icon, ButtonTarget target) {
  return Ui::BindButton(AddSlimTile(row, label, icon), target);
}

Button& AddToggleTile(Object& row, std::string_view label, Icon icon, ButtonTarget target) {
  return Ui::BindToggle(AddSlimTile(row, label, icon), target);
}

Button& AddToggle(Object& row, std::string_view label, ButtonTarget target, Icon icon) {
  return Ui::BindToggle(Widgets::Button(row, label, icon), target);
}

}  // namespace Corvendale::Panels
