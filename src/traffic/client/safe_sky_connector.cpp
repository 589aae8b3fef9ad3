/*
 * Telemetry handlers gather the drone's latest state into one request, while a polling task posts
 * it to the traffic service and turns the aircraft in the answer into events. Start loads the
 * geoid grid before it sets the handlers, which use it for altitudes, and starts the task last.
 * The poller sends nothing until the id, latitude and longitude are set. A report is sent from a
 * copy, but its answer is measured against the drone's state at the time it arrives. A refused key
 * ends the polling, and Start does not turn it on again.
 */
#include "traffic/client/safe_sky_connector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/async/dispatcher.h"
#include "core/logging/logger.h"
#include "core/records/entities.h"
#include "core/records/json.h"
#include "core/records/status.h"
#include "core/records/telemetry_values.h"
#include "core/settings/user_data.h"
#include "engine/assets/assets.h"
#include "engine/scene/object.h"
#include "services/events/alarm_events.h"
#include "services/events/calibration_events.h"
#include "traffic/client/traffic_warning.h"

namespace Corvendale::Traffic {

namespace {

const Logger kLog("SafeSkyConnector");

constexpr int kStatusUnauthorized = 401;
// The poller awaits each exchange before the next, so a silent service can hold up the following
// report by about this long.
constexpr Duration kRequestTimeout = 10s;
constexpr std::size_t kLargestAnswer = 4 * 1024 * 1024;
constexpr std::size_t kLongestLoggedBody = 1000;

// Halves to even, as nearbyint does in the default rounding mode.
int RoundToInt(double value) {
  const double rounded = std::nearbyint(value);
  // NaN fails the comparison and becomes 0, as do infinities and values beyond an int; casting
  // those would be undefined behaviour.
  return std::abs(rounded) <= std::numeric_limits<int>::max() ? static_cast<int>(rounded) : 0;
}

std::string ShortId(const Uuid& id) {
  std::string text;
  AppendText(text, id.ToGuid());
  if (text.size() > SafeSkyConnector::kIdMaxCharacters) text.resize(SafeSkyConnector::kIdMaxCharacters);
  return text;
}

Engine::Vec2 ToVector(const LocationCartesian& position) { return ToVector2<Engine::Vec2>(position); }

// The poles are refused because a Mercator projection runs to infinity there, while 180° either
// way is kept. NaN fails the comparisons and is refused too.
bool IsOnEarth(const ResponseData& aircraft) {
  return std::abs(aircraft.latitude) < 90 && std::abs(aircraft.longitude) <= 180;
}

// The answer as it may be logged: short, and without the key should the service quote it.
std::string Loggable(std::string body, std::string_view key) {
  if (body.size() > kLongestLoggedBody) body.resize(kLongestLoggedBody);
  // An empty key would be found at every position, and the loop would insert asterisks without
  // end, hence the check before the first search.
  for (auto at = key.empty() ? body.npos : body.find(key); at != body.npos; at = body.find(key, at)) {
    body.replace(at, key.size(), "***");
  }
  return body;
}

struct Reference {
  double latitude;
  double longitude;
  double expected;  // metres
};

// At each pole both ends of the longitude range share one height, since all meridians meet there.
constexpr Reference kReferences[] = {
    {0, 0, 17.163},     {0, 90, -63.2371},   {0, -90, -4.2873},    {45, 0, 47.1396},    {-45, 0, 21.2428},
    {45, 90, -59.3005}, {45, -90, -33.789},  {-45, 90, 7.5872},    {-45, -90, -1.0193}, {90, 180, 13.605},
    {90, -180, 13.605}, {-90, 180, -29.535}, {-90, -180, -29.535},
};

}  // namespace

void SafeSkyConnector::Start() {
  if (!UserDataFile::Load().EnableSafeSky) {
    kLog.Info("SafeSky disabled");
    return Owner().SetActive(false);
  }
  if (apiUrl.empty()) {
    kLog.Info("SafeSky disabled: no traffic service is set");
    return Owner().SetActive(false);
  }
  // Must precede the listeners: without a grid UpdateAltitude finds no geoid height and leaves the
  // request's altitude as it was.
  egm96map = GeoidGrid(Engine::ReadAsset(egmData));
  // Cleared together with the checker: a bit left over from before would let the poller report the
  // zeros of a fresh request as a position.
  request = {};
  checker.Reset();

  listeners.OnTelemetry<VehicleEntity>([this](const VehicleEntity& vehicle) {
    request.id = ShortId(vehicle.Id);
    checker.Set(RequiredFieldsChecker::Id);
  });
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& location) {
    request.latitude = location.Value.Latitude;
    request.longitude = location.Value.Longitude;
    checker.Set(RequiredFieldsChecker::Lat);
    checker.Set(RequiredFieldsChecker::Lon);
    // Comes after both coordinates are stored, since the geoid height is looked up at the
    // request's own position.
    UpdateAltitude();
  });
  listeners.OnTelemetry<AltitudeWgs84>([this](const AltitudeWgs84& altitude) {
    droneAltitudeWgs84 = altitude.Value;
    UpdateAltitude();
  });
  listeners.OnTelemetry<AltitudeAgl>([this](const AltitudeAgl& altitude) { droneAltitudeAgl = altitude.Value; });
  listeners.OnTelemetry<DroneAttitude>(
      [this](const DroneAttitude& attitude) { request.course = RoundToInt(attitude.Value.Yaw); });
  listeners.OnTelemetry<DroneVelocity>([this](const DroneVelocity& velocity) {
    // Taken from X and Y alone and cut to a whole number: 3 and 4 give 5, 1.9 and 0 give 1. The
    // upper bound keeps the cast within an int.
    request.ground_speed = static_cast<int>(std::clamp(std::hypot(velocity.Value.X, velocity.Value.Y), 0.0, 1e9));
  });
  listeners.OnEvent<OriginLocationEvent>([this](const OriginLocationEvent& event) {
    // An event without an origin leaves the last known one in force.
    if (event.Origin.HasValue()) origin = event.Origin.ToMercator();
  });
  StartTask(ApiPoller());
}

