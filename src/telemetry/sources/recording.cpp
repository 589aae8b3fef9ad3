/*
 * Reads and writes recorded telemetry one envelope at a time, as a varint length followed by that
 * many bytes. The reader moves its caller's view forward, so calling it until the view is empty
 * walks the whole recording.
 */
#include "telemetry/sources/recording.h"

#include <algorithm>
#include <stdexcept>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/delimited_message_util.h>

#include "core/wire/messages.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Telemetry {
namespace {

constexpr std::size_t kLongestVarintBytes = 10;

}  // namespace

DataEnvelope TakeRecordedEnvelope(ByteView& recording) {
  google::protobuf::io::CodedInputStream prefix(recording.data(),
                                                static_cast<int>(std::min(recording.size(), kLongestVarintBytes)));
  std::uint64_t length = 0;
  if (!prefix.ReadVarint64(&length)) throw std::runtime_error("The recording holds a malformed length");
  // CurrentPosition is the number of bytes that the length took: 300 takes two, so the message
  // starts at offset 2 and the view ends up 302 bytes further on.
  const ByteView rest = recording.subspan(static_cast<std::size_t>(prefix.CurrentPosition()));
  if (length > rest.size()) throw std::runtime_error("The recording ends inside an envelope");

  DataEnvelope envelope;
  if (!ParseMessage(rest.first(length), envelope)) throw std::runtime_error("The recording holds a malformed envelope");
  // Moved only once the parse has succeeded, so after a throw the view still starts at the failing
  // envelope.
  recording = rest.subspan(length);
  return envelope;
}

void AppendToRecording(std::string& recording, const DataEnvelope& envelope) {
  google::protobuf::io::StringOutputStream stream(&recording);
  google::protobuf::util::SerializeDelimitedToZeroCopyStream(envelope, &stream);
}

}  // namespace Corvendale::Telemetry
