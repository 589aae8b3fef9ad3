/*
 * Builds panels out of objects, giving each widget an Element for the layout along with its
 * shapes, text and behaviour. AddStack sets up rows and columns, and AddButton the common body of
 * buttons and input fields, which the public builders then adjust through ElementOf, Grow and
 * Sized. Faces and colliders start without width and height, since the layout gives them theirs.
 * Pills sit on child objects that have no element, so the layout passes them by and they need a
 * size from the start.
 */
#include "engine/widgets/widgets.h"

#include <algorithm>

namespace Corvendale::Widgets {

using namespace Theme;
using Engine::Color;
using Engine::Element;
using Engine::Object;
using Engine::Shape;
using Engine::Stack;
using Engine::Stretch;
using Engine::Text;
using Engine::Vec2;

namespace {

constexpr float kParagraphLineSpacing = 1.15F;
// A control's collider stands just proud of its panel, and is deep enough that no quick finger skips it.
constexpr float kControlProud = 0.002F;
constexpr float kControlDepth = 0.02F;
constexpr Vec2 kTileSize{0.062F, 0.056F};
constexpr Vec2 kSwitchSize{0.036F, 0.02F};
constexpr float kKnobDiameter = 0.015F;
constexpr Vec2 kSliderSize{0.16F, 0.028F};
constexpr float kSliderTrackHeight = 0.005F;
constexpr float kThumbDiameter = 0.018F;
constexpr float kFieldWidth = 0.22F;
constexpr Vec2 kCaretSize{0.0012F, 0.018F};
constexpr Vec2 kHandleReach{0.12F, 0.022F};
constexpr Vec2 kHandleBar{0.08F, 0.006F};

// As large as the text on its object; an empty one keeps the height of a line.
class TextElement : public Element {
 public:
  TextElement(Text& text, float wrapWidth)
      : text(text), wrapWidth(wrapWidth), changes(text.OnChanged.Subscribe([this] { TextChanged(); })) {}

 private:
  float NaturalWidth() override {
    // Kept so that TextChanged can tell whether a later text differs in size.
    unwrappedSize = text->Measure(0);
    return wrapWidth > 0 ? wrapWidth : unwrappedSize.x;
  }

  float NaturalHeight(float width) override {
    return std::max(text->Measure(text->style.wrap ? width : 0).y, text->LineHeight());
  }

  // A number that changes every frame seldom changes its size.
  void TextChanged() {
    const Vec2 before = std::exchange(unwrappedSize, text->Measure(0));
    // Wrapped text asks for a layout at every change, since its height depends on the width it was
    // given, which the unwrapped size does not show.
    if (text->style.wrap || before != unwrappedSize) Invalidate();
  }

  Engine::Ref<Text> text;
  float wrapWidth;
  Vec2 unwrappedSize;
  // Declared last and so destroyed first, before the fields that its callback uses.
  Subscription changes;
};

// Lights a handle's bar while it is pointed at or held.
class HandleBar : public Engine::Grabbable {
 public:
  explicit HandleBar(Shape& bar) {
    // Each of the four signals works the colour out anew from both states, and held comes before
    // pointed at, so a ray that slips off a held handle leaves the bar lit.
    for (auto* signal : {&OnFocusEnter, &OnFocusExit, &OnPointerDown, &OnPointerUp}) {
      looks += signal->Subscribe([this, shape = Engine::Ref(bar)](const Engine::Pointer&) {
        shape->color = IsPressed() ? kAccent : IsFocused() ? kText : kMutedText;
      });
    }
  }

