#pragma once

#include <optional>
#include <utility>

#include "core/records/telemetry_values.h"
#include "engine/render/renderers.h"
#include "maps/map_surface.h"
#include "services/events/application_events.h"
#include "services/listeners.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Hud {
class DetachablePanelHudClearance;
}

namespace Corvendale::Traffic {

// With the older markers: the line along the floor from the world's origin to the point under the drone, the line up
// towards the drone or down to it below the terrain, the point on the terrain and the distance. It removes itself
// when the per-entity markers are on, whose world-size distance indicator stands in for it.
class DronePositionLine : public Engine::Component {
 public:
  static constexpr float kShortestShownMetres = 7;

  Engine::Ref<Maps::MapSurface> map;  // the world-size map
  Engine::Template groundLineTemplate;
  Engine::Template undergroundLineTemplate;
  Engine::Template aboveGroundLineTemplate;
  float OffsetUpFromFloor = 0.1F;
  Engine::Ref<Engine::Object> groundPoint;  // on the terrain under the drone
  std::vector<Engine::Ref<Engine::Object>> LineObjects;
  Engine::Ref<Engine::Object> DistanceTextParent;

 private:
  void Start() override;
  void Update() override;
  Task<> DistanceRoutine();
  void SetObjectsVisibility(bool visible);
  Engine::LineRenderer& CreateLine(std::string name, const Engine::Template& look);
  // Where the terrain is under the drone.
  Engine::Vec3 TerrainUnder(const Engine::Vec3& position) const;

  Engine::Vec3 originPos{};
  Engine::Vec3 floorPos{};
  Engine::Vec3 dronePos{};
  bool hasDrone = false;
  float floorLevel = 0;
  ApplicationStates appState = ApplicationStates::None;
  Engine::Ref<Engine::LineRenderer> groundLine;
  Engine::Ref<Engine::LineRenderer> undergroundLine;
  Engine::Ref<Engine::LineRenderer> abovegroundLine;
  Listeners listeners;
};

// Which of the range arcs bracket a drone at this horizontal distance from the origin: the first one's index and
// whether the next one shows with it. None closer than 3 m.
struct ArcBracket {
  int first = -1;
  bool withNext = false;
  bool Shows(int arc) const { return arc == first || (withNext && arc == first + 1); }
};
ArcBracket ArcsAt(float distance);

// The two range arcs that bracket the drone's distance from the world's origin, turned towards it. Its object stands
// at the origin on the floor, with x east and z true north.
class HorizontalArcsManager : public Engine::Component {
 public:
  static constexpr float kShortestShownMetres = 5;

  Engine::Ref<Engine::Object> arcObjectsParent;  // its children are the arcs, by growing radius

  float CurrentDistance() const { return distance; }

 private:
  void OnCreated() override;
  void Update() override;
  void UpdateArcs(const Engine::Vec3& drone);
  void UpdateOrientation(const Engine::Vec3& drone);
  // Where the drone is, in this object's space.
  std::optional<Engine::Vec3> DroneHere() const;

  float distance = -1;
  ApplicationStates appState = ApplicationStates::None;
  bool mapInitialised = false;
  bool usesEntities = false;
  std::optional<Engine::Vec3> dronePos;  // world space, from the drone indicator
  Location droneLocation;                // of the focused drone, with the per-entity markers
  Uuid focusedId;
  Location origin;
  Listeners listeners;
};

// Keeps the range arcs' labels clear, as seen from the head, of what they would otherwise lie under or over: the
// drones' panels, the drones' brackets, the drones' distances in the world (`WorldDistanceTag`) and the HUD's columns
// (`Ui::HudArea`). Each arc brackets the drone, so its label, at one end, lies where a panel beside the drone stands,
// and a far arc lies high in a lowered view, where the HUD's feed is: the label slides back along its arc, towards the
// other end, until it shows clear of all of them, and goes back to the end of the arc as soon as that is clear. Slid
// towards the middle of the arc, which points at the drone, a label seen inside the drone's brackets would be read as
// the drone's own distance: it keeps out of them too, and out of the signs of waypoints and markers in the world and of
// the camera's aim (`Ui::KeptClearSign`). It keeps clear of the belt's panels too, which stand before the arcs wherever
// the ground comes behind them, as it does in the EFPV view, seen from high above. A label that stood away from its arc
// would be taken for another's, so it never leaves the arc: where no place on it is clear, it is hidden.
class ArcLabelsClearOfPanels : public Engine::Component {
 public:
  Engine::Ref<Ui::HudClearance> belt;  // whose panels the labels keep clear of; optional
  struct Label {
    Engine::Ref<Engine::Object> place;  // on the arc's circle, about the arcs' centre
    Engine::Ref<Engine::Object> pill;   // laid out, under an alpha group of its own
    float radius = 0;
    // Where the label's end of the arc lies from the line to the drone, on the side that its sign gives; the arc
    // reaches as far on the other side.
    float endDeg = 0;
  };

  std::vector<Label> labels;

 private:
  // What a label is seen by, looked up once.
  struct LookedUp {
    Ui::SeenShape pill;
    Engine::Ref<Engine::AlphaGroup> group;
    bool shown = false;  // in the frame before
  };
  // Where on its circle a label shows clear, and where it is seen there, unless that lies out of sight.
  struct Spot {
    float deg = 0;
    std::optional<Ui::SeenRect> seen;
  };
  // A panel, such as a wing of a drone's, and what it is seen by.
  struct SeenWing {
    Engine::Ref<Engine::Object> wing;
    Ui::SeenShape shape;
  };

  void Start() override;
  void OnEnabled() override;
  void OnDisabled() override { frames.Dispose(); }
  // Once a frame, after every LateUpdate: the drones' panels are laid out by then.
  void Place();
  // Sees what the labels keep clear of, this frame.
  void SeeTaken(const Engine::Object& head);
  // The first place along the label's arc, from its end to the other, where it shows clear; none if there is none.
  std::optional<Spot> ClearPlace(const Engine::Object& head, const Label& label, const Ui::SeenShape& pill) const;
  bool IsClear(const Ui::SeenRect& pill) const;

  std::vector<std::optional<LookedUp>> lookedUp;  // of `labels`, by their index
  std::vector<SeenWing> wings;                    // as the drones' panels last listed them
  // A drone's brackets come and go with its panel: they are looked up again only as the panels change.
  std::vector<Engine::Ref<Hud::DetachablePanelHudClearance>> panels;
  std::vector<Engine::Ref<Engine::Object>> brackets;
  std::vector<Engine::Ref<Ui::HudArea>> columns;
  std::vector<SeenWing> beltPanels;  // as the belt last listed them
  std::size_t beltPanelsListed = 0;
  std::uint64_t beltPanelsJoined = 0;
  // This frame's, which a label's place does not move, and the labels' shown so far; kept to spare an allocation.
  std::vector<Ui::SeenRect> taken;
  Subscription frames;
};

// Stretches its first child, a bar of unit height along y, from its object up to the drone.
class DroneHeightLine : public Engine::Component {
 private:
  void Start() override;
  void Update() override;

  Engine::Ref<Engine::Object> lineObject;
  Engine::Vec3 dronePos{};
  ApplicationStates appState = ApplicationStates::None;
  Listeners listeners;
};

}  // namespace Corvendale::Traffic