// Also when the position moves, so that the first report is not corrected for wherever the drone was before.
void SafeSkyConnector::UpdateAltitude() {
  if (!droneAltitudeWgs84) return;
  const auto amsl = ConvertWgs84ToAmsl(egm96map, request.latitude, request.longitude, *droneAltitudeWgs84);
  // Where the grid gives no height, the request keeps its previous altitude.
  if (!amsl) return;
  // With mean sea level 17 m above the ellipsoid, a drone 100 m above the ellipsoid is reported at
  // 83 m.
  request.altitude = RoundToInt(*amsl);
  checker.Set(RequiredFieldsChecker::Alt);
}

Task<> SafeSkyConnector::ApiPoller() {
  kLog.Info("Starting API poller");
  while (keepPolling) {
    if (checker.AllFieldsSet()) {
      request.last_update = std::chrono::floor<std::chrono::seconds>(Clock::UtcNow().time_since_epoch()).count();
      const auto traffic = co_await FetchTraffic(request);
      // The listeners may have changed the request and the origin during the await, so offsets are
      // taken from where the drone is now, not from where it was when the report left.
      if (traffic) ProcessTraffic(request, *traffic, origin);
      // FetchTraffic may just have cleared the flag; leaving here spares a last, useless delay.
      if (!keepPolling) break;
    }
    // Counted from the end of the exchange, so polls never overlap: at 3000 ms, an exchange of 2 s
    // makes reports 5 s apart.
    co_await Delay(std::chrono::milliseconds(timeBetweenPollsMs));
  }
}

