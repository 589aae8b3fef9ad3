#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/geo/location.h"
#include "core/settings/user_data.h"
#include "engine/input/simulator.h"
#include "engine/render/renderers.h"
#include "mapkit/demo_area.h"
#include "services/services.h"
#include "telemetry/telemetry_service.h"
#include "tests/app/support/whole_application.h"
#include "tests/telemetry/support/envelope_builder.h"
#include "ui/behaviours/hud_area.h"
#include "ui/belt/belt_controls.h"

namespace Corvendale::Testing {
namespace {

using namespace Engine;

// As seen from the head, in units of the distance ahead: about two pixels at 1280x720.
constexpr float kTouch = 0.003F;

bool Holds(const Ui::SeenRect& outer, const Ui::SeenRect& inner) {
  return outer.min.x <= inner.min.x + kTouch && outer.min.y <= inner.min.y + kTouch &&
         inner.max.x <= outer.max.x + kTouch && inner.max.y <= outer.max.y + kTouch;
}

// The HUD gives way to the belt's parts, and the drones' panels keep clear of them, by what the belt's clearance names.
// Its middle shows the small map between the modes row and the map's own row, with the map's scale beside it: all of
// it must be named, or a drone's panel moved aside by the belt comes to lie over the map's edge, and the HUD over it.
TEST(Belt, EverythingThatItsMiddleShowsIsKeptClearOf) {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Flight";
  });
  WholeApplication application;
  const Ui::HudClearance* belt = nullptr;
  application.Scene().Root().ForEachInChildren<Ui::BeltGuiManager>(
      [&belt](Ui::BeltGuiManager& manager) { belt = manager.Owner().Get<Ui::HudClearance>(); });
  ASSERT_NE(belt, nullptr);
  const Object* middle = application.Scene().Root().Find("Map panel");
  ASSERT_NE(middle, nullptr);
  // A drone at the take-off point gives the map its origin, and so its scale.
  EnvelopeBuilder drone;
  const DataEnvelope vehicle = drone.Vehicle();
  DataEnvelope report = drone.FullTelemetry();
  Wire::VehicleTelemetry& telemetry = *report.mutable_vehicle_telemetry();
  telemetry.set_latitude(MapKit::DemoArea::kLatitude);
  telemetry.set_longitude(MapKit::DemoArea::kLongitude);
  const auto reports = [&](std::size_t frame) {
    if (frame % 7 != 0) return;
    telemetry.set_timestamp(Clock::UnixMilliseconds());
    Services::Get<Telemetry::TelemetryService>().OnData.Send(vehicle);
    Services::Get<Telemetry::TelemetryService>().OnData.Send(report);
  };
  application.RunFrames(3 * WholeApplication::kFramesPerSecond, reports);
  const Object* scale = middle->Find("Scale");
  ASSERT_NE(scale, nullptr);
  ASSERT_TRUE(scale->IsActiveInHierarchy());

  // Halfway down to it, and at it.
  for (const float pitch : {28.0F, 50.0F}) {
    application.User().PlaceHead({0, 1.7F, 0}, 0, pitch);
    application.RunFrames(WholeApplication::kFramesPerSecond, reports);
    std::vector<Ui::SeenRect> kept;
    for (const auto& part : belt->panels) {
      if (const auto seen = part ? Ui::Seen(Head(), *part) : std::nullopt) kept.push_back(*seen);
    }
    int shown = 0;
    middle->ForEachInChildren<Shape>([&](const Shape& shape) {
      // A faint shape only tints what lies behind it.
      if (!shape.Owner().IsActiveInHierarchy() || shape.color.a < 0.5F) return;
      const auto seen = Ui::Seen(Head(), shape.Owner());
      if (!seen) return;
      ++shown;
      EXPECT_TRUE(std::ranges::any_of(kept, [&](const Ui::SeenRect& part) { return Holds(part, *seen); }))
          << shape.Owner().Name() << " under " << shape.Owner().Parent()->Name() << ", looking down by " << pitch;
    });
    EXPECT_GT(shown, 3) << pitch;
  }
}

}  // namespace
}  // namespace Corvendale::Testing
