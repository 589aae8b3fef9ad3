// The text form of wire enumerations and messages, apart from record.cpp so that only their users link protobuf.

#include <google/protobuf/descriptor.h>

#include "core/records/record.h"
#include "core/tools/strings.h"
#include "core/wire/messages.h"

namespace Corvendale::Detail {

// DJI_DRONE prints as DjiDrone.
void AppendWireEnum(std::string& text, const google::protobuf::EnumDescriptor& type, int value) {
  const auto* member = type.FindValueByNumber(value);
  if (member == nullptr) return AppendSigned(text, value);
  for (const std::string_view word : Split(member->name(), '_')) {
    if (word.empty()) continue;
    text += ToUpper(word.substr(0, 1));
    text += word == ToUpper(word) ? ToLower(word.substr(1)) : std::string(word.substr(1));
  }
}

void AppendMessage(std::string& text, const google::protobuf::Message& message) { text += MessageToText(message); }

}  // namespace Corvendale::Detail
