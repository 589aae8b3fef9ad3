/*
 * Sizes and places elements before rendering, in two passes: widths and then heights are measured
 * through the containers and cached, then Resize passes sizes down and Arrange places the
 * children. A change calls Invalidate, which clears the caches up to the outermost element and
 * queues that one. Containers gather their items and lengths anew when they measure and when they
 * arrange, because the last measurement may have been for another width.
 */
#include "engine/widgets/layout.h"

#include <algorithm>
#include <numeric>

#include "engine/physics/collider.h"
#include "engine/render/render_node.h"
#include "engine/scene/scene.h"

namespace Corvendale::Engine {

namespace {

// The part of the spare room that lies before an aligned thing.
float Lead(Align align) { return align == Align::Start ? 0.0F : align == Align::End ? 1.0F : 0.5F; }

float SumWithGaps(const std::vector<float>& lengths, float gap) {
  return lengths.empty() ? 0 : std::reduce(lengths.begin(), lengths.end()) + gap * (std::ssize(lengths) - 1.0F);
}

// Places an item in a cell given from the top left corner of a container of size `whole`.
void PlaceFromCorner(Element& item, const Vec2& whole, const Vec2& corner, const Vec2& cell) {
  // Turns a corner counted rightwards and downwards into a centre counted from the container's
  // centre with y upwards. In a whole of 1 by 1, a cell of 0.2 by 0.2 at corner 0, 0 lands at
  // -0.4, 0.4.
  item.Place((corner + (cell - whole) / 2.0F) * Vec2(1, -1), cell);
}

}  // namespace

// The outermost elements that wait for a layout.
class Element::Queue {
 public:
  void Add(Element& element) {
    if (!std::exchange(element.queued, true)) waiting.emplace_back(element);
  }

 private:
  void Run() {
    running.clear();
    // What is invalidated during this run goes into the emptied waiting list, so the loops below
    // are not disturbed and it is laid out in the next run. The flags are cleared before the first
    // layout for the same reason.
    running.swap(waiting);
    for (const Ref<Element>& element : running) {
      if (element) element->queued = false;
    }
    for (const Ref<Element>& element : running) {
      if (element && element->IsActiveAndEnabled()) element->LayOutNow();
    }
  }

