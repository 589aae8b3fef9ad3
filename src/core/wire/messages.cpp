#include "core/wire/messages.h"

#include <cstdio>
#include <limits>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/json_util.h>

#include "core/tools/utf8.h"

namespace Corvendale {
namespace {

namespace pb = google::protobuf;

// The runtime prints a line on standard error for every bad text, which a sender could turn into a flood.
void PrintFatalErrorsOnly(pb::LogLevel level, const char* file, int line, const std::string& text) {
  if (level == pb::LOGLEVEL_FATAL) std::fprintf(stderr, "%s:%d: %s\n", file, line, text.c_str());
}
[[maybe_unused]] pb::LogHandler* const kReplacedLogHandler = pb::SetLogHandler(PrintFatalErrorsOnly);

// Repairs every text in the serialised message. No schema is recursive, so the schema bounds the depth.
bool RepairTexts(std::string& bytes, const pb::Descriptor& schema) {
  pb::UnknownFieldSet fields;
  if (!fields.ParseFromString(bytes)) return false;
  bool repaired = false;
  for (int index = 0; index < fields.field_count(); ++index) {
    pb::UnknownField& field = *fields.mutable_field(index);
    const pb::FieldDescriptor* declared = schema.FindFieldByNumber(field.number());
    if (!declared || field.type() != pb::UnknownField::TYPE_LENGTH_DELIMITED) continue;
    if (declared->type() == pb::FieldDescriptor::TYPE_STRING) {
      repaired |= RepairUtf8(*field.mutable_length_delimited());
    } else if (declared->type() == pb::FieldDescriptor::TYPE_MESSAGE) {
      repaired |= RepairTexts(*field.mutable_length_delimited(), *declared->message_type());
    }
  }
  return repaired && fields.SerializeToString(&bytes);
}

}  // namespace

bool ParseMessage(std::span<const std::uint8_t> bytes, pb::Message& message) {
  return ParseMessage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), message);
}

bool ParseMessage(std::string_view bytes, pb::Message& message) {
  if (bytes.size() > std::numeric_limits<int>::max()) return false;
  if (message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) return true;
  std::string copy(bytes);
  return RepairTexts(copy, *message.GetDescriptor()) && message.ParseFromString(copy);
}

std::string MessageToText(const pb::Message& message) {
  std::string text;
  // JSON has no form for some values, such as a time beyond the year 9999.
  return pb::util::MessageToJsonString(message, &text).ok() ? text : message.ShortDebugString();
}

}  // namespace Corvendale
