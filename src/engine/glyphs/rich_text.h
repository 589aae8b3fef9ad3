#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"

namespace Corvendale::Engine {

// One character of a rich text with the style that the tags before it gave it.
struct StyledCharacter {
  char32_t character = 0;
  int sprite = -1;  // from 0: an inline icon in place of a character
  float scale = 1;
  float lineHeight = 1;  // times the usual; the value at a line's end sets the step to the next
  float alpha = 1;
  std::optional<Color> color;
  bool bold = false;
};

// Reads UTF-8 with these tags, into `characters`; any other tag is text, and broken UTF-8 becomes U+FFFD.
//   <color=red> <color=#RRGGBB[AA]> </color>   <size=80%> </size>   <b> </b>   <alpha=#49>
//   <line-height=75%> </line-height>   <sprite=2 ...>   <br>   <lt> (a "<")
void ParseRichText(std::string_view text, std::vector<StyledCharacter>& characters);

// What a reader sees of a rich text: no tags and no sprites.
std::string StripTags(std::string_view text);

// A rich text that shows `text` as it is. Text from outside the program goes through this before it meets any tag.
std::string EscapeTags(std::string_view text);

}  // namespace Corvendale::Engine
