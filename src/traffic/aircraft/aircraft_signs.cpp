/*
 * Draws many copies of one sign from a single hidden object. SetSign builds that object and
 * records its graphics with their places relative to the sign; Add, SetText and Place then keep
 * for each aircraft only what differs, such as position, line and laid-out text. Before a frame,
 * BeforeRender turns and scales the placed signs and moves their tags off what they would cover,
 * and Draw relies on those results. SetSign may come before or after signs are added, as it lays
 * out their texts again.
 */
#include "traffic/aircraft/aircraft_signs.h"

#include <glm/gtc/matrix_transform.hpp>

#include "core/logging/logger.h"
#include "engine/render/draw_list.h"
#include "engine/scene/scene.h"
#include "engine/widgets/solvers.h"
#include "hud/indicator/elements.h"
#include "maps/behaviours.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Traffic {

using namespace Engine;

namespace {

const Logger kLog("AircraftSigns");

// Between a tag and what it keeps clear of, as seen, in units of the distance ahead: about half a degree.
constexpr float kClearance = 0.008F;
// Between the tag and the sign's graphics, beside or above them, in the sign's units.
constexpr float kTagGap = 0.003F;

// As seen from the head, whose transform `fromHead` undoes, in units of the distance ahead; none behind the eye.
std::optional<Vec2> SeenPoint(const Mat4& fromHead, const Vec3& point) {
  const Vec3 seen = Vec3(fromHead * Vec4(point, 1));
  // Close to zero depth the division would blow up, and behind the eye it would mirror the point.
  // A point 10 ahead and 0.5 to the side is seen at 0.05.
  if (seen.z < Ui::kNearestSeenDepth) return std::nullopt;
  return Vec2(seen) / seen.z;
}

}  // namespace

void AircraftSigns::SetSign(const Template& build) {
  if (holder) holder->Destroy();
  // The parts point straight at graphics of the object just destroyed.
  parts.clear();
  holder = Instantiate(Owner(), "Sign", build);
  holder->SetActive(false);
  group = holder->GetInChildren<SortingGroup>();
  text = nullptr;
  fitted = nullptr;
  line = nullptr;
  if (!group) return kLog.Error("The sign has no SortingGroup: no aircraft sign is drawn");
  const Object& sign = group->Owner();
  for (LineRenderer* found : holder->AllInChildren<LineRenderer>()) {
    if (!found->Owner().IsSelfOrDescendantOf(sign)) {
      line = *found;
      break;
    }
  }
  const Mat4 toSign = glm::inverse(sign.LocalToWorld());
  for (Graphic* graphic : sign.AllInChildren<Graphic>()) {
    if (!graphic->IsEnabled()) continue;
    // Taken relative to the sign, so where the hidden object happens to stand drops out, and the
    // `toWorld` of an entry can put the part anywhere.
    Part part{graphic, Part::Kind::Shape, toSign * graphic->Owner().LocalToWorld()};
    if (auto* shown = dynamic_cast<Text*>(graphic); shown != nullptr && !text) {
      text = *shown;
      part.kind = Part::Kind::Text;
    } else if (dynamic_cast<const Image*>(graphic) != nullptr) {
      part.kind = Part::Kind::Image;
    } else if (dynamic_cast<const Shape*>(graphic) == nullptr) {
      continue;
    }
    parts.push_back(part);
  }
  tagPlace = {};
  badgeReach = 0;
  // A second pass, because a graphic can come before the Text in the list, and what belongs to the
  // tag is known only once the Text is found.
  for (Part& part : parts) {
    part.isTag = text && part.graphic->Owner().IsSelfOrDescendantOf(text->Owner());
    if (!part.isTag) {
      // A graphic centred at -0.02 and 0.03 wide reaches 0.035 to the side.
      badgeReach = std::max(badgeReach, std::abs(part.fromSign[3].x) + part.graphic->size.x / 2);
    }
  }
  if (text) {
    tagPlace = Vec2((toSign * text->Owner().LocalToWorld())[3]);
    if (Shape* backing = text->Owner().Get<Shape>()) fitted = *backing;
  } else {
    kLog.Error("The sign has no Text: the aircraft's heights are not shown");
  }
  for (Handle handle = 0; handle < signs.size(); ++handle) {
    // Stamps and sizes taken from the previous Text do not fit this one. The copy keeps SetText
    // from assigning a string from a view of itself.
    if (signs[handle].isUsed) SetText(handle, std::string(signs[handle].text));
  }
}

