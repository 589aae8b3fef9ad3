#pragma once

#include <optional>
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

// Reads a run of sibling elements. Throws std::runtime_error for malformed XML or a malformed value.
CotDetail ParseCotDetail(std::string_view xml);

// Whether a stranger's URL is a well-formed rtsp or rtsps address that cannot break out of a pipeline description.
bool IsSafeRtspUrl(std::string_view url);

}  // namespace Corvendale::Links
