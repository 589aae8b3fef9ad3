/*
 * Sets up the loading of airspace zones and announcements, and how they are drawn on the two maps.
 * One loader and two zone markers share a single object; the markers differ in their map, in the
 * topographic switch and in their list of setups, which pairs airspace classes with shapes and
 * materials. Both lists draw on the same table of colours, so a zone has the same hue on either
 * map.
 */
#include "maps/scene/airspace_scene.h"

#include "core/net/url.h"
#include "core/settings/deployment.h"
#include "engine/assets/assets.h"
#include "engine/widgets/theme.h"
#include "mapkit/demo_area.h"
#include "maps/airspace/airspace_loader.h"
#include "maps/airspace/flight_zones.h"

namespace Corvendale::Maps {

namespace {

using namespace Engine;

// A fence on the belt's map: solid at the ground, fading upwards.
constexpr Shader kFence{"Zone fence", R"(
vec4 Shade(vec4 color) { return vec4(color.rgb, color.a * mix(0.9, 0.12, sqrt(extra.x))); })"};

// In the real surroundings a zone is a faint net, which grows strong near the drone and while it pulses.
constexpr Shader kNet{"Zone net", R"(
uniform vec4 _ObjectPosition;
uniform float _TriggerTime;
vec4 Shade(vec4 color) {
  vec2 cell = uv / 15.0;
  vec2 perPixel = fwidth(cell);
  vec2 pixelsToLine = abs(fract(cell + 0.5) - 0.5) / max(perPixel, 1e-6);
  vec2 lines = clamp(1.2 - pixelsToLine, 0.0, 1.0) * (1.0 - smoothstep(0.08, 0.25, perPixel));
  float near = _ObjectPosition == vec4(0.0) ? 0.0 : 1.0 - smoothstep(15.0, 70.0, distance(worldPosition, _ObjectPosition.xyz));
  float pulse = _TriggerTime > 0.5 ? 0.6 + 0.4 * sin(3.0 * time - 0.02 * distance(worldPosition, eyePosition)) : 0.0;
  float strength = max(near, pulse);
  float alpha = mix(0.05, 0.22, strength) + max(lines.x, lines.y) * mix(0.25, 0.7, strength);
  return vec4(color.rgb, color.a * alpha * (1.0 - smoothstep(0.7, 1.0, extra.x) * 0.8));
})"};

struct ZoneColor {
  std::vector<AirspaceClass> classes;
  Color color;
};

// Class G is free airspace, and is not drawn.
std::vector<ZoneColor> ZoneColors() {
  using enum AirspaceClass;
  return {{{Prohibited, Restricted}, Theme::kWarning},
          {{Danger, Restrictive}, Theme::kCaution},
          {{C, D, RAS}, Color::Hex(0x4F7DFF)},
          {{Other}, Color::Hex(0xB48CFF)}};
}

// The material keeps only the shader's address, so the shader has to outlive it, as the constants
// above do; null leaves the material without a shader of its own. Nothing is culled, so a wall is
// seen from inside a zone as well as from outside.
Material Translucent(Color color, const Shader* shader) {
  return {.color = color, .blend = Blend::Alpha, .cull = Cull::None, .shader = shader};
}

std::vector<AirspaceSetup> PanelMapSetups() {
  constexpr float kRegularRestrictionHeight = 150;
  constexpr float kFenceMetres = 45;
  std::vector<AirspaceSetup> setups;
  for (const auto& [classes, color] : ZoneColors()) {
    // The area lies in the map's plane, which hills and buildings rise above.
    Material area = Translucent(color.WithAlpha(0.3F), nullptr);
    area.depthTest = DepthTest::Always;
    // The 0 stands where WorldSizeSetups passes its number of wall samples: these fences are not
    // sampled along the terrain. They are 45 m high for any zone, whatever its real ceiling.
    setups.push_back({classes,
                      {AirspaceFilledPolygon2d{{"Zone area", area}, kRegularRestrictionHeight},
                       AirspaceWall{{"Zone fence", Translucent(color, &kFence)}, 0, kFenceMetres}}});
  }
  setups.push_back(
      {{AirspaceClass::Announcement}, {AnnouncementFlat{{"Announcement", Translucent(Theme::kGood, &kFence)}}}});
  return setups;
}

std::vector<AirspaceSetup> WorldSizeSetups() {
  constexpr int kWallSamples = 4;
  // Walls, ceilings and announcements share the net's shader, so they brighten together near the
  // drone and while pulsing.
  const auto net = [](std::string name, Color color) {
    return ZoneLook{std::move(name), Translucent(color, &kNet), MapTarget::WorldsizeMap};
  };
  std::vector<AirspaceSetup> setups;
  for (const auto& [classes, color] : ZoneColors()) {
    setups.push_back(
        {classes,
         {AirspaceWall{net("Zone wall", color), kWallSamples}, AirspacePolygonCeiling{net("Zone ceiling", color)}}});
  }
  setups.push_back({{AirspaceClass::Announcement}, {AnnouncementTopographic{net("Announcement", Theme::kGood)}}});
  return setups;
}

std::string UrlOr(const std::string& configured, std::string_view demoAsset) {
  if (!configured.empty()) return configured;
  std::string url = "file://";
  for (const auto& folder : AssetPath(demoAsset).relative_path()) url += '/' + EscapeUrl(folder.string());
  return url;
}

void AddMarker(Object& holder, MapKit::TileMap& map, bool topographic, std::vector<AirspaceSetup> setups) {
  auto& marker = holder.Add<FlightZoneMarker>();
  marker.map = map;
  marker.topographic = topographic;
  marker.zoneSettings = std::move(setups);
}

}  // namespace

void BuildAirspace(Object& managers, MapKit::TileMap& panelMap, MapKit::TileMap& worldSizeMap) {
  Object& holder = managers.AddChild("Airspace");
  auto& loader = holder.Add<AirspaceLoader>();
  // A configured address wins over the bundled demo file, and the two addresses are decided
  // separately, so one may be live while the other is the demo's.
  loader.airspaceUrls = {UrlOr(Deployment::Current().airspaceUrl, MapKit::DemoArea::kAirspaces)};
  loader.announcementUrl = UrlOr(Deployment::Current().announcementsUrl, MapKit::DemoArea::kAnnouncements);
  AddMarker(holder, panelMap, false, PanelMapSetups());
  AddMarker(holder, worldSizeMap, true, WorldSizeSetups());
}

}  // namespace Corvendale::Maps