// Takes the drone by value because the listeners go on writing to the member while this coroutine
// is suspended.
Task<std::optional<std::vector<ResponseData>>> SafeSkyConnector::FetchTraffic(RequestData drone) {
  HttpRequest exchange{
      .method = HttpMethod::Post,
      .url = fmt::format("{}{}?return_nearby_traffic=true&rad={}", apiUrl, kPath, radiusM),
      .headers = {{"Content-Type", "application/json"}, {"x-api-key", apiKey}},
      .body = RequestBody(drone),
      .timeout = kRequestTimeout,
      .maxResponseBytes = kLargestAnswer,
  };
  try {
    const HttpResponse response = co_await http.Send(std::move(exchange));
    if (response.IsSuccess()) {
      TrafficAnswer answer = ParseTraffic(response.body);
      if (answer.skipped > 0) {
        kLog.Warning("Skipped {} entries of the traffic service's answer that are not aircraft with a position",
                     answer.skipped);
      }
      // A member of a local is not moved implicitly, so std::move spares copying the list. An
      // empty list is still a success, unlike the null of a failed exchange.
      co_return std::move(answer.aircraft);
    }
    // Other refusals leave the flag set, so the next poll tries again.
    if (response.status == kStatusUnauthorized) {
      kLog.Error("Invalid API key, stopping...");
      keepPolling = false;
    }
    kLog.Error("{}", Loggable(response.body, apiKey));
  } catch (const HttpError& failure) {
    // Caught here, as is a JsonError below, because ApiPoller catches nothing: an escaping
    // exception would end the polling instead of costing one answer.
    kLog.Error("{}", Loggable(failure.what(), apiKey));
  } catch (const JsonError& failure) {
    kLog.Error("The traffic service gave an answer that is not a list of aircraft: {}", failure.what());
  }
  co_return std::nullopt;
}

void SafeSkyConnector::ProcessTraffic(const RequestData& drone, const std::vector<ResponseData>& traffic,
                                      LocationMercator from) const {
  const Location droneLocation(drone.latitude, drone.longitude);
  // Until the world has an origin, the drone stands in for it, so that distances are true.
  if (!from.HasValue()) from = droneLocation.ToMercator();
  // Drone and aircraft must be projected from the same origin, or their difference would mean
  // nothing.
  const LocationCartesian dronePosition = droneLocation.ToLocationCartesian(from);
  for (const ResponseData& aircraft : traffic) {
    if (!IsOnEarth(aircraft)) {
      kLog.Warning("Skipping aircraft {} with a position off the map", aircraft.id);
      continue;
    }
    const LocationCartesian position = Location(aircraft.latitude, aircraft.longitude).ToLocationCartesian(from);
    // Subtracted as doubles before narrowing: 5,000 km from the origin a float can only move in
    // steps of half a metre.
    const Engine::Vec2 offset(static_cast<float>(position.Easting - dronePosition.Easting),
                              static_cast<float>(position.Northing - dronePosition.Northing));
    // Measured from the ground under the drone, not under the aircraft: a drone at 150 m above sea
    // level and 50 m above ground puts that ground at 100 m, so an aircraft at 400 m gets 300 m.
    const double height = ConvertAltitudeAmslToAltitudeAgl(drone.altitude, droneAltitudeAgl, aircraft.altitude);
    const TrafficGeometry geometry{
        .droneCourseDeg = static_cast<float>(drone.course),
        .otherCourseDeg = static_cast<float>(aircraft.course),
        .droneHeight = droneAltitudeAgl,
        .otherHeight = height,
        .drone = ToVector(dronePosition),
        .other = ToVector(position),
        .offset = offset,
    };
    // An aircraft without a time would expire at once, though it is near now.
    const std::uint64_t instant = aircraft.last_update > 0 ? static_cast<std::uint64_t>(aircraft.last_update) * 1000
                                                           : static_cast<std::uint64_t>(drone.last_update) * 1000;
    // Sent whatever the warning level, so listeners also hear of aircraft at Level0.
    Services::Send(SafeSkyTrafficEvent(instant, aircraft.id, static_cast<float>(aircraft.course), RoundToInt(height),
                                       aircraft.latitude, aircraft.longitude, aircraft.status, aircraft.ground_speed,
                                       DetermineWarningLevel(geometry), FindClosestDirection(offset)));
  }
}

void SafeSkyConnector::TestEgm96Conversion() const {
  // Reads its own copy of the grid, so it does not depend on Start having loaded one.
  const GeoidGrid grid(Engine::ReadAsset(egmData));
  for (const Reference& reference : kReferences) {
    const auto index = grid.ResolveIndex(reference.latitude, reference.longitude);
    // A point the grid does not reach is passed over, so an empty grid logs nothing at all.
    if (!index) continue;
    kLog.Info("Index {}", *index);
    kLog.Info("Location {}, {}", reference.latitude, reference.longitude);
    kLog.Info("Geoid height: {}, should be {}", grid.At(*index), reference.expected);
  }
}

}  // namespace Corvendale::Traffic