AircraftSigns::Handle AircraftSigns::Add() {
  Handle handle = signs.size();
  if (unused.empty()) {
    signs.emplace_back();
  } else {
    // Handles are indexes and are given out again, so one kept after Remove may come to name
    // another aircraft's sign.
    handle = unused.back();
    unused.pop_back();
  }
  signs[handle].isUsed = true;
  SetText(handle, "");
  return handle;
}

void AircraftSigns::Remove(Handle handle) {
  // A second Remove has to do nothing: the handle would otherwise be listed as unused twice, and
  // two aircraft would share an entry.
  if (handle >= signs.size() || !signs[handle].isUsed) return;
  signs[handle] = {};
  unused.push_back(handle);
}

void AircraftSigns::Place(Handle handle, const Vec3& position, const Vec3& lineEnd) {
  Entry& sign = signs.at(handle);
  sign.position = position;
  sign.line = {position, lineEnd};
  sign.isPlaced = true;
}

void AircraftSigns::SetText(Handle handle, std::string_view content) {
  Entry& sign = signs.at(handle);
  sign.text = content;
  if (!text) return;
  // The sign's own Text lays it out, and fits its backing to it as it would for itself.
  text->Set(content);
  text->TakeStamp(sign.stamp);
  if (fitted) sign.fittedSize = fitted->size;
}

std::optional<Vec3> AircraftSigns::PlaceOf(Handle handle) const {
  const Entry& sign = signs.at(handle);
  return sign.isPlaced ? std::optional(sign.position) : std::nullopt;
}

void AircraftSigns::ListShownTexts(std::vector<std::string>& lines) const {
  if (!text) return;
  for (const Entry& sign : signs) {
    if (sign.isPlaced && !sign.text.empty()) lines.push_back(sign.text);
  }
}

void AircraftSigns::ListShownGraphics(std::vector<StandInGraphic>& graphics) const {
  for (std::size_t copy = 0; copy < signs.size(); ++copy) {
    const Entry& sign = signs[copy];
    if (!sign.isPlaced) continue;
    for (const Part& part : parts) {
      StandInGraphic shown{.graphic = part.graphic, .toWorld = FromSign(sign, part), .copy = copy};
      const Graphic& graphic = *part.graphic;
      shown.centre = graphic.Centre();
      // The Shape is shared and holds the size of the text laid out last, so this sign's size
      // comes from its entry.
      shown.size = part.graphic == fitted.Get() ? sign.fittedSize : graphic.size;
      if (part.kind == Part::Kind::Text) {
        shown.centre = Vec2(sign.stamp.bounds.Centre());
        shown.size = Vec2(sign.stamp.bounds.Size());
        shown.text = sign.text;
      }
      graphics.push_back(shown);
    }
  }
}

Mat4 AircraftSigns::FromSign(const Entry& sign, const Part& part) {
  if (!part.isTag || sign.tagShift == Vec2(0)) return sign.toWorld * part.fromSign;
  // The shift lies between the sign's transform and the part's, so it is in the sign's units: 0.05
  // at a scale of 2 is 0.1 in the world.
  return sign.toWorld * glm::translate(Mat4(1), Vec3(sign.tagShift, 0)) * part.fromSign;
}

void AircraftSigns::BeforeRender() {
  const Object& eye = Head();
  const Vec3 head = eye.Position();
  bool isSeen = false;
  Mat4 fromHead{1};
  for (Entry& sign : signs) {
    if (!sign.isPlaced) continue;
    // Done at the first placed sign, so a frame with none skips this work.
    if (!std::exchange(isSeen, true)) {
      SeeTaken(eye);
      fromHead = glm::inverse(eye.LocalToWorld());
    }
    sign.scale = Maps::ApparentScale(sign.position, head);
    // At the head itself it keeps the turn that it had.
    sign.facing = FrontTurn(sign.position, head).value_or(sign.facing);
    sign.toWorld = glm::scale(glm::translate(Mat4(1), sign.position) * glm::mat4_cast(sign.facing), Vec3(sign.scale));
    PlaceTag(fromHead, sign);
  }
}

void AircraftSigns::SeeTaken(const Object& head) {
  taken.clear();
  const auto take = [this](const std::optional<Ui::SeenRect>& seen) {
    if (seen) taken.push_back(*seen);
  };
  for (const Hud::DroneIndicatorBrackets* brackets : Hud::DroneIndicatorBrackets::All()) {
    brackets->SeeLines(head, taken);
  }
  for (const Ui::KeptClearSign* sign : Ui::KeptClearSign::All()) {
    if (sign->Owner().IsActiveInHierarchy()) take(Ui::Seen(head, sign->Owner()));
  }
}

