#include "traffic/aircraft/aircraft_signs.h"

#include <glm/gtc/matrix_transform.hpp>

#include "core/logging/logger.h"
#include "engine/render/draw_list.h"
#include "engine/scene/scene.h"
#include "engine/widgets/solvers.h"
#include "maps/behaviours.h"

namespace Corvendale::Traffic {

using namespace Engine;

namespace {

const Logger kLog("AircraftSigns");

}  // namespace

void AircraftSigns::SetSign(const Template& build) {
  if (holder) holder->Destroy();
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
  if (text) {
    if (Shape* backing = text->Owner().Get<Shape>()) fitted = *backing;
  } else {
    kLog.Error("The sign has no Text: the aircraft's heights are not shown");
  }
  for (Handle handle = 0; handle < signs.size(); ++handle) {
    if (signs[handle].isUsed) SetText(handle, std::string(signs[handle].text));
  }
}

AircraftSigns::Handle AircraftSigns::Add() {
  Handle handle = signs.size();
  if (unused.empty()) {
    signs.emplace_back();
  } else {
    handle = unused.back();
    unused.pop_back();
  }
  signs[handle].isUsed = true;
  SetText(handle, "");
  return handle;
}

void AircraftSigns::Remove(Handle handle) {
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
      StandInGraphic shown{.graphic = part.graphic, .toWorld = sign.toWorld * part.fromSign, .copy = copy};
      const Graphic& graphic = *part.graphic;
      shown.centre = graphic.Centre();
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

void AircraftSigns::BeforeRender() {
  const Vec3 head = Head().Position();
  for (Entry& sign : signs) {
    if (!sign.isPlaced) continue;
    sign.scale = Maps::ApparentScale(sign.position, head);
    // At the head itself it keeps the turn that it had.
    sign.facing = FrontTurn(sign.position, head).value_or(sign.facing);
    sign.toWorld = glm::scale(glm::translate(Mat4(1), sign.position) * glm::mat4_cast(sign.facing), Vec3(sign.scale));
  }
}

void AircraftSigns::Draw(DrawList& list, DrawState& state) const {
  const SortingGroup* sorting = group.Get();
  if (sorting == nullptr) return;
  const Viewpoint& view = list.View();
  const LineRenderer* shownLine = line.Get();
  for (const Entry& sign : signs) {
    if (!sign.isPlaced) continue;
    if (shownLine != nullptr) shownLine->DrawAt(list, state, sign.line);
    // As the group would be passed over.
    if (sorting->reach && !view.MaySee(sign.position, *sorting->reach * sign.scale)) continue;
    DrawState inSign = state;
    inSign.order += sorting->order;
    inSign.onTop |= sorting->onTop;
    if (!inSign.unit) list.StartUnit(sign.position, inSign);
    for (const Part& part : parts) DrawPart(list, inSign, sign, part);
  }
}

void AircraftSigns::DrawPart(DrawList& list, const DrawState& state, const Entry& sign, const Part& part) const {
  const Mat4 toWorld = sign.toWorld * part.fromSign;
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