 private:
  Subscriptions looks;
};

Object& AddStack(Object& parent, std::string name, Stack::Direction direction, const Engine::StackStyle& style) {
  Object& object = parent.AddChild(std::move(name));
  object.Add<Stack>(direction, style);
  return object;
}

Shape& AddFace(Object& object, Color fill, float radius) {
  auto& face = object.Add<Shape>(Vec2(0), fill, radius);
  face.borderWidth = kHairline;
  face.borderColor = kOutline;
  return face;
}

Shape& AddPill(Object& parent, std::string name, const Vec2& size, Color color) {
  // Half the shorter side rounds the ends fully: 0.16 by 0.005 gets a radius of 0.0025, and equal
  // sides make a circle.
  return parent.AddChild(std::move(name)).Add<Shape>(size, color, std::min(size.x, size.y) / 2);
}

void AddControlCollider(Object& object) {
  // Only the depth is set, as the layout gives width and height. With its centre at 0.02 / 2 -
  // 0.002 = 0.008, the box reaches from z -0.002, in front of the face, to 0.018 behind it, since
  // panels are read along +z.
  object.Add<Engine::BoxCollider>(Engine::kForward * kControlDepth).centre.z = kControlDepth / 2 - kControlProud;
}

// What tells one sort of button from another.
struct ButtonForm {
  Stack::Direction direction = Stack::Horizontal;
  Engine::StackStyle stack{.padding = {kControlPadding, kTightSpacing}, .along = Align::Center};
  LabelStyle label{.align = TextAlign::Center};
  Vec2 minSize{kControlHeight};
};

// `Behaviour` must offer the fields and setters of a button, as InputField does. The icon is added
// before the label, so a row puts it on the left and a column on top. The setters run last, once
// the fields they may work on are filled in.
template <class Behaviour = Engine::Button>
Behaviour& AddButton(Object& parent, std::string_view label, Icon icon, const ButtonForm& form) {
  Object& object = AddStack(parent, Engine::StripTags(label), form.direction, form.stack);
  ElementOf(object).SetMinSize(form.minSize);
  AddControlCollider(object);
  auto& button = object.Add<Behaviour>();
  button.face = AddFace(object, kControl, kControlRadius);
  button.icon = Symbol(object, icon);
  button.label = Label(object, {}, form.label);
  button.SetIcon(icon);
  button.SetLabel(label);
  return button;
}

}  // namespace

Object& Panel(Object& parent, std::string name, float width) {
  Object& panel = AddStack(parent, std::move(name), Stack::Vertical, {.padding = Vec2(kPanelPadding)});
  panel.Add<Engine::SortingGroup>();
  AddFace(panel, kPanel, kPanelRadius);
  // Flat, so that the colliders of controls, which stand out by 0.002, are met before it.
  panel.Add<Engine::BoxCollider>(Engine::kZero);
  panel.Add<Engine::Interactable>();
  return Sized(panel, width);
}

Object& Card(Object& parent, std::string name) {
  Object& card = AddStack(parent, std::move(name), Stack::Vertical, {.padding = Vec2(kControlPadding)});
  card.Add<Shape>(Vec2(0), kCard, kControlRadius);
  return card;
}

Object& Row(Object& parent, const Engine::StackStyle& style) {
  return AddStack(parent, "Row", Stack::Horizontal, style);
}

Object& Column(Object& parent, const Engine::StackStyle& style) {
  return AddStack(parent, "Column", Stack::Vertical, style);
}

Object& Grid(Object& parent, int columns, const Engine::GridStyle& style) {
  return parent.AddChild("Grid").Add<Engine::Grid>(columns, style).Owner();
}

// Both sides are 0 and so left free; the spacer needs no room of its own and lives on what is left
// over.
Object& Spacer(Object& parent) { return Grow(Box(parent, {}, "Spacer")); }

Object& Box(Object& parent, const Vec2& size, std::string name) {
  return Sized(parent.AddChild(std::move(name)).Add<Element>(), size.x, size.y).Owner();
}

// The width of 0 is free, so a column's default Fill alignment draws the line out across it.
Object& Divider(Object& parent) { return Box(parent, {0, kHairline}, "Divider").Add<Shape>(Vec2(0), kOutline).Owner(); }

Text& Label(Object& parent, std::string_view richText, const LabelStyle& style) {
  auto& text = parent.AddChild("Label").Add<Text>(richText, style.size, style.color);
  text.style.bold = style.bold;
  text.style.align = style.align;
  text.style.wrap = style.wrapWidth > 0;
  text.style.overflow = Engine::TextOverflow::Ellipsis;
  if (text.style.wrap) text.style.lineSpacing = kParagraphLineSpacing;
  text.Owner().Add<TextElement>(text, style.wrapWidth);
  return text;
}

Text& Title(Object& parent, std::string_view richText) {
  return Label(parent, richText, {.size = kTitleSize, .bold = true});
}

Text& Heading(Object& parent, std::string_view richText) {
  return Label(parent, richText, {.size = kCaptionSize, .color = kAccent, .bold = true});
}

Text& Caption(Object& parent, std::string_view richText) {
  return Label(parent, richText, {.size = kCaptionSize, .color = kMutedText});
}

Text& Paragraph(Object& parent, std::string_view richText, float width) {
  return Label(parent, richText, {.wrapWidth = width});
}

Text& Readout(Object& parent, std::string_view name, std::string_view value) {
  Object& row = Row(parent);
  Label(row, name, {.color = kMutedText});
  // The value takes the rest of the row, so aligning it right brings it to the row's end.
  Text& text = Grow(Label(row, value, {.align = TextAlign::Right, .bold = true}));
  // With digits of one width, going from 12.3 to 45.6 leaves the size as it was, and TextChanged
  // asks for no layout.
  text.style.tabularDigits = true;
  return text;
}

Engine::Image& Symbol(Object& parent, Icon icon, Color color, float size) {
  auto& image = Box(parent, Vec2(size), "Icon").Add<Engine::Image>(icon, size);
  image.color = color;
  return image;
}

Engine::Button& Button(Object& parent, std::string_view label, Icon icon, ButtonKind kind) {
  auto& button = AddButton(parent, label, icon, {});
  button.SetKind(kind);
  return button;
}

Engine::Button& IconButton(Object& parent, std::string name, Icon icon) {
  auto& button = AddButton(parent, {}, icon, {.stack = {.along = Align::Center}});
  // The label is empty, so AddButton has left the object without a name.
  button.Owner().SetName(std::move(name));
  // A stack is Willing by default and would take a share of leftover room, which would spoil the
  // square.
  ElementOf(button).SetStretch(Stretch::None);
  return button;
}

Engine::Button& Tile(Object& parent, std::string_view label, Icon icon) {
  return AddButton(parent, label, icon,
                   {.direction = Stack::Vertical,
                    .stack = {.spacing = kTightSpacing, .padding = {kSpacing, kTightSpacing}, .along = Align::Center},
                    .label = {.size = kCaptionSize, .align = TextAlign::Center},
                    .minSize = kTileSize});
}

Engine::Button& Toggle(Object& parent, std::string_view label, Icon icon) {
  auto& toggle = Button(parent, label, icon);
  toggle.isToggle = true;
  return toggle;
}

Engine::Button& Switch(Object& parent, std::string_view label, Icon icon) {
  auto& toggle = AddButton(parent, label, icon, {.label = {}});
  toggle.isToggle = true;
  toggle.SetKind(ButtonKind::Setting);
  // The label takes the spare width and so pushes the slot, which is added after it, to the right
  // edge.
  Grow(*toggle.label);
  Object& slot = Box(toggle.Owner(), kSwitchSize, "Switch");
  auto& knob = slot.Add<Engine::SwitchKnob>();
  knob.toggle = toggle;
  knob.track = slot.Add<Shape>(kSwitchSize, kTrack, kSwitchSize.y / 2);
  knob.knob = AddPill(slot, "Knob", Vec2(kKnobDiameter), kText);
  return toggle;
}

Engine::Slider& Slider(Object& parent, std::string name) {
  Object& object = parent.AddChild(std::move(name));
  // Being Willing, the slider widens where there is room to spare, but gets none of it beside an
  // Eager neighbour.
  object.Add<Element>(Stretch::Willing).SetMinSize(kSliderSize);
  AddControlCollider(object);
  auto& slider = object.Add<Engine::Slider>();
  slider.track = AddPill(object, "Track", {kSliderSize.x, kSliderTrackHeight}, kTrack);
  slider.fill = AddPill(object, "Fill", {kSliderSize.x, kSliderTrackHeight}, kAccent);
  slider.thumb = AddPill(object, "Thumb", Vec2(kThumbDiameter), kText);
  return slider;
}

Engine::InputField& InputField(Object& parent, std::string placeholder, Engine::ContentType content) {
  auto& field = AddButton<Engine::InputField>(parent, placeholder, Icon::None,
                                              {.label = {}, .minSize = {kFieldWidth, kControlHeight}});
  // The field keeps its size whatever is typed, so a plain element stands in for the label's own.
  Object& line = field.label->Owner();
  ElementOf(line).Destroy();
  line.Add<Element>(Stretch::Eager);
  // Containers leave out inactive children, so the line has to be on whatever the label's setter
  // has done, even with an empty placeholder.
  line.SetActive(true);
  field.caret = AddPill(line, "Caret", kCaretSize, kAccent);
  field.SetContent(content);
  field.SetPlaceholder(std::move(placeholder));
  return field;
}

Engine::Grabbable& Handle(Object& parent, Object& moved) {
  // The box that can be hit is larger than the bar that is seen, by 0.02 at each end and 0.008
  // above and below, so a near miss still grabs.
  Object& object = Box(parent, kHandleReach, "Handle");
  AddControlCollider(object);
  auto& handle = object.Add<HandleBar>(AddPill(object, "Bar", kHandleBar, kMutedText));
  handle.moved = moved;
  return handle;
}

// The object must carry an element; a TextElement or a container will do, being derived from it.
Element& ElementOf(Object& widget) { return *Engine::Ref(widget.Get<Element>()); }

}  // namespace Corvendale::Widgets
