#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Corvendale::Links {

// What a drone says in the XML detail of a Cursor-on-Target event.
struct CotDetail {
  std::optional<bool> isFlying;
  std::optional<int> batteryPercent;
  std::vector<std::string> videoUrls;  // in document order, unchecked
};

// Deeper than any drone's detail, and shallow enough that the reader stops after a few hundred bytes of a hostile one.
constexpr int kDeepestCotDetail = 32;

struct CotDetailTooDeep : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a run of sibling elements. Throws std::runtime_error for malformed XML, a malformed value, or elements nested
// deeper than kDeepestCotDetail, which it refuses as soon as it meets them with CotDetailTooDeep.
CotDetail ParseCotDetail(std::string_view xml);

// Whether a stranger's URL is a well-formed rtsp or rtsps address that cannot break out of a pipeline description.
bool IsSafeRtspUrl(std::string_view url);

}  // namespace Corvendale::Links
