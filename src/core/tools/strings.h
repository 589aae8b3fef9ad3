#pragma once

#include <string>
#include <string_view>
#include <vector>

// Letter case and white space are those of ASCII, whatever the locale.

namespace Corvendale {

std::string_view Trim(std::string_view text);
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Keeps empty pieces. The pieces point into `text`.
std::vector<std::string_view> Split(std::string_view text, char separator);

}  // namespace Corvendale
