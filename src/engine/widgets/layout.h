#pragma once

#include <optional>
#include <vector>

#include "core/async/signal.h"
#include "engine/scene/object.h"
#include "engine/widgets/theme.h"

namespace Corvendale::Engine {

class Container;

// Who gets the room that is left over in a row or column: the children of the highest kind share it equally.
enum class Stretch { None, Willing, Eager };

// A rectangle, centred on its object and read along +z, that knows the size it needs. The container on the parent
// object, if there is one, sizes and places it, and the graphics and box colliders on its own object take that size.
// Layout runs before rendering, and only where something has changed.
class Element : public Component {
 public:
  explicit Element(Stretch stretch = Stretch::None) : stretch(stretch) {}

  // As last laid out.
  const Vec2& Size() const { return size; }
  // In place of the size it needs; a side of 0 stays free.
  void SetFixedSize(const Vec2& value);
  void SetMinSize(const Vec2& value);
  void SetStretch(Stretch value);
  // Outside a container: the point that stays put as the size changes, from (0, 0) bottom left to (1, 1) top right.
  // Set before the first layout, that point comes to lie where the object was put.
  void SetPivot(const Vec2& value) { pivot = value; }

  // Asks for a new layout. Texts and activation do so by themselves; moving or reordering children does not.
  void Invalidate();
  // Lays out the whole panel at once, for those who need its sizes in this frame.
  void LayOutNow();
  // Whether something has changed that the next layout will fit, so that its size is not yet what will be drawn.
  bool AwaitsLayout() const { return !arranged; }

  Signal<const Vec2&> OnResized;

  // For containers.
  float Width();
  float HeightAt(float width);
  Stretch StretchAlong(int axis) const { return fixedSize[axis] > 0 ? Stretch::None : stretch; }
  // Fills the cell, apart from its fixed sides.
  void Place(const Vec2& cellCentre, const Vec2& cellSize);

 protected:
  void OnEnabled() override { Invalidate(); }
  void OnDisabled() override { Invalidate(); }

 private:
  class Queue;

  virtual float NaturalWidth() { return 0; }
  virtual float NaturalHeight(float /*width*/) { return 0; }
  // Fits the contents to Size().
  virtual void Arrange() {}

  Container* Holder() const;
  Element& Outermost();
  void Resize(const Vec2& value);

  Vec2 size;
  Vec2 fixedSize;
  Vec2 minSize;
  Vec2 pivot{0.5F};
  Stretch stretch;
  std::optional<float> measuredWidth;
  std::optional<Vec2> measuredSize;  // the height, with the width that it holds for
  bool arranged = false;
  bool queued = false;
};

// An element that lays out the elements on its active children, and leaves other children alone.
class Container : public Element {
 public:
  Container() : Element(Stretch::Willing) {}

 protected:
  // Each step of a layout starts with this, since the children may have changed in any way since the last.
  void GatherItems();

  std::vector<Element*> items;
};

enum class Align { Start, Center, End, Fill };

struct StackStyle {
  float spacing = Theme::kSpacing;
  Vec2 padding{0};
  // Where the children stand if none stretches; Start is left or top. With Fill all are as long as the longest.
  Align along = Align::Start;
  Align across = Align::Fill;
};

// A row or a column.
class Stack : public Container {
 public:
  enum Direction { Horizontal, Vertical };

  Stack(Direction direction, const StackStyle& style) : direction(direction), style(style) {}

  void SetStyle(const StackStyle& value);

 private:
  float NaturalWidth() override;
  float NaturalHeight(float width) override;
  void Arrange() override;

  float NaturalLength(Element& item, float innerWidth) const;
  float WidthInColumn(Element& item, float innerWidth) const;
  // Fills `lengths` with what each item needs, and gives their sum with the gaps.
  float MeasureLengths(float innerWidth);
  // Grows `lengths` to fill `room`, and gives what is still left of it.
  float ShareOut(float room, float innerWidth);

  Direction direction;
  StackStyle style;
  std::vector<float> lengths;
};

struct GridStyle {
  Vec2 spacing{Theme::kSpacing};
  bool equalColumns = true;  // false: each as wide as its widest cell, as in a table
};

// Cells in rows, filled from the top left.
class Grid : public Container {
 public:
  Grid(int columns, const GridStyle& style);

 private:
  float NaturalWidth() override;
  float NaturalHeight(float width) override;
  void Arrange() override;

  void FitColumns(float width);
  float RowHeight(std::size_t first);

  GridStyle style;
  std::vector<float> widths;  // one a column
};

}  // namespace Corvendale::Engine
