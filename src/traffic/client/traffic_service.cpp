#include "traffic/client/traffic_service.h"

#include "core/records/json.h"

namespace Corvendale::Traffic {

std::string RequestBody(const RequestData& drone) {
  Json body = Json::array();
  body.push_back(ToJson(drone));
  return CompactJson(body);
}

std::vector<ResponseData> ParseTraffic(std::string_view answer) {
  const Json json = ParseJson(answer);
  if (!json.is_array()) throw JsonError("The traffic service's answer is not an array");
  std::vector<ResponseData> aircraft;
  FromJson(json, aircraft, "the traffic");
  return aircraft;
}

}  // namespace Corvendale::Traffic
