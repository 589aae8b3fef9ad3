#pragma once

#include <optional>

#include "core/async/signal.h"
#include "core/geo/location.h"
#include "engine/scene/component.h"
#include "mapkit/globe/ellipsoid.h"

namespace Corvendale::MapKit {

// Says which place of the globe lies at its object's origin, with x east, y up and z north, and how many of the
// object's units a metre is. Tilesets and anchors go below it. Values that are not valid are ignored.
class Georeference : public Engine::Component {
 public:
  const GlobePosition& Origin() const { return origin; }
  Location OriginLocation() const { return {origin.latitude, origin.longitude}; }
  double Scale() const { return scale; }
  void SetOrigin(const GlobePosition& place) { Change(place, scale); }
  // Keeps the height.
  void SetOriginLocation(const Location& location);
  void SetHeight(double metres) { SetOrigin({origin.longitude, origin.latitude, metres}); }
  void SetScale(double value) { Change(origin, value); }

  // To and from the object's own space.
  Engine::Vec3 ToLocal(const GlobePosition& place) const { return frame.ToLocal(place.ToEcef()) * scale; }
  GlobePosition FromLocal(const Engine::Vec3& local) const { return GlobePosition::FromEcef(LocalToEcef(local)); }
  Ecef LocalToEcef(const Engine::Vec3& local) const { return frame.ToEcef(glm::dvec3(local) / scale); }
  const LocalFrame& Frame() const { return frame; }

  Signal<> onChanging;  // just before
  Signal<> onChanged;

 private:
  void Change(const GlobePosition& newOrigin, double newScale);

  GlobePosition origin;
  double scale = 1;
  LocalFrame frame{origin};
};

// Pins its object to a place on the globe of the nearest georeference above it, active or not. It works both ways:
// moving the object changes the place. The object's rotation is left alone.
class GlobeAnchor : public Engine::Component {
 public:
  // Whether the object grows with the georeference's scale, so that its own units stay metres.
  bool scalesWithGlobe = true;

  GlobePosition Position();
  // A place that is not valid is ignored.
  void SetPosition(const GlobePosition& value);
  // Keeps the height.
  void SetLocation(const Location& location);

 private:
  void OnCreated() override { Attach(); }
  bool Attach();
  void FollowObject();
  void MoveObject();

  Engine::Ref<Georeference> georeference;
  GlobePosition place;
  bool hasPlace = false;
  std::optional<Engine::Vec3> placedAt;  // the object's local position when it last agreed with `place`
  double appliedScale = 1;
  Subscriptions subscriptions;
};

}  // namespace Corvendale::MapKit
