#pragma once

#include <string>
#include <string_view>

#include "engine/widgets/controls.h"
#include "engine/widgets/layout.h"
#include "engine/widgets/theme.h"

// Builders for panels. Each adds one child to `parent`, which lays it out if it came from one of the first group.
//
//   auto& panel = Widgets::Panel(slot, "Map settings");
//   Widgets::Title(panel, "Map");
//   auto& row = Widgets::Row(panel);
//   controls.zoomIn = Widgets::IconButton(row, "Zoom in", Icon::ZoomIn);
//   controls.airspace = Widgets::Switch(panel, "Airspace");

namespace Corvendale::Widgets {

namespace Theme = Engine::Theme;
using Engine::Align;
using Engine::ButtonKind;
using Engine::Icon;
using Engine::TextAlign;

// Containers

// A column on a dark backing that stops rays. As wide as its contents, or as `width` if that is above 0.
Engine::Object& Panel(Engine::Object& parent, std::string name, float width = 0);
// A column on a faint backing, which sets a group apart within a panel.
Engine::Object& Card(Engine::Object& parent, std::string name = "Card");
Engine::Object& Row(Engine::Object& parent, const Engine::StackStyle& style = {});
Engine::Object& Column(Engine::Object& parent, const Engine::StackStyle& style = {});
Engine::Object& Grid(Engine::Object& parent, int columns, const Engine::GridStyle& style = {});

// Room

// Takes all that is left over in its row or column.
Engine::Object& Spacer(Engine::Object& parent);
// Reserves a rectangle, for a gap or for content that places itself. A side of 0 fills the cell.
Engine::Object& Box(Engine::Object& parent, const Engine::Vec2& size, std::string name = "Box");
// A thin line across a column.
Engine::Object& Divider(Engine::Object& parent);

// Texts and pictures. The layout follows Text::Set; a line that does not fit ends in an ellipsis.

struct LabelStyle {
  float size = Theme::kBodySize;
  Engine::Color color = Theme::kText;
  TextAlign align = TextAlign::Left;
  bool bold = false;
  float wrapWidth = 0;  // above 0: it asks for this width, and wraps at the width it gets
};

Engine::Text& Label(Engine::Object& parent, std::string_view richText = {}, const LabelStyle& style = {});
Engine::Text& Title(Engine::Object& parent, std::string_view richText);
// Names a group of controls.
Engine::Text& Heading(Engine::Object& parent, std::string_view richText);
Engine::Text& Caption(Engine::Object& parent, std::string_view richText = {});
Engine::Text& Paragraph(Engine::Object& parent, std::string_view richText = {}, float width = 0.25F);
// A row with a muted name on the left; gives the value on its right.
Engine::Text& Readout(Engine::Object& parent, std::string_view name, std::string_view value = {});
Engine::Image& Symbol(Engine::Object& parent, Icon icon, Engine::Color color = Theme::kText,
                      float size = Theme::kIconSize);

// Controls. The object takes the label as its name. Set `isToggle` to make any button a toggle.

Engine::Button& Button(Engine::Object& parent, std::string_view label, Icon icon = Icon::None,
                       ButtonKind kind = ButtonKind::Normal);
// A square with no label.
Engine::Button& IconButton(Engine::Object& parent, std::string name, Icon icon);
// The icon above a small label, for tool bars and grids.
Engine::Button& Tile(Engine::Object& parent, std::string_view label, Icon icon);
// Lights up while it is on.
Engine::Button& Toggle(Engine::Object& parent, std::string_view label, Icon icon = Icon::None);
// A toggle for a setting: the label on the left, a sliding knob on the right.
Engine::Button& Switch(Engine::Object& parent, std::string_view label, Icon icon = Icon::None);
Engine::Slider& Slider(Engine::Object& parent, std::string name);
Engine::InputField& InputField(Engine::Object& parent, std::string placeholder,
                               Engine::ContentType content = Engine::ContentType::Standard);
// A bar by which the user carries `moved`.
Engine::Grabbable& Handle(Engine::Object& parent, Engine::Object& moved);

// Adjustments, which give back what they are given: `Widgets::Grow(Widgets::Label(row))`.

// Of anything that a builder above has returned.
Engine::Element& ElementOf(Engine::Object& widget);
inline Engine::Element& ElementOf(Engine::Component& widget) { return ElementOf(widget.Owner()); }

// Takes the room that its row or column has left, and gives way where there is too little.
template <class Widget>
Widget& Grow(Widget& widget) {
  ElementOf(widget).SetStretch(Engine::Stretch::Eager);
  return widget;
}

// A side of 0 stays free.
template <class Widget>
Widget& Sized(Widget& widget, float width, float height = 0) {
  ElementOf(widget).SetFixedSize({width, height});
  return widget;
}

}  // namespace Corvendale::Widgets
