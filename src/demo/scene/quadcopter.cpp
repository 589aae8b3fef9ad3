/*
 * Models a camera drone from blobs and rods, and a ring of four arcs to mark it. The airframe,
 * propeller and rotor disc meshes are built on first use and shared by later models, while rotors
 * and lights become child objects of the model. BuildQuadcopter walks kMotors once and enters a
 * rotor and a light per motor in DroneModelInfo, so equal indices in the two lists mean the same
 * motor.
 */
#include "demo/scene/quadcopter.h"

#include <array>

#include "audio/cues.h"
#include "demo/model/drone_model_info.h"
#include "engine/render/mesh_parts.h"
#include "engine/render/renderers.h"
#include "engine/widgets/solvers.h"
#include "engine/widgets/theme.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

constexpr Color kShell = Color::Hex(0xEEF1F4);
constexpr Color kCarbon = Color::Hex(0x2A2F36);
constexpr Color kMetal = Color::Hex(0x8C96A1);
constexpr Color kTrim = Color::Hex(0xFF7A1A);
constexpr Color kLens = Color::Hex(0x0C2238);
constexpr Color kRotorBlur = Color::Hex(0xD8DEE4, 0.22F);

// Metres.
constexpr float kDeck = 0.27F;
constexpr float kReach = 0.3F;  // of a motor, to the side and to the front or back
constexpr float kRotorRadius = 0.22F;
// Goes round the frame, so neighbours here are neighbours on the drone. The rotors and lights are
// listed in this order too.
constexpr std::array<Vec3, 4> kMotors{
    {{-kReach, 0.3F, kReach}, {kReach, 0.3F, kReach}, {kReach, 0.3F, -kReach}, {-kReach, 0.3F, -kReach}}};

// Adds the emission to the material's colour and keeps its alpha, so zero emission leaves the
// plain colour.
constexpr Shader kGlowing{"Glowing",
                          "uniform vec4 _EmissionColor;\n"
                          "vec4 Shade(vec4 color) { return vec4(color.rgb + _EmissionColor.rgb, color.a); }"};

MeshData Airframe() {
  MeshData mesh;
  AddBlob(mesh, {0, kDeck, 0}, {0.24F, 0.14F, 0.44F}, kShell);
  AddBlob(mesh, {0, kDeck - 0.03F, 0}, {0.22F, 0.11F, 0.38F}, kCarbon);
  AddBlob(mesh, {0, kDeck + 0.045F, -0.03F}, {0.11F, 0.07F, 0.24F}, kTrim);
  for (const Vec3& motor : kMotors) {
    AddRod(mesh, {0, kDeck, motor.z / 5}, motor, 0.02F, kShell);
    AddRod(mesh, motor + kDown * 0.025F, motor + kUp * 0.03F, 0.038F, motor.z > 0 ? kTrim : kCarbon);
    AddRod(mesh, motor, motor + kUp * 0.055F, 0.02F, kMetal);
    // The leg of a motor at x = 0.3 ends at x = 0.15 and y = 0.01, which is on the skid laid by
    // the next loop.
    AddRod(mesh, {motor.x / 5, kDeck, motor.z / 4}, {motor.x / 2, 0.01F, motor.z / 3}, 0.009F, kCarbon);
  }
  for (const float side : {-kReach / 2, kReach / 2}) {
    AddRod(mesh, {side, 0.01F, -0.19F}, {side, 0.01F, 0.19F}, 0.01F, kCarbon);
  }
  constexpr Vec3 kCamera{0, kDeck - 0.11F, 0.13F};
  AddRod(mesh, kCamera, WithY(kCamera, kDeck), 0.014F, kMetal);
  AddBlob(mesh, kCamera, Vec3(0.09F), kMetal);
  // The lens looks forward and about 15 degrees down: 0.014 down for 0.052 ahead.
  AddRod(mesh, kCamera, kCamera + Vec3(0, -0.014F, 0.052F), 0.027F, kLens);
  return mesh;
}

MeshData Propeller() {
  MeshData mesh;
  for (const float side : {-kRotorRadius / 2, kRotorRadius / 2}) {
    AddBlob(mesh, {side, 0, 0}, {kRotorRadius, 0.008F, 0.04F}, kCarbon);
  }
  return mesh;
}

Object& AddRotor(Object& model, const Vec3& motor) {
  static const MeshPtr blades = Mesh::Create(Propeller());
  static const MeshPtr disc = Mesh::Create(Primitives::Disc(kRotorRadius));
  // The height of the metal shaft's end in Airframe. Change both together, or the rotor leaves its
  // shaft.
  Object& rotor = model.AddChild("Rotor", motor + kUp * 0.055F);
  rotor.Add<MeshRenderer>(blades, Material{.lit = true});
  rotor.Add<MeshRenderer>(disc, Material{.color = kRotorBlur, .cull = Cull::None});
  return rotor;
}

Renderer& AddLight(Object& model, const Vec3& motor) {
  Object& light = model.AddChild("Light", motor + kDown * 0.035F);
  light.SetLocalScale(0.06F);
  return light.Add<MeshRenderer>(Mesh::Sphere(), Material{.color = kCarbon, .shader = &kGlowing});
}

}  // namespace

void BuildQuadcopter(Object& model) {
  static const MeshPtr airframe = Mesh::Create(Airframe());
  model.SetTag("Drone");
  model.Add<MeshRenderer>(airframe, Material{.lit = true});
  auto& info = model.Add<DroneModelInfo>();
  info.positionTransform = info.rotationTransform = model;
  info.audioSettings = {Audio::Cues::kRotorsStarted, Audio::Cues::kRotorsStopped};
  for (const Vec3& motor : kMotors) {
    // Motors on a diagonal turn the same way and neighbours oppositely: (0.3, 0.3) and (-0.3,
    // -0.3) run counterclockwise, the other two clockwise. The exact comparison holds because both
    // coordinates come from kReach.
    const auto direction = motor.x == motor.z ? RotationDirection::Counterclockwise : RotationDirection::Clockwise;
    info.rotors.push_back({AddRotor(model, motor), direction});
    info.lightSettings.lights.emplace_back(AddLight(model, motor));
  }
}

void BuildBracketRing(Object& ring) {
  constexpr float kDiameter = 2.2F;
  constexpr float kThickness = 0.05F;
  constexpr float kSweepDeg = 50;
  Object& face = ring.AddChild("Brackets", kUp * kDeck);
  face.Add<Billboard>();
  for (const float middleDeg : {45, 135, 225, 315}) {
    auto& arc = face.Add<Arc>(kDiameter, kThickness);
    arc.color = Theme::kAccent;
    // Centres the arc on its diagonal: the first runs from 20 to 70 degrees and the next starts at
    // 110, which leaves gaps of 40.
    arc.startDeg = middleDeg - kSweepDeg / 2;
    arc.sweepDeg = kSweepDeg;
    // Drawn even where something nearer would cover it.
    arc.material.depthTest = DepthTest::Always;
  }
}

}  // namespace Corvendale::Demo
