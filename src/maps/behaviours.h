#pragma once

#include <cstdint>

#include "engine/animation/tween.h"
#include "engine/render/render_node.h"
#include "hud/indicator/drone_indicator.h"
#include "maps/map_surface.h"

// Small components around the maps, each of which follows one event or one object.

namespace Corvendale::Maps {

// The world scale at which a thing at `position` looks from `head` as large as it would at the theme's reading
// distance.
float ApparentScale(const Engine::Vec3& position, const Engine::Vec3& head);

// Scales its object so that it looks as large as it would at the theme's reading distance, whatever its parents do.
class ApparentSize : public Engine::Component {
 private:
  void BeforeRender() override;
};

// Turns its object's front to the head and sizes it as ApparentSize does: a sign takes the two in one step, and
// hundreds of signs take it every frame. One whose parent, place and head have not moved since, and whose turn and size
// are still those it gave itself, is left as it is.
class FacingSign : public Engine::Component {
 private:
  void BeforeRender() override;

  bool isSet = false;
  const Engine::Object* parent = nullptr;
  std::uint32_t parentVersion = 0;
  Engine::Vec3 head{};
  Engine::Vec3 place{};
  Engine::Quat rotation = Engine::kIdentity;
  Engine::Vec3 scale{};
};

// Keeps its object, which stands above a drone on a sign that faces the head at its apparent size, clear above that
// drone's brackets: where the drone is near enough for its brackets to be seen larger than the sign, it rises with
// their top, and else stands where it was put. `reach` is how far what it holds reaches below its place, and `gap` how
// far it keeps above the brackets, both in the sign's units.
class AboveBrackets : public Engine::Component {
 public:
  Engine::Ref<Hud::DroneIndicator> indicator;  // whose brackets
  float reach = 0;
  float gap = 0;

 private:
  void Start() override { place = Owner().LocalPosition(); }
  void BeforeRender() override;

  Engine::Vec3 place{};
};

// A drone's sign that points where it heads. While its heading is not known, before the first and from the moment the
// drone is lost until it reports one again, `pointing` hides and `unknown`, a mark that points nowhere, shows in its
// place, so that no old heading passes for the present one. It is built showing `unknown`.
class HeadingSign : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> pointing;
  Engine::Ref<Engine::Object> unknown;

  // The drone has told its heading, to which the sign has been turned.
  void OnHeading() { Show(true); }
  bool IsKnown() const { return isKnown; }

 private:
  void Start() override;
  void Show(bool known);

  bool isKnown = false;
  Listeners listeners;
};

// Turns about the vertical to face the object tagged "DroneIndicator".
class LookAtDrone : public Engine::Component {
 private:
  void Update() override;

  Engine::Ref<Engine::Object> droneIndicator;
};

// Turns three rings, each at its own pace.
class SpinningMarker : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> ring1;
  Engine::Ref<Engine::Object> ring2;
  Engine::Ref<Engine::Object> ring3;
  float rotationSpeed = 0;  // degrees a second

 private:
  void Update() override;
};

// Shows two objects by turns.
class ObjectSwitcher : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> Go1;
  Engine::Ref<Engine::Object> Go2;
  float SwitchTime = 0;  // seconds
  bool IsSwitched = false;

 private:
  void Update() override;

  float timePassed = 0;
};

// Shows its object's renderer, or without one the whole object, with one of the interface's switches.
class ComponentVisibilityReactor : public Engine::Component {
 public:
  UIComponentVisibilityTarget target{};
  bool flipVisibility = false;

 private:
  void Start() override;

  Listeners listeners;
};

// Shows its object while the markers menu is on its settings.
class MarkerMenuEventReactor : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

// Makes a text, "TextParent/TextObject", and keeps it turned to the head. The parent's half turn makes it readable.
class BillBoardTextSpawner : public Engine::Component {
 private:
  void OnCreated() override;
  void Update() override;
};

// Flashes its object's renderer white, again and again.
class Blink : public Engine::Component {
 private:
  void Start() override;

  Engine::Tween fading;
};

// A hint that something can be grabbed, which goes away once the user has done so twice.
class InteractionIconManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> iconPivotPoint;
  Engine::Ref<Engine::Renderer> meshRenderer;
  UIComponentStateTarget target{};
  Engine::Material grabMaterial;
  Engine::Material grabbedMaterial;

 private:
  void Start() override;

  int counter = 0;
  Listeners listeners;
};

// Shows or hides its object's children together with their markers.
class MapViewManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> Markers;  // optional

  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void ToggleVisibility() { SetVisible(!isVisible); }

 private:
  void SetVisible(bool visible);

  bool isVisible = true;
};

// Turns an object on a map, whose z is north, the way the user looks. Does nothing until north is known.
void TurnLikeHead(Engine::Object& object);

// Turns an object about one of its own axes.
void Spin(Engine::Object& object, const Engine::Vec3& axis, float angleDeg);

}  // namespace Corvendale::Maps
