#pragma once

#include <string>

namespace Corvendale {

// The calls that led here, innermost first, of the program's own code only: one "at " line for each, with the function
// where its name is known, and the place in the program's file that `addr2line -f -C -e FILE OFFSET` turns into a
// function and line. Leaves out the `skipped` innermost calls, this one not counted. Any thread.
std::string CurrentStackTrace(int skipped = 0);

}  // namespace Corvendale
