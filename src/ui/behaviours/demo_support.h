#pragma once

#include <cstdint>
#include <vector>

#include "core/settings/user_data.h"
#include "engine/scene/object.h"

namespace Corvendale::Ui {

// The values that one synthetic drone reports.
class NewTelemetryEditor : public Engine::Component {
 public:
  bool editorValuesAsTelemetry = false;
  std::uint64_t idLo = 0;
  std::uint64_t idHi = 0;
  double heading = 0;
  double latitude = 0;
  double longitude = 0;
  double homeLatitude = 0;
  double homeLongitude = 0;
  double altitudeAgl = 0;
  float ultrasonicHeight = 0;
  float batteryLevel = 0;
  int remainingFlightTimeSeconds = 0;
  int batteryNeededToGoHomePercentage = 0;
  int batteryNeededToLandFromCurrentHeightPercentage = 0;
  float maxRadiusAircraftCanFlyAndGoHomeMeters = 0;
  float uplinkSignalQuality = 0;
  float downlinkSignalQuality = 0;
  float gnssSignalQuality = 0;
  int satelliteCount = 0;
  bool isRtkBeingUsed = false;
  bool isArmed = false;
  bool isFlying = false;
  bool isGoingHome = false;
  bool isHomeLocationSet = false;
  double rcLatitude = 0;
  double rcLongitude = 0;
  double velocityX = 0;
  double velocityY = 0;
  double velocityZ = 0;
  std::vector<DemoSetting::MissionPoint> missionPoints;
};

// Writes its object's animated height and heading into a synthetic drone, which it puts at 0°, 0°.
class ReportLatLonPosition : public Engine::Component {
 public:
  Engine::Ref<NewTelemetryEditor> telemetryEd;

  void SendAnimatedLocationToTelemetry() const;
};

// Tells one sender of DroneModelPositionEvent from all others.
int NewPositionTransformId();

// Publishes its object's position in every frame, and that it has none once it is disabled.
class DemoDronePositionReporter : public Engine::Component {
 public:
  DemoDronePositionReporter();

 private:
  void LateUpdate() override;
  void OnDisabled() override;

  int positionTransformId;
};

}  // namespace Corvendale::Ui
