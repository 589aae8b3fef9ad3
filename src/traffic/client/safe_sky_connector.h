#pragma once

#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/geo/location.h"
#include "core/net/http_client.h"
#include "engine/scene/component.h"
#include "services/listeners.h"
#include "traffic/client/geoid.h"
#include "traffic/client/traffic_service.h"

namespace Corvendale::Traffic {

// Tells the traffic service where the drone is, at a steady pace, and publishes a SafeSkyTrafficEvent for each
// aircraft near it, with the direction in which it lies and a warning level. Runs while the user's EnableSafeSky is on
// and a service is set; otherwise it deactivates its object.
class SafeSkyConnector : public Engine::Component {
 public:
  static constexpr std::size_t kIdMaxCharacters = 15;
  static constexpr std::string_view kPath = "/v1/uav";

  std::string apiUrl;  // the service's address; empty for none
  std::string apiKey;  // a secret: never logged
  int timeBetweenPollsMs = 3000;
  int radiusM = 20000;
  std::string egmData{GeoidGrid::kAsset};  // the geoid grid's asset

  // Logs the geoid height at reference positions beside the expected one.
  void TestEgm96Conversion() const;

 private:
  // Which parts of the drone's state are known.
  class RequiredFieldsChecker {
   public:
    enum Field : unsigned { Id, Alt, Lat, Lon };
    void Set(Field field) { bitField |= 1U << field; }
    void Reset() { bitField = 0; }
    // The service needs to know which drone is where.
    bool AllFieldsSet() const {
      constexpr unsigned kNeeded = (1U << Id) | (1U << Lat) | (1U << Lon);
      return (bitField & kNeeded) == kNeeded;
    }

   private:
    unsigned bitField = 0;
  };

  void Start() override;
  void OnDestroyed() override { listeners.Dispose(); }

  void UpdateAltitude();
  Task<> ApiPoller();
  // Null for a failed exchange; `keepPolling` is cleared by an answer that refuses the key.
  Task<std::optional<std::vector<ResponseData>>> FetchTraffic(RequestData drone);
  void ProcessTraffic(const RequestData& drone, const std::vector<ResponseData>& traffic,
                      LocationMercator origin) const;

  RequestData request;
  RequiredFieldsChecker checker;
  std::optional<double> droneAltitudeWgs84;  // metres above the ellipsoid
  double droneAltitudeAgl = 0;               // metres
  LocationMercator origin;
  GeoidGrid egm96map;
  bool keepPolling = true;
  HttpClient http;
  Listeners listeners;
};

}  // namespace Corvendale::Traffic
