/*
 * Returns the version text that ORVANE_VERSION stands for at compile time.
 */
#include "core/settings/version.h"

namespace Corvendale {

std::string_view Version() { return ORVANE_VERSION; }

}  // namespace Corvendale
