#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/records/mission.h"
#include "engine/animation/curve.h"
#include "engine/render/renderers.h"
#include "engine/text/text.h"
#include "maps/map_surface.h"

namespace Corvendale::Maps {

// One waypoint: a numbered head on a pole, and a line back to the waypoint before. The object stands at the head.
class MissionMarker : public Engine::Component {
 public:
  // Set by the controller.
  Engine::Ref<MapSurface> map;
  MutableLocationAlt waypoint;
  Engine::Material headMaterial;
  Engine::Ref<Engine::Object> previousMarker;
  float scaleFactor = 1;
  float markerAltitudeScaleFactor = 1;  // the frame's units to a metre
  float maxHeightClampMeters = 0;       // 0 sets no limit
  bool useMapBoxAsParent = true;        // off: it stands in world space, a unit to the metre

  // Set by the template.
  Engine::Ref<Engine::Renderer> HeadObject;
  Engine::Ref<Engine::Object> PoleScaler;  // holds a pole one unit long along its z
  Engine::Ref<Engine::Text> NumberIndicator;
  Engine::Ref<Engine::Object> startIcon;
  Engine::Ref<Engine::Object> endIcon;
  Engine::Ref<Engine::LineRenderer> lineRenderer;
  bool multiplyScaleFactorByDistance = false;
  bool elevatedTerrain = true;
  // If set, the marker shows only above a collider on these layers.
  Engine::LayerMask isOnMapRaycastLayers;

  void SetWaypointIndicator(std::string_view text) { NumberIndicator->Set(text); }
  void SetWaypointIndicatorStart() { ShowIcon(*startIcon); }
  void SetWaypointIndicatorEnd() { ShowIcon(*endIcon); }

  virtual void UpdatePosition();
  void CheckIfMarkerOnMap();
  void ShowVisuals() { SetVisualsShown(true); }
  void HideVisuals() { SetVisualsShown(false); }
  // Metres above the ground; 0 for a height that is given above the sea.
  float GetAltitude() const;
  float GetDistanceInformedScaleFactor() const;

 protected:
  void Start() override;
  // Scales the marker, and its pole to reach `height` down. Both are in the parent's units.
  void SetSize(float scale, float height);

 private:
  void OnEnabled() override;
  void BeforeRender() override;

  void ShowIcon(Engine::Object& icon);
  void SetVisualsShown(bool shown);
  Task<> KeepChecking();

  Engine::Routine checking{*this};
  Subscription mapUpdates;
};

// Shows the current mission's waypoints on one map. Two waypoints' heads that would touch as seen, as those of
// waypoints close together far off do, are nudged apart across the line of sight, each by at most kMostNudge of its
// radius, so that each still stands over the top of its own pole; closer still, they lie on one another as before.
class MissionMarkerController : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;
  Engine::Template markerPrefab;         // adds a MissionMarker
  Engine::Ref<Engine::ClipVolume> clip;  // optional
  Engine::Material markerNormal;
  Engine::Material markerStart;
  Engine::Material markerEnd;
  float markerScaleFactor = 1;
  float markerAltitudeScaleFactor = 1;
  float maxHeightClampMeters = 0;
  bool useMapBoxAsParent = true;  // off: the markers are children of this object
  Engine::Layers waypointLayer = Engine::Layers::Waypoint;

  static constexpr float kMostNudge = 0.5F;
  // Between two heads' edges, as seen, in units of the distance ahead: about a tenth of a degree.
  static constexpr float kHeadsApart = 0.002F;

  Signal<Engine::Object&> OnMarkerAdd;
  Signal<Engine::Object&> OnMarkerRemove;

  void OnMissionChange(const Mission& mission);
  virtual void CreateMarkers(const Mission& mission);
  virtual void RemoveMarkers();
  void SetVisibility(bool visible);
  const std::vector<Engine::Ref<MissionMarker>>& Markers() const { return markerInstances; }

 protected:
  void Start() override;
  void OnEnabled() override;
  void OnDisabled() override { frames.Dispose(); }
  void OnDestroyed() override { RemoveMarkers(); }
  // Appends a marker to the chain.
  MissionMarker& AddMarker(const LocationAlt& waypoint);
  // Makes the first marker the start and the last the end.
  void MarkEnds();

  Listeners listeners;

 private:
  // Once a frame, after every LateUpdate: the markers have followed their map by then.
  void NudgeHeadsApart();

  bool isVisible = false;
  std::optional<std::vector<LocationAlt>> shownWaypoints;
  std::vector<Engine::Ref<MissionMarker>> markerInstances;
  // Of the shown heads, this frame's; kept to spare an allocation.
  struct SeenHead {
    Engine::Object* head;
    Engine::Vec3 place;  // its own, in the world
    Engine::Vec3 seen;   // the way to it from the eye
    float distance;
    float radius;  // as seen
    Engine::Vec3 nudge;
  };
  std::vector<SeenHead> seenHeads;
  Subscription frames;
};

// Keeps a part of a marker moving, from a random start.
class MissionMarkerAnimator : public Engine::Component {
 public:
  enum class Motion { Spin, Bob, RingPulse };

  Motion objectNumber = Motion::Spin;
  float speedMulti = 0;

 private:
  void Start() override;
  void Update() override;
  // +1 or -1 while `value` is on its way between the limits; 0 in the frame that turns it round.
  float Swing(float value, float reach);

  float middle = 0;
  bool isRising = false;
};

// Sizes the marker on its object by its distance from the head.
class MissionMarkerScalerByDistance : public Engine::Component {
 public:
  Engine::Curve ScalingCurve;

 private:
  void Start() override { marker = Owner().Get<MissionMarker>(); }
  void Update() override;

  Engine::Ref<MissionMarker> marker;
};

// Shows one of five objects, by where the waypoint lies in its mission.
class WaypointMarker : public Engine::Component {
 public:
  enum class State { StartPoint, EndPoint, Past, Ahead, Next };

  State waypointState = State::Ahead;
  Engine::Ref<Engine::Object> StartPointGO;
  Engine::Ref<Engine::Object> EndPointGO;
  Engine::Ref<Engine::Object> PastGO;
  Engine::Ref<Engine::Object> AheadGO;
  Engine::Ref<Engine::Object> NextGO;

  void UpdateState();
};

}  // namespace Corvendale::Maps
