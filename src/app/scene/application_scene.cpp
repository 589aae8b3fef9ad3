#include "app/scene/application_scene.h"

#include "app/lifecycle.h"
#include "app/main_component.h"
#include "audio/scene/audio_scene.h"
#include "backend/heartbeat_manager.h"
#include "demo/scene/demo_scene.h"
#include "engine/scene/scene.h"
#include "engine/script/overlaps.h"
#include "hud/scene/compass_scene.h"
#include "hud/scene/hud_scene.h"
#include "maps/scene/maps_scene.h"
#include "panels/scene/panels_scene.h"
#include "panels/scene/pointing_scene.h"
#include "traffic/scene/traffic_scene.h"
#include "ui/scene/stage.h"
#include "video/scene/video_scene.h"

namespace Corvendale::App {

namespace {

// The maps on which the signs of places that lie close together lie on one another: a waypoint's head, a badge (home,
// pilot, a remote drone, the drone in the world), the drone's heading symbol and a placed marker's pin. Their labels
// and information are not among them.
constexpr std::string_view kMapsWithSigns[] = {"Front map", "World-size map", "Big 3D map", "World-size 3D map"};
// Which sign is drawn over which, as their styles order them; a sign on another of its kind may lie either way up.
constexpr Engine::DesignedOverlap kSignsOnSigns[] = {
    {"Heading symbol", "Badge"},
    {"Heading symbol", "Pin"},
    {"Heading symbol", "Head"},
    {"Badge", "Pin"},
    {"Badge", "Head"},
    {"Pin", "Head"},
    {"Heading symbol", "Heading symbol"},
    {"Badge", "Badge"},
    {"Pin", "Pin"},
    {"Head", "Head"},
    // A sign sits where the map's lines meet it: a waypoint's pole, ring and the line to the one before, the drone's
    // line to the ground, its ring there and its line home. Where they stand close together, one sign's line passes
    // another; which is seen in front depends on where the eye stands.
    {"Head", "Line to previous", {}, true},
    {"Head", "Pole", {}, true},
    {"Head", "Ring", {}, true},
    {"Head", "Line to ground", {}, true},
    {"Badge", "Line to home", {}, true},
    {"Head", "Line to home", {}, true},
    {"Badge", "Line to ground", {}, true},
    {"Badge", "Ground ring", {}, true},
    {"Badge", "Pole", {}, true},
};

// What lies over what on purpose; the `overlaps` command reports any other two things that do, and those that lie the
// other way up. Names are those of an object or one above it; the first pair that allows two things decides.
constexpr Engine::DesignedOverlap kNamedOverlaps[] = {
    // The drone's height hangs under its symbol, over the signs of the home and the pilot, which lie by the place it
    // took off from, and over the waypoints that it flies past.
    {"Height", "Badge", "Front map"},
    {"Height", "Head", "Front map"},
    {"Height", "Line to home", "Front map"},
    {"Height", "Line to previous", "Front map"},
    {"Height", "Pole", "Front map"},
    // Where drones take off together, one's distance hangs by its symbol over the symbols of the others, and over their
    // homes and pilots.
    {"Distance", "Heading symbol", "Front map"},
    {"Distance", "Badge", "Front map"},
    // A pointer on the small map's rim, and the badge on it, is drawn over the compass ring's letters that it points
    // past; pointers of markers that lie the same way lie on one another.
    {"Pointer", "Compass ring"},
    {"Pointer", "Pointer", "Front map"},
    // Markers, pointers and the compass ring on the maps they stand on.
    {"Front map", "Small map parts"},
    {"Compass ring", "Small map parts"},
    {"Grab hint", "Small map parts"},
    // A big map's markers, letters and loading wheel stand on its area.
    {"Front map", "Big map surface"},
    {"Big map labels", "Big map surface"},
    {"Loading indicator", "Big map surface"},
    {"Big 3D map", "3D map surface"},
    {"Surround", "3D map surface"},
    // A video screen's picture, frame, notices and the markers projected into it stand on its area.
    {"Video display", "Video area"},
    // The signs of waypoints and markers in the world show at their true places over a video screen as over the
    // world, so that the user sees where they lie while watching the video.
    {"World-size 3D map", "Video area"},
    // The big flat map reaches from the user's feet: the belt's handle stands at the waist over its near edge, where
    // the user looks down to use it. The map's own buttons leave the belt for its far edge.
    {"Handle bar", "Big map surface"},
    // A menu that the user opens from the map's controls, its settings or its markers' menu, opens at the waist where
    // it stands beside the small map, over the near edge of the big map, as a card held over a table.
    {"Open menus slot", "Big map surface"},
    // The HUD gives way where a big map or a video screen lies behind it, but its feed stays whole while it shows a
    // caution: over a far corner of the map, below the row of the big flat map's controls, at the top of the view while
    // the user looks down at the table or the belt, or over the top corner of the EFPV view's picture. The 3D map's
    // letters there come in clear of it.
    {"Feed panel", "Big map surface"},
    {"Feed panel", "3D map surface"},
    {"Feed panel", "Video area"},
    // So do the warnings and the links' state, which a column keeps in sight, as the user turns about the 3D map and
    // its far corner comes under them, or turns to the belt's side panels beside the big flat map and its side comes
    // up under them, where no place in view clears it; they drop clear of the signs and the controls on the map.
    {"Status area", "3D map surface"},
    {"Status area", "Big map surface"},
    // And the row of links and warnings, which never gives way, stands over the mission's route in the world as the
    // EFPV view sweeps it past the corner: the rest of the column gives way to the route, and the route reads on
    // either side of the row.
    {"Status panel", "Line to previous", {}, false, {}, "World-size 3D map"},
    // In the Sky view the crosshair marks the ground at the middle of the drone's camera, over the sign of whatever
    // waypoint or marker stands there.
    {"Camera crosshair", "World-size 3D map"},
    // The drone's lines to the ground, from the world's origin and down to where its sensor sees the ground, stand
    // above the floor, over the compass that lies on it.
    {"Drone position line", "Floor compass"},
    {"Sensored height", "Floor compass"},
    // The belt stands at the waist over the ground in front of the user: whatever is drawn on the floor there, such as
    // the compass around the take-off point, lies under it whenever the user looks down.
    {"Belt", "Floor compass"},
    // So do the drone's line to the ground, which comes down behind the belt where the drone flies beyond it, and the
    // drone's brackets, where it stands low before the user.
    {"Belt", "Drone position line"},
    {"Belt", "Brackets"},
    // Seen from high above, as in the EFPV view, the ground comes behind the whole belt as the user glances down at
    // it, and with it the range arcs' lines and the waypoints' poles. The arcs' labels keep clear of the belt's panels.
    {"Belt", "Arc line"},
    {"Belt", "Pole holder"},
    // So do the mission's waypoints and its route there, far below and ahead: the belt at the waist stands in front of
    // them, as it does of the drone's brackets, and whoever glances down at it reads the belt. The waypoints show
    // again above it, in the view ahead. Only the world's own, which those views show; a big map's stay checked.
    {"Belt", "Head", {}, false, {}, "World-size 3D map"},
    {"Belt", "Line to previous", {}, false, {}, "World-size 3D map"},
    // Seen from the sky, a waypoint's head stands in the air over the range arcs on the ground below it, and over the
    // drone's lines to and along the ground as the drone flies by it, though not over the drone's distance.
    {"Head", "Arc line"},
    {"Head", "Drone position line", {}, false, "Distance holder", {}, "World-size 3D map"},
    // A drone's panel stands beside the drone, over the compass on the ground that it took off from and the range arcs
    // around the user, and so do its distance below it, the arcs' own labels and the screen of its video.
    {"Wing holder", "Floor compass"},
    {"Wing holder", "Range arcs"},
    {"Distance holder", "Range arcs"},
    {"Video display", "Range arcs"},
    {"Label place", "Range arcs"},
    // The drone's line to the ground comes down through the distance that hangs under it, and across the range arcs'
    // labels, which are drawn over it to read whole; so does the pole of a waypoint in the world that the drone flies
    // past.
    {"Distance holder", "Drone position line"},
    {"Distance holder", "Pole", {}, false, {}, "World-size 3D map"},
    // Far out, the distance lies inside the drone's brackets, and is drawn over them to read whole.
    {"Distance holder", "Brackets"},
    {"Label place", "Drone position line"},
    {"Label place", "Sensored height"},
    {"Label place", "Pole"},
    // In the world, the drone's lines up from the ground and from its home, its ring on the ground and its line to the
    // ground meet the signs of its home and pilot and the distance that hangs under it, and a mission's route meets
    // its waypoints' signs.
    {"Badge", "Line from home", {}, true},
    {"Badge", "Line up", {}, true},
    {"Badge", "Sensored height", {}, true},
    {"Badge", "Route line", {}, true},
    {"Distance holder", "Line from home"},
    {"Distance holder", "Line up"},
    {"Distance holder", "Ground ring"},
    {"Distance holder", "Sensored height"},
    // A drone's panel stands beside the drone, over its line from the world's origin.
    {"Wing holder", "Drone position line"},
    // The HUD's corners stand over the range arcs that lie on the ground behind them, and over the lines of the world
    // that pass behind them, as a glance down brings a drone and a marker placed by it under the warnings and links: a
    // placed marker's mast and rings, the drone's ring on the ground, the leaders from panels to what they belong to
    // and, seen from high above in the EFPV view, the waypoints' poles. The signs at the lines' ends give way to the
    // warnings and links there.
    {"HUD", "Range arcs"},
    {"HUD", "Pole holder"},
    {"HUD", "Mast"},
    {"HUD", "Ground ring"},
    {"HUD", "Leader"},
    // A waypoint's sign on the big 3D map may stand at its edge, by the letter of the side it lies to.
    {"Head", "Cardinal point", {}, true},
    // The button that leaves a view is drawn over the signs of the world that the view shows around it.
    {"Exit view", "World-size 3D map"},
    // The drone's brackets frame it as it lands inside the compass that it took off from, and the signs of the world
    // that stand at the take-off point, such as its home, stand over the compass around it. The compass's letters give
    // way to the brackets.
    {"Brackets", "Floor compass", {}, false, "Letters"},
    {"World-size map", "Floor compass"},
    // Where drones fly close together, a drone's sign is drawn over the panel of another that stands in front of it,
    // and so is the distance that hangs under the sign.
    {"Drone sign", "Detachable panel"},
    {"Distance holder", "Detachable panel"},
    // A drone's brackets and its line to the ground stand in front of the panel of another drone further off.
    {"Brackets", "Detachable panel"},
    {"Sensored height", "Detachable panel"},
    // Another's sign aside, a drone's panel stands beside the drone over the signs in the world that lie behind it,
    // such as the waypoints of the mission it flies and the homes and pilots of other drones, and its brackets frame
    // it as it flies through them.
    {"Wing holder", "World-size map"},
    {"Brackets", "World-size map"},
    // An aircraft's sign is drawn over whatever panel in the world stands in front of it, so that none hides it, and
    // over the brackets of a drone that it flies behind; its height there keeps off them, where it would read as the
    // drone's.
    {"Traffic aircraft", "Detachable panel"},
    {"Traffic aircraft", "Information"},
    {"Traffic aircraft", "Brackets", {}, false, "Altitude"},
    // A sign's information hangs from the sign by a leader that ends under its backing.
    {"Row", "Leader", "Information"},
    // A world marker's information hangs from the top of its mast, like a sign on its post, over the mast.
    {"Information", "Mast", "World marker"},
    // Symbols drawn in layers: a slider's fill and thumb on its track, the level, or the look of a level not yet known,
    // over the empty bars, the free space on the card, and a link's present look over the grey one it had before it was
    // first heard of.
    {"Fill", "Track"},
    {"Thumb", "Track"},
    {"Thumb", "Fill"},
    {"Full", "Empty bars"},
    {"Free", "Card"},
    {"Ok", "Unknown"},
    {"Error", "Unknown"},
    {"Unknown", "Empty bars"},
};

// Lines that may cross other lines but not one another: a drone's panel moved aside points at its drone by a line, and
// one that ran through another drone's brackets, across another drone's height line or the line down to the ground that
// its sensor sees, or across another panel's line would point at the wrong drone.
constexpr Engine::UncrossedLines kUncrossedLines[] = {
    {"Leader", "Brackets", "Detachable panel"},
    {"Leader", "Line up", "Detachable panel"},
    {"Leader", "Sensored height", "Detachable panel"},
    {"Leader", "Leader", "Detachable panel", "Detachable panel"},
    // So does a marker's information moved aside, by a line to its pin.
    {"Leader", "Brackets", "Information"},
};

constexpr auto kDesignedOverlaps = [] {
  std::array<Engine::DesignedOverlap, std::size(kNamedOverlaps) + std::size(kMapsWithSigns) * std::size(kSignsOnSigns)>
      table{};
  std::size_t next = 0;
  for (const Engine::DesignedOverlap& pair : kNamedOverlaps) table.at(next++) = pair;
  for (const std::string_view map : kMapsWithSigns) {
    for (const Engine::DesignedOverlap& pair : kSignsOnSigns) {
      table.at(next++) = {pair.over, pair.under, map, pair.eitherWayUp};
    }
  }
  return table;
}();

// The table of contents: one line for each module's content.
void BuildContent(Engine::Object& root) {
  Audio::BuildAudioSetup(root);
  root.AddChild("Heartbeat").Add<HeartbeatLogger>();
  root.AddChild("Usage heartbeat").Add<Backend::HeartbeatManager>();

  const Ui::Stage stage = Ui::BuildStage(root);
  Ui::BuildInterface(stage);
  const Video::VideoScene video = Video::BuildVideo(stage);
  Hud::BuildHud(stage);
  const Maps::AllMaps maps = Maps::BuildMaps(stage);
  Hud::BuildCompassRing(maps.smallMapPivot, Maps::MapPlaces::kRimRadius);
  Traffic::BuildTraffic(stage, maps);
  Panels::BuildPanels(stage);
  Panels::BuildViewModes(stage, video.drone, maps.globe.worldTerrain);
  Panels::BuildPointing(stage, video);
  Demo::BuildDemo(stage, video.clipSource);
}

}  // namespace

void BuildScene(const AppConfig& config) {
  Engine::Scene& scene = Engine::Scene::Current();
  Main::Create(config);
  Engine::SetDesignedOverlaps(kDesignedOverlaps);
  Engine::SetUncrossedLines(kUncrossedLines);
  scene.Build([&scene] { BuildContent(scene.Root()); });
}

}  // namespace Corvendale::App
