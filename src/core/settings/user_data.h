#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geo/location.h"
#include "core/logging/logger.h"
#include "core/records/record.h"

// The field lists below are the layout of the settings file.

namespace Corvendale {

// What is logged, and where to.
struct LogSetting {
  LogLevel MinimumLogLevel = LogLevel::Information;
  bool LogEvents = false;
  bool SendToEngineLogging = false;
  bool ReceiveFromEngineLogging = false;

  static LogSetting GetDefaultSettingForBuild() { return {}; }
  static LogSetting GetDefaultSettingForEditor() { return {LogLevel::Debug, true, true, false}; }

  ORVANE_RECORD(LogSetting, MinimumLogLevel, LogEvents, SendToEngineLogging, ReceiveFromEngineLogging);
};

// The partner feed's MQTT broker.
struct KestrafeedSetting {
  std::optional<std::string> MqttServerHost;
  int MqttServerPort = 8883;
  std::optional<std::string> MqttServerUsername;
  std::optional<std::string> MqttServerPassword;

  ORVANE_RECORD(KestrafeedSetting, MqttServerHost, MqttServerPort, MqttServerUsername, MqttServerPassword);
  // The password stays out of the text form.
  ORVANE_LABELS("MqttServerHost", MqttServerHost, "MqttServerPort", MqttServerPort);
};

// What one simulated drone of the demo reports.
struct DemoSetting {
  struct MissionPoint {
    double Latitude = 0;
    double Longitude = 0;
    double AltitudeAgl = 0;

    LocationAlt AsLocationAlt() const;

    ORVANE_RECORD(MissionPoint, Latitude, Longitude, AltitudeAgl);
  };

  std::uint64_t IdLo = 0;
  std::uint64_t IdHi = 0;
  double Latitude = 0;
  double Longitude = 0;
  double HomeLatitude = 0;
  double HomeLongitude = 0;
  double RcLatitude = 0;
  double RcLongitude = 0;
  float BatteryLevel = 0;
  int RemainingFlightTimeSeconds = 0;
  int BatteryNeededToGoHomePercentage = 0;
  int BatteryNeededToLandFromCurrentHeightPercentage = 0;
  float MaxRadiusAircraftCanFlyAndGoHomeMeters = 0;
  float UplinkSignalQuality = 0;
  float DownlinkSignalQuality = 0;
  float GnssSignalQuality = 0;
  int SatelliteCount = 0;
  bool IsRtkBeingUsed = false;
  std::optional<std::vector<MissionPoint>> MissionPoints;

  ORVANE_RECORD(DemoSetting, IdLo, IdHi, Latitude, Longitude, HomeLatitude, HomeLongitude, RcLatitude, RcLongitude,
                BatteryLevel, RemainingFlightTimeSeconds, BatteryNeededToGoHomePercentage,
                BatteryNeededToLandFromCurrentHeightPercentage, MaxRadiusAircraftCanFlyAndGoHomeMeters,
                UplinkSignalQuality, DownlinkSignalQuality, GnssSignalQuality, SatelliteCount, IsRtkBeingUsed,
                MissionPoints);
};

// The user's settings. An empty optional switch leaves its toggle in its initial state.
struct UserData {
  bool IsEulaAccepted = false;
  std::optional<Corvendale::DemoSetting> DemoSetting;
  std::optional<std::vector<Corvendale::DemoSetting>> DemoSettings;
  float BeltGuiVerticalOffsetFromHeadMeters = -0.5F;
  float BeltGuiVerticalOffsetFromCenterMeters = -0.05F;
  float BeltGuiPanelRadius = 0.5F;  // metres
  std::optional<std::string> AutoSelectActivity;
  Corvendale::LogSetting LogSetting = Corvendale::LogSetting::GetDefaultSettingForBuild();
  std::optional<Corvendale::KestrafeedSetting> KestrafeedSetting;
  std::optional<std::map<int, int>> VideoDisplaySizeSettings;  // size step by display id
  bool ExperimentalNewMarkerSystemUsed = false;
  std::optional<bool> MapInSatelliteMode;
  std::optional<bool> MapNorthUpOn;
  std::optional<bool> DetachableIndicatorPanelOn;
  bool EnableParrot = true;
  std::string ParrotRtspConnectionString = "rtsp://192.168.53.1:8554/live";
  bool ProxiedParrot = true;
  bool UseGstreamerGlue = true;
  bool UseTestPipelineLauncher = false;
  bool EnableRemotePipelineLauncher = false;
  std::optional<float> SimulatedDroneBatteryUsageMultiplier;
  int JitterbufferLatencyMs = 100;
  bool EnableSafeSky = false;

  ORVANE_RECORD(UserData, IsEulaAccepted, DemoSetting, DemoSettings, BeltGuiVerticalOffsetFromHeadMeters,
                BeltGuiVerticalOffsetFromCenterMeters, BeltGuiPanelRadius, AutoSelectActivity, LogSetting,
                KestrafeedSetting, VideoDisplaySizeSettings, ExperimentalNewMarkerSystemUsed, MapInSatelliteMode,
                MapNorthUpOn, DetachableIndicatorPanelOn, EnableParrot, ParrotRtspConnectionString, ProxiedParrot,
                UseGstreamerGlue, UseTestPipelineLauncher, EnableRemotePipelineLauncher,
                SimulatedDroneBatteryUsageMultiplier, JitterbufferLatencyMs, EnableSafeSky);
};

// The settings file, for the main thread. Load and Save never throw; they report to the engine's log.
class UserDataFile {
 public:
  static std::filesystem::path DefaultUserDataFilePath();

  // The defaults if the file is missing or damaged. Cheap: the file is parsed again only when its bytes have changed.
  static UserData Load(const std::filesystem::path& path = DefaultUserDataFilePath());
  // A damaged file is kept beside the new one, with ".bad" added to its name, and a number after that if an earlier one
  // is kept there.
  static void Save(const std::filesystem::path& path, const UserData& userData);
  static void Save(const UserData& userData) { Save(DefaultUserDataFilePath(), userData); }

  // Loads, changes and saves: `UserDataFile::Update([](UserData& data) { data.IsEulaAccepted = true; });`
  template <class Change>
  static void Update(Change&& change) {
    UserData userData = Load();
    change(userData);
    Save(userData);
  }

  // Throws if the text is neither blank nor a settings record.
  static UserData Parse(std::string_view text);
};

}  // namespace Corvendale