  std::vector<Ref<Element>> waiting;
  std::vector<Ref<Element>> running;
  Subscription frames = Scene::Current().On(Phase::BeforeRender, [this] { Run(); });
};

void Element::SetFixedSize(const Vec2& value) {
  if (std::exchange(fixedSize, value) != value) Invalidate();
}

void Element::SetMinSize(const Vec2& value) {
  if (std::exchange(minSize, value) != value) Invalidate();
}

void Element::SetStretch(Stretch value) {
  if (std::exchange(stretch, value) != value) Invalidate();
}

Container* Element::Holder() const {
  return Owner().Parent() != nullptr ? Owner().Parent()->Get<Container>() : nullptr;
}

Element& Element::Outermost() {
  Container* holder = Holder();
  return holder != nullptr ? holder->Outermost() : *this;
}

void Element::Invalidate() {
  // The measures of each holder include this element, so they are cleared all the way up, while
  // siblings keep theirs. Clearing arranged makes Resize arrange the children again even if the
  // size comes out the same.
  measuredWidth.reset();
  measuredSize.reset();
  arranged = false;
  if (Container* holder = Holder()) {
    holder->Invalidate();
  } else if (!IsDestroyed()) {
    Scene::Current().System<Queue>().Add(*this);
  }
}

void Element::LayOutNow() {
  Element& root = Outermost();
  const Vec2 wanted{root.Width(), root.HeightAt(root.Width())};
  Object& object = root.Owner();
  // Moves the centre so that the pivot stays where it is. With pivot 0.5, 1 and a height growing
  // from 0.2 to 0.3, the shift is -0.05 in y and the top edge holds. It needs the old size, so it
  // comes before Resize.
  const Vec3 shift((Vec2(0.5F) - root.pivot) * (wanted - root.size), 0);
  object.SetLocalPosition(object.LocalPosition() + object.LocalRotation() * (shift * object.LocalScale()));
  root.Resize(wanted);
}

float Element::Width() {
  if (!measuredWidth) measuredWidth = fixedSize.x > 0 ? fixedSize.x : std::max(minSize.x, NaturalWidth());
  return *measuredWidth;
}

float Element::HeightAt(float width) {
  if (fixedSize.y > 0) return fixedSize.y;
  if (fixedSize.x > 0) width = fixedSize.x;
  // Only the height for the latest width is kept; asking for another width measures again and
  // replaces it.
  if (!measuredSize || measuredSize->x != width) measuredSize = Vec2(width, std::max(minSize.y, NaturalHeight(width)));
  return measuredSize->y;
}

void Element::Place(const Vec2& cellCentre, const Vec2& cellSize) {
  Owner().SetLocalPosition({cellCentre, Owner().LocalPosition().z});
  Resize({fixedSize.x > 0 ? fixedSize.x : cellSize.x, fixedSize.y > 0 ? fixedSize.y : cellSize.y});
}

void Element::Resize(const Vec2& value) {
  const bool changed = std::exchange(size, value) != value;
  // The exchange runs in either case, so the element counts as arranged from here on, before its
  // children are placed.
  if (std::exchange(arranged, true) && !changed) return;
  for (const auto& component : Owner().Components()) {
    if (auto* graphic = dynamic_cast<Graphic*>(component.get())) graphic->size = size;
    if (auto* box = dynamic_cast<BoxCollider*>(component.get())) box->size = {size, box->size.z};
  }
  Arrange();
  // Sent last, when the children already have their places.
  if (changed) OnResized.Send(size);
}

void Container::GatherItems() {
  items.clear();
  for (Object& child : Owner().Children()) {
    Element* item = child.IsActiveSelf() && !child.IsDestroyed() ? child.Get<Element>() : nullptr;
    if (item != nullptr && item->IsEnabled()) items.push_back(item);
  }
}

void Stack::SetStyle(const StackStyle& value) {
  style = value;
  Invalidate();
}

float Stack::WidthInColumn(Element& item, float innerWidth) const {
  // An item without a width of its own takes the whole column, whatever the alignment; others are
  // cut to the column at most.
  const bool fills = style.across == Align::Fill || item.Width() == 0;
  return fills ? innerWidth : std::min(item.Width(), innerWidth);
}

float Stack::NaturalLength(Element& item, float innerWidth) const {
  return direction == Horizontal ? item.Width() : item.HeightAt(WidthInColumn(item, innerWidth));
}

float Stack::MeasureLengths(float innerWidth) {
  lengths.clear();
  for (Element* item : items) lengths.push_back(NaturalLength(*item, innerWidth));
  if (style.along == Align::Fill && !lengths.empty()) std::ranges::fill(lengths, std::ranges::max(lengths));
  return SumWithGaps(lengths, style.spacing);
}

float Stack::ShareOut(float room, float innerWidth) {
  const float spare = room - MeasureLengths(innerWidth);
  const auto claim = [this](const Element* item) {
    return style.along == Align::Fill ? Stretch::Eager : item->StretchAlong(direction);
  };
  Stretch highest = Stretch::None;
  for (const Element* item : items) highest = std::max(highest, claim(item));
  // What is merely willing stretches sideways only, and only where no alignment was asked for.
  const bool willingCounts = direction == Horizontal && style.along == Align::Start;
  if (highest < (willingCounts ? Stretch::Willing : Stretch::Eager)) return spare;

  const float share = spare / static_cast<float>(std::ranges::count(items, highest, claim));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (claim(items[i]) == highest) lengths[i] = std::max(lengths[i] + share, 0.0F);
  }
  return 0;
}

