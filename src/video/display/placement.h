#pragma once

#include <initializer_list>
#include <optional>
#include <vector>

#include "engine/render/material.h"
#include "engine/scene/object.h"
#include "services/events/video_events.h"
#include "services/events/view_events.h"
#include "services/listeners.h"

// Components that place and shape the video panels.

namespace Corvendale::Video {

// At every calibration, stands below the head with its back to where the user looks, and shows its panel.
class VideoModeUI : public Engine::Component {
 public:
  static constexpr float kDropMetres = 1.4F;

  Engine::Ref<Engine::Object> videoPanel;

 private:
  void OnCreated() override;
  void TurnWithHead() const;

  Listeners listeners;
};

// Shows its target in these view modes only.
class ViewModeGate : public Engine::Component {
 public:
  ViewModeGate(std::initializer_list<ViewMode> modes, Engine::Object& target) : modes(modes), target(target) {}
  ViewModeGate(ViewMode mode, Engine::Object& target) : ViewModeGate({mode}, target) {}

 private:
  void OnCreated() override;
  void Show(ViewMode current) const;

  std::vector<ViewMode> modes;
  Engine::Ref<Engine::Object> target;
  Listeners listeners;
};

// Follows the pinch by which the user adjusts the video, in one view mode. Each begins where the last has ended.
class PositioningGesture : public Engine::Component {
 public:
  ViewMode activeViewMode = ViewMode::Normal;

 private:
  void OnCreated() final;
  virtual void Begin() = 0;
  virtual void Adjust(const VideoPositioningEvent& event) = 0;

  bool adjusting = false;
  Listeners listeners;
};

// Turns and zooms the camera on its object.
class VideoPositioner final : public PositioningGesture {
 private:
  void Begin() override;
  void Adjust(const VideoPositioningEvent& event) override;

  Engine::Quat startRotation;
  float initialFOV = 0;
};

// Swings its object about the vertical, and pushes a child away or pulls it near.
class VideoPositioner2 final : public PositioningGesture {
 public:
  Engine::Ref<Engine::Object> offset;
  bool adjustDistance = true;

 private:
  void Begin() override;
  void Adjust(const VideoPositioningEvent& event) override;

  Engine::Quat startRotation;
  Engine::Vec3 initialPosition;
};

// Stays half the width of the drone indicator's video to the left, whatever size that has.
class DetachablePanelCenterOffset : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

// Chooses the variant of the drone's video that faces the user.
class DroneVideoBillboarder : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> normalVideo;
  Engine::Ref<Engine::Object> bilboardedVideo;

 private:
  void Start() override;
};

// Holds a material that one component hands over and a MaterialSetter applies.
class IMaterialProvider {
 public:
  virtual ~IMaterialProvider() = default;

  virtual const Engine::Material& GetMaterial() const = 0;
  virtual void SetMaterial(Engine::Material material) = 0;
};

// Gives the renderer on its object the material of a provider.
class MaterialSetter : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> materialProvider;

 private:
  void Start() override;
};

}  // namespace Corvendale::Video
