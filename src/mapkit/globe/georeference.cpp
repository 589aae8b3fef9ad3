/*
 * Moves the globe under the scene and keeps anchored objects at their places. Change sends
 * onChanging while the old frame still holds, so that anchors take in any move of their objects,
 * and onChanged once the new one does, so that they put the objects where their places now lie.
 * placedAt tells a move by others from the anchor's own.
 */
#include "mapkit/globe/georeference.h"

#include <cmath>

#include "engine/scene/object.h"

namespace Corvendale::MapKit {
namespace {

// Exact, and not by way of the world, where the two spaces are one.
Engine::Vec3 Convert(const Engine::Vec3& point, const Engine::Object& from, const Engine::Object& to) {
  return &from == &to ? point : to.InverseTransformPoint(from.TransformPoint(point));
}

}  // namespace

void Georeference::SetOriginLocation(const Location& location) {
  if (location.HasValue()) SetOrigin({location.Longitude, location.Latitude, origin.height});
}

void Georeference::Change(const GlobePosition& newOrigin, double newScale) {
  // LocalToEcef divides by the scale, so zero is refused.
  if (!newOrigin.IsValid() || !std::isfinite(newScale) || newScale <= 0) return;
  if (newOrigin == origin && newScale == scale) return;
  onChanging.Send();
  origin = newOrigin;
  scale = newScale;
  frame = LocalFrame(origin);
  onChanged.Send();
}

GlobePosition GlobeAnchor::Position() {
  if (Attach()) FollowObject();
  return place;
}

void GlobeAnchor::SetPosition(const GlobePosition& value) {
  if (!value.IsValid()) return;
  place = value;
  hasPlace = true;
  if (Attach()) MoveObject();
}

void GlobeAnchor::SetLocation(const Location& location) {
  if (location.HasValue()) SetPosition({location.Longitude, location.Latitude, Position().height});
}

bool GlobeAnchor::Attach() {
  if (georeference) return true;
  georeference = Owner().Parent()->GetInParents<Georeference>();
  if (!georeference) return false;
  subscriptions.Clear();
  subscriptions += georeference->onChanging.Subscribe([this] { FollowObject(); });
  subscriptions += georeference->onChanged.Subscribe([this] { MoveObject(); });
  // A place set before a georeference was found wins over where the object stands.
  if (!hasPlace) FollowObject();
  MoveObject();
  return true;
}

void GlobeAnchor::FollowObject() {
  // Without a move the place is left alone, so repeated conversions do not let it drift.
  if (placedAt == Owner().LocalPosition()) return;
  placedAt = Owner().LocalPosition();
  place = georeference->FromLocal(Convert(*placedAt, *Owner().Parent(), georeference->Owner()));
  hasPlace = true;
}

void GlobeAnchor::MoveObject() {
  Owner().SetLocalPosition(Convert(georeference->ToLocal(place), georeference->Owner(), *Owner().Parent()));
  // Stores what the object reports, since FollowObject compares exactly.
  placedAt = Owner().LocalPosition();
  if (!scalesWithGlobe) return;
  // Only the change is applied, which keeps the object's own scale: going from 2 to 0.5 multiplies
  // it by 0.25.
  const double previous = std::exchange(appliedScale, georeference->Scale());
  Owner().SetLocalScale(Owner().LocalScale() * static_cast<float>(appliedScale / previous));
}

}  // namespace Corvendale::MapKit
