#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/clock.h"
#include "core/records/uuid.h"

namespace google::protobuf {
class Timestamp;
}

namespace Corvendale::Backend {

// UTC in steps of 100 ns: the precision of the token file, with room for any year that the backend may name.
using ExpiryTime = std::chrono::sys_time<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>;

ExpiryTime ExpiryAfter(Duration duration);
// Nothing for a time outside the years 1 to 9999, or a text that is no ISO 8601 time with an offset.
std::optional<ExpiryTime> ToExpiryTime(const google::protobuf::Timestamp& timestamp);
std::optional<ExpiryTime> ParseExpiryTime(const std::string& text);

// One authorization as the backend granted it. It has no text form, so that it cannot be logged by accident.
struct AuthToken {
  Guid AccountId;
  std::string AccessToken;
  std::string RefreshToken;
  ExpiryTime AccessTokenExpiresAt;

  bool operator==(const AuthToken&) const = default;
};

// The JSON text inside the token file. Reading throws if the text is not one.
std::string ToStoredForm(const AuthToken& token);
AuthToken FromStoredForm(std::string_view text);

}  // namespace Corvendale::Backend
