#pragma once

#include <gmock/gmock.h>

#include "backend/auth/editor_test_auth_service.h"
#include "core/settings/user_data.h"
#include "mapkit/globe/tileset.h"
#include "panels/event_receiver.h"
#include "tests/ui/support/stage_test.h"

namespace Corvendale::Testing {

// The stage with the services that the panels need. A test changes the settings first, and then opens the panels.
class PanelsTest : public StageTest {
 public:
  static constexpr Location kOrigin{60.2, 25.1};

  PanelsTest();

  void Open(const Backend::EditorTestAuthService::Settings& login = {.authorizeFromStart = true});
  // Straight into an activity, with the belt settled and, unless told otherwise, an origin and true north.
  void Launch(std::string activity, bool isCalibrated = true);
  void AnnounceMission(const Uuid& id);

  // Whether a shown text contains this, after the next frame.
  bool Shows(std::string_view part);
  bool IsOn(Panels::VisibilityTarget target) const;
  bool IsLit(ButtonTarget target) const;

  std::shared_ptr<Backend::EditorTestAuthService> auth;
  Engine::Object& drone = AddObject("Drone");
  MapKit::Tileset& terrain = AddObject("Terrain").Add<MapKit::Tileset>();
  int discoveryStops = 0;
};

}  // namespace Corvendale::Testing