float Stack::NaturalWidth() {
  GatherItems();
  if (direction == Horizontal) return MeasureLengths(0) + 2 * style.padding.x;
  float widest = 0;
  for (Element* item : items) widest = std::max(widest, item->Width());
  return widest + 2 * style.padding.x;
}

float Stack::NaturalHeight(float width) {
  GatherItems();
  const float innerWidth = width - 2 * style.padding.x;
  if (direction == Vertical) return MeasureLengths(innerWidth) + 2 * style.padding.y;
  // An item's height may depend on its width, so the widths are settled before the heights are
  // asked for.
  ShareOut(innerWidth, innerWidth);
  float tallest = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) tallest = std::max(tallest, items[i]->HeightAt(lengths[i]));
  return tallest + 2 * style.padding.y;
}

void Stack::Arrange() {
  GatherItems();
  const Vec2 inner = Size() - 2.0F * style.padding;
  const int along = direction;
  const int across = 1 - along;
  // With 0.3 left over, a centred stack starts at 0.15 and one aligned to the end at 0.3.
  float cursor = ShareOut(inner[along], inner.x) * Lead(style.along);
  // By index: a listener to OnResized may change what is shown, which the next layout takes up.
  for (std::size_t i = 0; i < std::min(items.size(), lengths.size()); ++i) {
    Element& item = *items[i];
    Vec2 cell{WidthInColumn(item, inner.x), lengths[i]};
    if (direction == Horizontal) cell = {lengths[i], style.across == Align::Fill ? inner.y : item.HeightAt(lengths[i])};
    Vec2 corner = style.padding;
    corner[along] += cursor;
    corner[across] += (inner[across] - cell[across]) * Lead(style.across);
    cursor += lengths[i] + style.spacing;
    PlaceFromCorner(item, Size(), corner, cell);
  }
}

// At least one column, since the item index is divided by their number.
Grid::Grid(int columns, const GridStyle& style) : style(style), widths(std::max(columns, 1)) {}

float Grid::NaturalWidth() {
  GatherItems();
  std::ranges::fill(widths, 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    float& column = widths[i % widths.size()];
    column = std::max(column, items[i]->Width());
  }
  if (style.equalColumns) std::ranges::fill(widths, std::ranges::max(widths));
  return items.empty() ? 0 : SumWithGaps(widths, style.spacing.x);
}

void Grid::FitColumns(float width) {
  // NaturalWidth also resets widths, so fitting again does not add up. Columns of 0.1 and 0.3
  // without a gap in a width of 0.6 each gain 0.1; in a narrower one each loses an equal share.
  const float share = (width - NaturalWidth()) / static_cast<float>(widths.size());
  for (float& column : widths) column = std::max(column + share, 0.0F);
}

float Grid::RowHeight(std::size_t first) {
  float tallest = 0;
  for (std::size_t column = 0; column < widths.size() && first + column < items.size(); ++column) {
    tallest = std::max(tallest, items[first + column]->HeightAt(widths[column]));
  }
  return tallest;
}

float Grid::NaturalHeight(float width) {
  FitColumns(width);
  // Starts one gap short because each row adds one. Two rows of 0.1 with a gap of 0.02 give 0.22,
  // and with no rows the maximum below gives 0.
  float height = -style.spacing.y;
  for (std::size_t first = 0; first < items.size(); first += widths.size()) {
    height += RowHeight(first) + style.spacing.y;
  }
  return std::max(height, 0.0F);
}

void Grid::Arrange() {
  FitColumns(Size().x);
  Vec2 corner;
  for (std::size_t first = 0; first < items.size(); first += widths.size()) {
    const float height = RowHeight(first);
    corner.x = 0;
    for (std::size_t column = 0; column < widths.size() && first + column < items.size(); ++column) {
      PlaceFromCorner(*items[first + column], Size(), corner, {widths[column], height});
      corner.x += widths[column] + style.spacing.x;
    }
    corner.y += height + style.spacing.y;
  }
}

}  // namespace Corvendale::Engine
