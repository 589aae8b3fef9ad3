#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geo/location.h"
#include "core/settings/user_data.h"
#include "engine/input/simulator.h"
#include "engine/render/renderers.h"
#include "mapkit/demo_area.h"
#include "maps/flat/map_panel.h"
#include "services/events/marker_events.h"
#include "services/events/panel_events.h"
#include "services/services.h"
#include "tests/app/support/reporting_drone.h"
#include "tests/app/support/whole_application.h"
#include "ui/behaviours/hud_area.h"
#include "ui/belt/belt_controls.h"

namespace Corvendale::Testing {
namespace {

using namespace Engine;

constexpr Location kTakeOff{MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude};
// As seen from the head, in units of the distance ahead: about two pixels at 1280x720.
constexpr float kTouch = 0.003F;

bool Holds(const Ui::SeenRect& outer, const Ui::SeenRect& inner) {
  return outer.min.x <= inner.min.x + kTouch && outer.min.y <= inner.min.y + kTouch &&
         inner.max.x <= outer.max.x + kTouch && inner.max.y <= outer.max.y + kTouch;
}

// The HUD gives way to the belt's parts, and the drones' panels keep clear of them, by what the belt's clearance names.
// Its middle shows the small map between the modes row and the map's own row, with the map's scale beside it, the
// plate to drag a marker from while markers are being placed, and beside the map a placed marker's information: all of
// it must be named, or a drone's panel moved aside by the belt comes to lie over it, and the HUD over it.
TEST(Belt, EverythingThatItsMiddleShowsIsKeptClearOf) {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Flight";
    data.ExperimentalNewMarkerSystemUsed = true;
  });
  WholeApplication application;
  const Ui::HudClearance* belt = nullptr;
  application.Scene().Root().ForEachInChildren<Ui::BeltGuiManager>(
      [&belt](Ui::BeltGuiManager& manager) { belt = manager.Owner().Get<Ui::HudClearance>(); });
  ASSERT_NE(belt, nullptr);
  const Object* middle = application.Scene().Root().Find("Map panel");
  ASSERT_NE(middle, nullptr);
  // A drone at the take-off point gives the map its origin, and so its scale.
  ReportingDrone drone;
  const auto reports = [&drone](std::size_t frame) { drone.ReportFrom(kTakeOff, frame); };
  application.RunFrames(3 * WholeApplication::kFramesPerSecond, reports);

  const auto shownOn = [](const Object& root, std::string_view name) {
    const Object* found = root.Name() == name ? &root : root.Find(name);
    return found != nullptr && found->IsActiveInHierarchy();
  };
  // Each opaque panel on the belt's middle, and on the information docked beside the map, halfway down to it and at it.
  const auto expectKept = [&](std::string_view state) {
    for (const float pitch : {28.0F, 50.0F}) {
      application.User().PlaceHead({0, 1.7F, 0}, 0, pitch);
      application.RunFrames(WholeApplication::kFramesPerSecond, reports);
      std::vector<Ui::SeenRect> kept;
      for (const auto& part : belt->panels) {
        if (const auto seen = part ? Ui::Seen(Head(), *part) : std::nullopt) kept.push_back(*seen);
      }
      std::vector<const Object*> roots{middle};
      application.Scene().Root().ForEachInChildren<Maps::InfoPanelDock>(
          [&roots](const Maps::InfoPanelDock& dock) { roots.push_back(&dock.Owner()); });
      for (const Object* root : roots) {
        root->ForEachInChildren<Shape>([&](const Shape& shape) {
          // A faint shape only tints what lies behind it.
          if (!shape.Owner().IsActiveInHierarchy() || shape.color.a < 0.5F) return;
          const auto seen = Ui::Seen(Head(), shape.Owner());
          if (!seen) return;
          EXPECT_TRUE(std::ranges::any_of(kept, [&](const Ui::SeenRect& part) { return Holds(part, *seen); }))
              << shape.Owner().Name() << " under " << shape.Owner().Parent()->Name() << ", " << state
              << ", looking down by " << pitch;
        });
      }
    }
  };

  ASSERT_TRUE(shownOn(*middle, "Scale"));
  expectKept("the map alone");

  Services::Send(MarkersMenuEvent(MarkerButtonState::Marker));
  application.RunFrames(2, reports);
  ASSERT_TRUE(shownOn(*middle, "Marker plate"));
  expectKept("while markers are placed");

  const Guid marker = Uuid::Random().ToGuid();
  Services::Send(WorldMarkerControlEvent(LocationCartesian(0, 45, kTakeOff.ToMercator()).ToLocation(), marker));
  application.RunFrames(WholeApplication::kFramesPerSecond, reports);
  Services::Send(WorldMarkerInfoVisibilityEvent(marker, true));
  application.RunFrames(2, reports);
  bool docked = false;
  application.Scene().Root().ForEachInChildren<Maps::InfoPanelDock>(
      [&docked](const Maps::InfoPanelDock& dock) { docked = docked || dock.Owner().IsActiveInHierarchy(); });
  ASSERT_TRUE(docked);
  expectKept("with a marker's information beside the map");
}

}  // namespace
}  // namespace Corvendale::Testing
