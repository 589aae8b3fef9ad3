#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/signal.h"
#include "engine/render/material.h"
#include "engine/scene/object.h"

namespace Corvendale::Engine {

// Draws the meshes of some layers once more, over the opaque scene, with another material.
struct RenderPass {
  std::string name;
  LayerMask layers;
  Material material;
  bool active = false;
};

// Changes the colours of everything that a camera draws, in this order.
struct ColorGrade {
  float saturation = 1;
  Color tint;  // may exceed 1
};

enum class Background { Color, SkyBox };

// A view of the scene along its object's z axis. The main camera draws the user's view; any other draws into its
// target, every frame while it is enabled, else when asked.
class Camera : public Component {
 public:
  // The camera on the head. The display sets its field of view and aspect.
  static Camera& Main();

  // Into a space with x to the right, y up and z forward.
  Mat4 WorldToCamera() const;
  // From that space to clip space, where x, y and z run from -w to w.
  Mat4 Projection() const;
  Mat4 ViewProjection() const { return Projection() * WorldToCamera(); }
  // x and y run from 0 to 1 from the view's bottom left; z is the distance ahead, negative behind the camera.
  Vec3 WorldToViewport(const Vec3& point) const;
  Ray ViewportToRay(const Vec2& viewport) const;

  // Has the camera drawn into its target in this frame, even though it is disabled.
  void Render() { renderRequested = true; }
  // Does nothing for an unknown name.
  void SetPassActive(std::string_view name, bool active);
  bool IsPassActive(std::string_view name) const;

  float fieldOfViewDeg = 60;  // from bottom to top
  float aspect = 16.0F / 9;   // follows the target, if there is one
  std::optional<float> orthographicHalfHeight;
  float nearClip = 0.1F;
  float farClip = 2000;
  LayerMask layers = LayerMask::All();
  std::shared_ptr<RenderTarget> target;
  std::vector<RenderPass> passes;
  ColorGrade grade;

  Background background = Background::Color;
  Color backgroundColor = kClear;
  // Main camera: the real surroundings show through a transparent background colour, dimmed to this opacity.
  bool passthrough = true;
  float passthroughOpacity = 1;

  Signal<> beforeRender;
  Signal<> afterRender;

 private:
  friend class FrameRenderer;

  void OnCreated() override;
  float Aspect() const { return target ? static_cast<float>(target->Width()) / target->Height() : aspect; }

  bool renderRequested = false;
  bool targetIsStale = false;  // its last turn came in a frame that nobody saw
};

// The scene's cameras, destroyed ones too until the next frame is drawn.
struct CameraList {
  Ref<Camera> main;
  std::vector<Ref<Camera>> all;
};

}  // namespace Corvendale::Engine
