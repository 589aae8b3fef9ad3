#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/clear_area.h"

namespace Corvendale::Engine {

// Two things that lie over each other on purpose, each named by its own object's name or an ancestor's, such as a
// marker on its map: the one on `over` is drawn over the one on `under`, unless both names are the same or
// `eitherWayUp` says so, when either may lie on top. With `within`, only where both lie on or below an object of that
// name. With `except`, not for either thing where it lies on or below an object of that name, such as a sign's tag that
// must keep off what its sign may lie over. With `underWithin`, only where the one under lies on or below
// an object of that name, as the signs of one map that something else stands before; with `overWithin`, likewise for
// the one over. The program names all of them in one table.
struct DesignedOverlap {
  std::string_view over;
  std::string_view under;
  std::string_view within = {};
  bool eitherWayUp = false;
  std::string_view except = {};
  std::string_view underWithin = {};
  std::string_view overWithin = {};
};

// Replaces the table; the views must outlive every search.
void SetDesignedOverlaps(std::span<const DesignedOverlap> table);

// Lines that must not cross one another, though lines may otherwise cross freely: a line on or below `line` (and, with
// `lineWithin`, also on or below an object of that name) that crosses one on or below `other` (likewise with
// `otherWithin`), as seen, where neither holds the other. Each strip of a line is a line of its own. Lines that only
// meet, end to end or by less than a touch, do not cross.
struct UncrossedLines {
  std::string_view line;
  std::string_view other;
  std::string_view lineWithin = {};
  std::string_view otherWithin = {};
};

// Replaces the table of lines that must not cross; the views must outlive every search.
void SetUncrossedLines(std::span<const UncrossedLines> table);

// Every pair of shown texts, icons and panels (opaque shapes) whose areas on the main camera's view, `viewPixels`
// large, intersect where neither holds the other and the table does not allow it, or allows it only the other way up:
// one line each, naming both. Those that a node draws in the stead of many objects count too, each copy as a thing of
// its own; which of those lies on top is not known, so for them any allowed pair passes. A line as opaque as a panel
// counts where it is drawn over a text and passes through its rectangle, and where it passes through a panel's, over
// it or hidden under it, and where it crosses a line that the table of uncrossed lines keeps it off. What a group has
// faded counts as long as it is shown at all: faded, it still lies over what is behind it.
std::vector<std::string> FindOverlaps(const Vec2& viewPixels);

// A shown text, icon or panel as FindOverlaps sees it, with the rectangle around it on the view, in pixels from the
// bottom left.
struct ShownOnView {
  const Object* object = nullptr;
  std::string description;  // as FindOverlaps names it
  Vec2 min{};
  Vec2 max{};
};

// Every shown text, icon and panel that reaches into the view, as FindOverlaps finds them.
std::vector<ShownOnView> FindShown(const Vec2& viewPixels);

}  // namespace Corvendale::Engine
