#pragma once

namespace Corvendale::Testing {

// Starts the calling program anew inside a network namespace of its own, unless it already runs in one.
// Call it first thing in main().
void EnterPrivateNetwork(char** argv);

}  // namespace Corvendale::Testing
