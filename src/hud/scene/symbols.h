#pragma once

#include "engine/widgets/widgets.h"
#include "hud/instruments/status_indicators.h"

// The pieces that the display's panels share. Sizes are the theme's.
namespace Corvendale::Hud {

inline constexpr float kDisplayPadding = 0.01F;

// A panel that is only read: the hands' rays pass through it.
Engine::Object& AddDisplayPanel(Engine::Object& parent, std::string name);

// These two place themselves, where the widgets are placed by their row or column.
Engine::Image& AddIcon(Engine::Object& parent, std::string name, Engine::Icon icon, Engine::Color color,
                       float size = Engine::Theme::kIconSize);
Engine::Text& AddFigure(Engine::Object& parent, std::string name, const Engine::Vec2& place,
                        const Widgets::LabelStyle& style);

// A symbol over its name.
struct Cell {
  Engine::Object& symbol;  // empty, with room for an icon of the theme's size
  Engine::Text& caption;
};
Cell AddCell(Engine::Object& row, std::string_view caption);
// Gives the indicator a figure that takes the caption's place while the user looks at the panel around the cell.
void ShowFigureOnGaze(const Cell& cell, GazeInfoIndicator& indicator);

void AddBatteryCell(Engine::Object& row, BatteryLevelTarget target, std::string_view caption);

}  // namespace Corvendale::Hud
