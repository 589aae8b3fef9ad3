#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/render/material.h"
#include "engine/scene/object.h"

namespace Corvendale::Engine {

class DrawList;
struct DrawState;
class Graphic;

// A graphic that a node draws by itself, at a place of its own, as it stands in for many objects: where it is drawn,
// and as large as it is there. `copy` tells apart the copies that one node draws of one graphic.
struct StandInGraphic {
  const Graphic* graphic = nullptr;
  Mat4 toWorld{1};
  Vec2 centre{};  // in the graphic's own space
  Vec2 size{};
  std::string_view text;  // that a Text shows there
  std::size_t copy = 0;
};

// A component that takes part in drawing while it is enabled. None of them needs a graphics device.
class RenderNode : public Component {
 public:
  using Role = DrawingRole;

  RenderNode* AsRenderNode() final { return this; }
  Role NodeRole() const final { return role; }
  // Adds the texts that it draws by itself, each as one line, for a node that stands in for many Texts.
  virtual void ListShownTexts(std::vector<std::string>& /*lines*/) const {}
  // Adds the graphics that it draws by itself, for a node that stands in for many objects. The views hold until the
  // node changes.
  virtual void ListShownGraphics(std::vector<StandInGraphic>& /*graphics*/) const {}

 protected:
  explicit RenderNode(Role role) : role(role) {}

 private:
  friend class DrawList;

  // Changes what this object and all below it inherit.
  virtual void Inherit(DrawList& /*list*/, DrawState& /*state*/) const {}
  virtual void Draw(DrawList& /*list*/, DrawState& /*state*/) const {}

  const Role role;
};

// Cuts off whatever of its renderers lies outside it. It moves and scales with its object.
class ClipVolume : public Component {
 public:
  enum class Form {
    Sphere,
    Disc,  // in the xz plane, without limit along y
    Box,
  };

  bool Contains(const Vec3& worldPoint) const;
  // To the space in which the volume reaches from -1 to 1.
  Mat4 WorldToUnit() const;

  Form form = Form::Sphere;
  Vec3 size = kOne;  // from side to side
};

// Clips every renderer on and below its object.
class ClipGroup : public RenderNode {
 public:
  ClipGroup() : RenderNode(Role::Inherits) {}

  Ref<ClipVolume> volume;

 private:
  void Inherit(DrawList& list, DrawState& state) const override;
};

// Fades every renderer on and below its object. Nested groups multiply, but a group may take back the fade of one
// above it, for what must stay readable while all around it fades.
class AlphaGroup : public RenderNode {
 public:
  AlphaGroup() : RenderNode(Role::Inherits) {}

  // What it multiplies the alpha by.
  float Factor() const;

  float alpha = 1;
  Ref<AlphaGroup> restores;  // a group above this one, whose fade ends here

 private:
  void Inherit(DrawList& list, DrawState& state) const override;
};

// The product of the alpha groups on and above the object.
float GroupAlpha(const Object& object);
// Active, not faded out by a group and not scaled to nothing, wherever the head looks.
bool IsShown(const Object& object);

// Something that can be seen. Its colour is `color` times its material's.
class Renderer : public RenderNode {
 public:
  // Enabled, not transparent, and on an object that is shown.
  bool IsShown() const;
  virtual Bounds LocalBounds() const = 0;
  virtual Bounds WorldBounds() const { return LocalBounds().Transformed(Owner().LocalToWorld()); }

  Color color;
  Material material;
  Ref<ClipVolume> clip;  // in place of a ClipGroup's
  int order = 0;         // as a SortingGroup's

 protected:
  Renderer() : RenderNode(Role::Draws) {}
};

// A rim around letters or an icon, which keeps them readable against a bright sky.
struct Outline {
  float widthEm = 0;  // up to 0.08
  Color color{0, 0, 0, 0.7F};

  bool operator==(const Outline&) const = default;
};

// A flat renderer: a rectangle in its object's xy plane, read from -z.
class Graphic : public Renderer {
 public:
  // The rectangle's centre in the object's space.
  Vec2 Centre() const { return (0.5F - pivot) * size; }
  Bounds LocalBounds() const override { return Bounds::Around(Vec3(Centre(), 0), Vec3(size, 0)); }

  Vec2 size;
  Vec2 pivot{0.5F, 0.5F};  // the point at the object's origin: (0, 0) is bottom left, (1, 1) top right

 protected:
  explicit Graphic(Vec2 size) : size(size) {}
};

// Makes the transparent things on and below its object one unit, such as a panel: units are drawn far to near, and a
// unit's content in hierarchy order. A group inside another only adds its order.
//
// A Shape or Image outside any group starts a unit by itself, which its children join, and so do the graphics that
// follow it in the hierarchy and lie on it.
class SortingGroup : public RenderNode {
 public:
  SortingGroup() : RenderNode(Role::Inherits) {}

  int order = 0;       // higher is drawn later, whatever the distance
  bool onTop = false;  // drawn last, and through everything
  // How far from its object's place all that the group draws may reach, in that object's units along its most scaled
  // axis (a sheared transform is not allowed for). Where it is given, the group is passed over while the sphere of that
  // radius is out of view: one test for all it holds.
  std::optional<float> reach;
  // In place of a reach, a graphic on or below the group's object whose rectangle holds all that the group draws, as
  // the face of a laid out panel does. The group is passed over while a sphere around that rectangle, as it is laid out
  // now and with room to spare for what reaches a little beyond it, is out of view. None is passed over while the
  // rectangle has no area, as before its first layout.
  Ref<Graphic> frame;

 private:
  void Inherit(DrawList& list, DrawState& state) const override;
};

// Passes over all that its object and those below it draw while a sphere around the object's place, which holds all of
// that, is out of view: one test for many renderers, which are sorted as they would be without it.
class ViewBound : public RenderNode {
 public:
  ViewBound() : RenderNode(Role::Inherits) {}

  // How far from the object's place what is drawn may reach, in the object's units along its most scaled axis (a
  // sheared transform is not allowed for); and how many pixels beyond that, for what is drawn at least so wide or with
  // a smoothed fringe. Nothing is passed over while the reach is not finite.
  float reach = std::numeric_limits<float>::infinity();
  float pixels = 0;

 private:
  void Inherit(DrawList& list, DrawState& state) const override;
};

}  // namespace Corvendale::Engine
