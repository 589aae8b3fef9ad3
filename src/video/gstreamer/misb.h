#pragma once

#include <string>
#include <vector>

#include "core/net/bytes.h"

namespace Corvendale::Video {

// Finds the MISB ST 0601 packets in a buffer of KLV metadata and gives each as a serialized Misb0601Value. A packet
// that is cut short or fails its checksum is dropped; unknown items and items of a wrong length are skipped.
std::vector<std::string> TranscodeMisb0601(ByteView klv);

}  // namespace Corvendale::Video
