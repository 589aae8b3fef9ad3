#pragma once

#include <string>
#include <string_view>

namespace Corvendale::Video {

// The text without the accounts in its URLs and without the values of the secret properties of a pipeline description.
// Whatever GStreamer says passes through here before it is logged or sent.
std::string MaskSecrets(std::string_view text);

}  // namespace Corvendale::Video
