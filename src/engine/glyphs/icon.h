#pragma once

namespace Corvendale::Engine {

// Every icon of the Material Design icon font, by its name in PascalCase: "zoom_in" is Icon::ZoomIn.
// The build lists them in generated/icon_list.inc.
enum class Icon : char32_t {
  None = 0,
#include "icon_list.inc"
};

}  // namespace Corvendale::Engine
