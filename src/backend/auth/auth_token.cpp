#include "backend/auth/auth_token.h"

#include <google/protobuf/util/time_util.h>

#include "core/records/json.h"

namespace Corvendale::Backend {

namespace {

using google::protobuf::Timestamp;
using google::protobuf::util::TimeUtil;
using std::chrono::floor;

struct StoredToken {
  std::string AccountId;
  std::string AccessToken;
  std::string RefreshToken;
  std::string AccessTokenExpiresAt;

  ORVANE_RECORD(StoredToken, AccountId, AccessToken, RefreshToken, AccessTokenExpiresAt);
};

// As 2030-01-02T03:04:05.06+00:00.
std::string ToIsoText(ExpiryTime time) {
  const auto second = floor<std::chrono::seconds>(time);
  std::string text = TimeUtil::ToString(TimeUtil::SecondsToTimestamp(second.time_since_epoch().count()));
  text.pop_back();  // the zone letter
  if (time != second) {
    text += fmt::format(".{:07}", (time - second).count());
    text.erase(text.find_last_not_of('0') + 1);
  }
  return text + "+00:00";
}

}  // namespace

ExpiryTime ExpiryAfter(Duration duration) { return floor<ExpiryTime::duration>(Clock::UtcNow() + duration); }

std::optional<ExpiryTime> ToExpiryTime(const Timestamp& timestamp) {
  const std::chrono::nanoseconds fraction(timestamp.nanos());
  if (timestamp.seconds() < TimeUtil::kTimestampMinSeconds || timestamp.seconds() > TimeUtil::kTimestampMaxSeconds ||
      fraction < 0s || fraction >= 1s) {
    return std::nullopt;
  }
  return ExpiryTime(std::chrono::seconds(timestamp.seconds())) + floor<ExpiryTime::duration>(fraction);
}

std::optional<ExpiryTime> ParseExpiryTime(const std::string& text) {
  Timestamp timestamp;
  return TimeUtil::FromString(text, &timestamp) ? ToExpiryTime(timestamp) : std::nullopt;
}

std::string ToStoredForm(const AuthToken& token) {
  return CompactJson(ToJson(StoredToken{ToString(token.AccountId), token.AccessToken, token.RefreshToken,
                                        ToIsoText(token.AccessTokenExpiresAt)}));
}

AuthToken FromStoredForm(std::string_view text) {
  StoredToken stored;
  FromJson(ParseJson(text), stored);
  const std::optional<Guid> account = Guid::Parse(stored.AccountId);
  const std::optional<ExpiryTime> expiry = ParseExpiryTime(stored.AccessTokenExpiresAt);
  if (!account || !expiry) throw JsonError("The text is no stored token");
  return {*account, std::move(stored.AccessToken), std::move(stored.RefreshToken), *expiry};
}

}  // namespace Corvendale::Backend
