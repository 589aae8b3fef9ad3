#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Ui {

// The places that the modules build into. Sizes are width x height in metres, with the theme's sizes as they are.
//
// A "column" is a vertical stack of a fixed width: add panels as its children, and they take that width and stack
// without overlapping. Its height is a budget, which keeps the middle of the view clear.
//
// The belt's five slots lean towards the eyes, about 0.67 m away and from some 20 degrees down, so that a head pitched
// down at the belt by 50 degrees has the whole of the middle one in view, and turned to another, that one:
//
//      -95 deg        -48 deg       ahead       +48 deg      +95 deg
//                                   modes
//                   calibration                 mapMenus
//    diagnostics                     map                      tools
//                     system                    display
//                                   mapRow
//                               handle, lock
//
// While the big map is shown the outer two hide, and calibration and display with what stands with them take their
// places, clear of the map's near corners; mapMenus stays, in a column of its own, for what the user opens there.
//
// The belt is inactive during start-up and while an anchor is placed, and what is on it gets no Start until it shows:
// whatever must listen or publish from the first frame belongs under `managers`.
struct Stage {
  static constexpr float kSlotWidth = 0.42F;
  static constexpr float kMapDiameter = 0.26F;

  Engine::Object& root;       // for whatever places itself in the room: start-up panel, big map, video panel
  Engine::Object& managers;   // always active; give each manager a child of its own
  Engine::Object& worldRoot;  // on the floor where the drone was placed; x east, z true north

  // Fixed to the head, and scaled so that it reads like a plane 0.7 m ahead; a window shows x +-0.71, y +-0.40.
  Engine::Object& hud;
  Engine::Object& hudFeed;    // column at the top left, growing down, 0.38 x 0.26: the message feed
  Engine::Object& hudPrompt;  // column at the top centre, growing down, 0.32 x 0.12: what to do now, cautions
  Engine::Object& hudStatus;  // column at the top right, growing down, 0.26 x 0.20: link and warning icons

  Engine::Object& belt;        // the whole belt, which follows the head
  Engine::Object& beltHandle;  // the middle of the handle bar, facing the user: for its grab hint
  Engine::Object& beltLock;    // the mount of the button that leaves the belt where it stands

  // Columns of kSlotWidth that grow upwards, but for `map` and `mapRow`.
  Engine::Object& diagnostics;  // 0.32 high; hidden beside the big map
  Engine::Object& calibration;  // 0.16 high
  Engine::Object& system;       // 0.16 high: application info, quit and its confirmation
  Engine::Object& modes;        // 0.07 high, one row, and whole in view with a level head: Play, view modes, exit view
  Engine::Object& map;  // the centre of a disc of kMapDiameter in its xy plane, read from -z; hidden with the map panel
  Engine::Object& mapRow;    // grows down, 0.09 high: the map's own buttons
  Engine::Object& mapMenus;  // 0.24 high: map settings and the marker menu, while they are open
  Engine::Object& display;   // 0.10 high: lighting and dimming
  Engine::Object& tools;     // 0.32 high; hidden beside the big map
};

// Builds the places, and the belt that carries some of them. The services must exist.
Stage BuildStage(Engine::Object& root);

// Fills them with this module's own content: application state, calibration, keyboard and hands.
void BuildInterface(const Stage& stage);

}  // namespace Corvendale::Ui
