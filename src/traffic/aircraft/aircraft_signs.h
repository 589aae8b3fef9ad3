#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/renderers.h"
#include "engine/text/text.h"
#include "ui/behaviours/hud_area.h"

// The signs of the aircraft in the real surroundings.

namespace Corvendale::Traffic {

// Draws one sign at the place of each of many aircraft, facing the head and as large as it is at reading distance.
// Hundreds of signs that were objects of their own would each cost every frame by their objects and components; here
// each is an entry in one list.
//
// Every sign is drawn as the object that `SetSign` builds would be, at its own place: the first object in it with a
// SortingGroup, whose reach must hold all of it, with the Shapes, Images and the one Text on it and below it. Each sign
// has a text of its own in that Text's place, and a Shape on the Text's object is as large as the sign's text makes
// it. The first LineRenderer outside that object, if there is one, is drawn from each sign's place to a point of the
// sign's own, such as where its speed takes it. The object itself is kept inactive.
//
// The Text's object is the sign's tag. Where it would lie, as seen from the head, over what marks a drone (its
// brackets and the line up from them, its badge, its distance) or another sign that is read in the world
// (`Ui::KeptClearSign`), it stands beside the sign, or above it, rather than under it, where it would read as that
// drone's height: the sign itself stays where the aircraft is.
class AircraftSigns : public Engine::RenderNode {
 public:
  using Handle = std::size_t;

  AircraftSigns() : RenderNode(Role::Draws) {}

  void SetSign(const Engine::Template& build);
  // The object with the group, which every sign stands for.
  const Engine::Object* Sign() const { return group ? &group->Owner() : nullptr; }

  // A sign that is not shown until it is placed.
  Handle Add();
  void Remove(Handle handle);
  // Shows it at a world position, its line running to `lineEnd`.
  void Place(Handle handle, const Engine::Vec3& position, const Engine::Vec3& lineEnd);
  void SetText(Handle handle, std::string_view text);

  // Where it stands, once it is placed.
  std::optional<Engine::Vec3> PlaceOf(Handle handle) const;
  const std::string& TextOf(Handle handle) const { return signs.at(handle).text; }
  const Engine::Vec3& LineEndOf(Handle handle) const { return signs.at(handle).line[1]; }
  // Where its tag stands from the sign's centre, in the sign's units, as it was last drawn.
  Engine::Vec2 TagPlaceOf(Handle handle) const { return tagPlace + signs.at(handle).tagShift; }
  // The text of each sign that is placed.
  void ListShownTexts(std::vector<std::string>& lines) const override;
  // The parts of each sign that is placed, where they are drawn.
  void ListShownGraphics(std::vector<Engine::StandInGraphic>& graphics) const override;

 private:
  // A graphic of the sign, and where it stands in the sign's space.
  struct Part {
    enum class Kind : std::uint8_t { Shape, Image, Text };
    const Engine::Graphic* graphic = nullptr;
    Kind kind = Kind::Shape;
    Engine::Mat4 fromSign{1};
    bool isTag = false;  // on the Text's object or below it
  };
  struct Entry {
    Engine::Vec3 position{};
    std::array<Engine::Vec3, 2> line{};  // from the place
    float scale = 1;
    Engine::Quat facing = Engine::kIdentity;
    Engine::Mat4 toWorld{1};
    bool isUsed = false;
    bool isPlaced = false;
    Engine::Vec2 fittedSize{};  // of the Shape that fits the text
    Engine::Vec2 tagShift{};    // of the tag from where the template puts it, in the sign's units
    Engine::Text::Stamp stamp;
    std::string text;
  };

  // Where the part is drawn for this sign.
  static Engine::Mat4 FromSign(const Entry& sign, const Part& part);
  void BeforeRender() override;
  // What marks the drones in view and the signs that are read, as seen from the head this frame.
  void SeeTaken(const Engine::Object& head);
  // Moves the sign's tag to the first place about the sign that is clear of them, as seen from the head whose
  // transform `fromHead` undoes.
  void PlaceTag(const Engine::Mat4& fromHead, Entry& sign) const;
  void Draw(Engine::DrawList& list, Engine::DrawState& state) const override;
  void DrawPart(Engine::DrawList& list, const Engine::DrawState& state, const Entry& sign, const Part& part) const;

  Engine::Ref<Engine::Object> holder;  // of the sign that is drawn, inactive
  Engine::Ref<Engine::SortingGroup> group;
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::Shape> fitted;  // on the text's object
  Engine::Ref<Engine::LineRenderer> line;
  std::vector<Part> parts;          // in the order in which they are drawn
  Engine::Vec2 tagPlace{};          // of the tag's centre, in the sign's units
  float badgeReach = 0;             // of the sign's graphics but the tag's, to either side of its centre
  std::vector<Ui::SeenRect> taken;  // this frame's, kept to spare an allocation
  std::vector<Entry> signs;
  std::vector<Handle> unused;
};

}  // namespace Corvendale::Traffic
