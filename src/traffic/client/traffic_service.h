#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/record.h"

// What the traffic service is told of the drone and what it answers. Field names are the service's own.
namespace Corvendale::Traffic {

struct RequestData {
  std::optional<std::string> id;  // the first characters of the drone's id; null until known
  double latitude = 0;            // degrees
  double longitude = 0;           // degrees
  int altitude = 0;               // metres above mean sea level
  int course = 0;                 // degrees
  int ground_speed = 0;           // metres per second
  std::int64_t last_update = 0;   // Unix seconds
  ORVANE_RECORD(RequestData, id, latitude, longitude, altitude, course, ground_speed, last_update);
};

// One aircraft near the drone. What the program does not use may be null.
struct ResponseData {
  std::string id;
  std::int64_t last_update = 0;  // Unix seconds
  std::optional<int> altitude_accuracy;
  std::string status;
  std::string beacon_type;
  int altitude = 0;  // metres above mean sea level
  std::optional<int> vertical_rate;
  std::optional<int> accuracy;
  int course = 0;  // degrees
  int ground_speed = 0;
  std::optional<float> turn_rate;
  std::string call_sign;
  double latitude = 0;
  double longitude = 0;
  ORVANE_RECORD(ResponseData, id, last_update, altitude_accuracy, status, beacon_type, altitude, vertical_rate,
                accuracy, course, ground_speed, turn_rate, call_sign, latitude, longitude);
};

// The body of a request: an array that holds the one drone.
std::string RequestBody(const RequestData& drone);
struct TrafficAnswer {
  std::vector<ResponseData> aircraft;
  // Entries that could not be read as an aircraft with a position, and were left out.
  std::size_t skipped = 0;
};

// Throws JsonError unless the answer is an array. Whole numbers may come with a fraction, which is rounded, and a null
// leaves a value unknown; an entry that cannot be read, or has no position, is skipped without losing the others.
TrafficAnswer ParseTraffic(std::string_view answer);

}  // namespace Corvendale::Traffic
