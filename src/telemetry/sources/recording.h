#pragma once

#include <string>

#include "core/net/bytes.h"
#include "core/wire/schemas.h"

// A recording is a sequence of envelopes, each preceded by its length as a varint, with no header or trailer.

namespace Corvendale::Telemetry {

// Takes the first envelope off `recording`. Throws std::runtime_error if it is malformed or cut short.
DataEnvelope TakeRecordedEnvelope(ByteView& recording);

void AppendToRecording(std::string& recording, const DataEnvelope& envelope);

}  // namespace Corvendale::Telemetry
