#pragma once

#include <string>
#include <string_view>

namespace Corvendale {

// The text made safe as one query value or path segment.
std::string EscapeUrl(std::string_view text);

// The text with "***" for the user name, password, query values and fragment of every URL in it. Whatever logs an
// address, or a text that may quote one, passes it through here.
std::string MaskUrlSecrets(std::string_view text);

}  // namespace Corvendale