void AircraftSigns::PlaceTag(const Mat4& fromHead, Entry& sign) const {
  if (!text || sign.text.empty() || taken.empty()) {
    sign.tagShift = {};
    return;
  }
  const Vec2 half = (fitted ? sign.fittedSize : Vec2(sign.stamp.bounds.Size())) / 2.0F;
  const auto isClearBy = [&](const Vec2& place, float clearance) {
    Ui::SeenRect seen;
    // The sign may appear tilted, so all four corners go into the upright rectangle that encloses
    // the tag as seen.
    for (const Vec2& corner : {Vec2{-1, -1}, Vec2{-1, 1}, Vec2{1, -1}, Vec2{1, 1}}) {
      const auto point = SeenPoint(fromHead, Vec3(sign.toWorld * Vec4(place + corner * half, 0, 1)));
      // Behind the eye, nothing is in its way.
      if (!point) return true;
      seen = {glm::min(seen.min, *point), glm::max(seen.max, *point)};
    }
    const Ui::SeenRect around{seen.min - clearance, seen.max + clearance};
    return std::ranges::none_of(taken, [&](const Ui::SeenRect& rect) { return rect.Intersects(around); });
  };
  const auto isClear = [&](const Vec2& place) { return isClearBy(place, kClearance); };
  // Under the sign, as the template has it; else where it stood, while that stays clear; else beside the sign, on
  // either side, or above it. Moved away, it comes back under the sign only once that is clear by twice as much, so
  // that what wavers at the edge does not send it back and forth.
  const float aside = badgeReach + kTagGap + half.x;
  // With a reach of 0.035, the gap of 0.003 and a half width of 0.02, the tag's centre stands
  // 0.058 to the side, level with the sign's centre. The last place mirrors the first, so a height
  // of -0.04 becomes 0.04.
  const std::array<Vec2, 4> places{tagPlace, Vec2{aside, 0}, Vec2{-aside, 0}, Vec2{tagPlace.x, -tagPlace.y}};
  const Vec2 standing = tagPlace + sign.tagShift;
  const bool moved = sign.tagShift != Vec2(0);
  // A gap of 0.01 to the nearest mark passes the clearance of 0.008 but not 0.016: a tag under the
  // sign stays there, and one that has moved stays away.
  if (moved ? isClearBy(places[0], 2 * kClearance) : isClear(places[0])) {
    sign.tagShift = {};
  } else if (!isClear(standing)) {
    // The place under the sign has been ruled out above, so the search starts after it.
    const auto clear = std::ranges::find_if(places.begin() + 1, places.end(), isClear);
    // Where none is clear, under the sign.
    sign.tagShift = clear == places.end() ? Vec2(0) : *clear - tagPlace;
  }
}

void AircraftSigns::Draw(DrawList& list, DrawState& state) const {
  const SortingGroup* sorting = group.Get();
  if (sorting == nullptr) return;
  const Viewpoint& view = list.View();
  const LineRenderer* shownLine = line.Get();
  for (const Entry& sign : signs) {
    if (!sign.isPlaced) continue;
    // Drawn before the test of the view, since the line may reach into view from a sign outside
    // it, and with the outer state, as it does not belong to the group.
    if (shownLine != nullptr) shownLine->DrawAt(list, state, sign.line);
    // As the group would be passed over.
    if (sorting->reach && !view.MaySee(sign.position, *sorting->reach * sign.scale)) continue;
    // A fresh copy for each sign, or the group's order would add up from one sign to the next.
    DrawState inSign = state;
    inSign.order += sorting->order;
    inSign.onTop |= sorting->onTop;
    if (!inSign.unit) list.StartUnit(sign.position, inSign);
    for (const Part& part : parts) DrawPart(list, inSign, sign, part);
  }
}

void AircraftSigns::DrawPart(DrawList& list, const DrawState& state, const Entry& sign, const Part& part) const {
  const Mat4 toWorld = FromSign(sign, part);
  // The casts rest on SetSign, which keeps a part only if a dynamic_cast has confirmed its kind. A
  // new kind needs a case both there and here.
  switch (part.kind) {
    case Part::Kind::Shape: {
      const auto& shape = static_cast<const Shape&>(*part.graphic);
      return shape.DrawAt(list, state, toWorld, &shape == fitted.Get() ? sign.fittedSize : shape.size);
    }
    case Part::Kind::Image:
      return static_cast<const Image&>(*part.graphic).DrawAt(list, state, toWorld);
    case Part::Kind::Text:
      return static_cast<const Text&>(*part.graphic).DrawAt(list, state, toWorld, sign.stamp);
  }
}

}  // namespace Corvendale::Traffic
