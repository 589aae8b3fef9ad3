/*
 * Changes the DrawState that an object and all below it are drawn with: clip, alpha, order and
 * whether they are out of view. GroupAlpha and IsShown need no draw list: they climb the parents
 * and multiply the same factors that AlphaGroup passes down.
 */
#include "engine/render/render_node.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/draw_list.h"

namespace Corvendale::Engine {
namespace {

constexpr float kFaintestShownAlpha = 0.02F;
// How much farther than its frame's corners a group's content may reach: outlines, smoothed edges and a little more.
constexpr float kFrameRoom = 1.5F;

// The longest of a transform's axes.
float LargestScale(const Mat4& toWorld) {
  return std::max({Length(Vec3(toWorld[0])), Length(Vec3(toWorld[1])), Length(Vec3(toWorld[2]))});
}

}  // namespace

// Half the size, because the unit space reaches 1 to each side: with a size of 4, a point 2 from
// the centre lands on 1.
Mat4 ClipVolume::WorldToUnit() const { return glm::inverse(glm::scale(Owner().LocalToWorld(), size / 2.0F)); }

bool ClipVolume::Contains(const Vec3& worldPoint) const {
  const Vec3 unit = glm::abs(Vec3(WorldToUnit() * Vec4(worldPoint, 1)));
  if (form == Form::Box) return std::max({unit.x, unit.y, unit.z}) <= 1;
  return SquaredLength(form == Form::Disc ? WithY(unit, 0) : unit) <= 1;
}

void ClipGroup::Inherit(DrawList&, DrawState& state) const {
  if (volume) state.clip = volume.Get();
}

float AlphaGroup::Factor() const {
  const float own = Clamp01(alpha);
  if (!restores || !restores->IsEnabled()) return own;
  // The result may exceed 1. With 0.8 here and 0.5 above it is 1.6, and 0.5 × 1.6 gives back 0.8.
  // Only that one group's fade is undone; others in between still count.
  const float above = Clamp01(restores->alpha);
  // Wholly faded out, the group above hides this one too.
  return above > 0 ? own / above : own;
}

void AlphaGroup::Inherit(DrawList&, DrawState& state) const { state.alpha = std::min(1.0F, state.alpha * Factor()); }

void SortingGroup::Inherit(DrawList& list, DrawState& state) const {
  // A reach takes precedence, and the frame is then not looked at.
  if (reach) {
    const Mat4& toWorld = Owner().LocalToWorld();
    if (!list.View().MaySee(toWorld[3], *reach * LargestScale(toWorld))) {
      state.unseen = true;
      return;
    }
  } else if (frame && frame->size.x * frame->size.y != 0 && DrawList::trustsFrames) {
    const Mat4& toWorld = frame->Owner().LocalToWorld();
    // Half the diagonal, with room: a frame of 3 × 4 at scale 1 gives 2.5 × 1.5 = 3.75.
    const float radius = glm::length(frame->size) / 2 * kFrameRoom * LargestScale(toWorld);
    if (!list.View().MaySee(toWorld * Vec4(frame->Centre(), 0, 1), radius)) {
      state.unseen = true;
      return;
    }
  }
  state.order += order;
  state.onTop |= onTop;
  // Inside another group the unit already exists, so only the order and `onTop` above take effect.
  if (!state.unit) list.StartUnit(Owner().Position(), state);
}

void ViewBound::Inherit(DrawList& list, DrawState& state) const {
  if (!DrawList::trustsFrames) return;
  const Mat4& toWorld = Owner().LocalToWorld();
  const Vec3 centre = toWorld[3];
  const float radius = reach * LargestScale(toWorld);
  const Viewpoint& view = list.View();
  // The pixels are as large as they are at the sphere's far side.
  const float pixel = view.PixelSizeAt(centre) + std::max(view.PixelScale(), 0.0F) * radius;
  // The margin in pixels keeps what has a fixed width on screen from vanishing at the edge of the
  // view.
  if (!view.MaySee(centre, radius + pixels * pixel)) state.unseen = true;
}

float GroupAlpha(const Object& object) {
  float alpha = 1;
  for (const Object* above = &object; above != nullptr; above = above->Parent()) {
    const auto* group = above->Get<AlphaGroup>();
    if (group != nullptr && group->IsEnabled()) alpha *= group->Factor();
  }
  // Capped only after the whole product. The climb meets a restoring group's 1.6 before the 0.5
  // above it, and capping at each step would give 0.5 in place of 0.8.
  return std::min(1.0F, alpha);
}

bool IsShown(const Object& object) {
  const Vec3 scale = object.WorldScale();
  // A z scale of 0 does not hide an object, since flat content has no depth to lose.
  return object.IsActiveInHierarchy() && scale.x != 0 && scale.y != 0 && GroupAlpha(object) >= kFaintestShownAlpha;
}

bool Renderer::IsShown() const {
  return IsEnabled() && !IsDestroyed() && color.a * material.color.a >= kFaintestShownAlpha && Engine::IsShown(Owner());
}

}  // namespace Corvendale::Engine
