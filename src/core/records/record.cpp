/*
 * Holds the non-template half of the records' text form: the header's templates choose by type and
 * call these functions, which append to the caller's string. RecordWriter writes the name and
 * opening bracket on construction and a label before each value, and its Close must follow to end
 * the text.
 */
#include "core/records/record.h"

#include <iterator>
#include <utility>

#include "core/tools/number_format.h"

namespace Corvendale {

std::string TypeAsStringVararg(std::string_view typeName, std::span<const std::string_view> nameValuePairs) {
  return StringBuilderLoaner::WithBuilder([&](std::string& text) {
    text += typeName;
    text += '(';
    for (std::size_t i = 0; i < nameValuePairs.size(); ++i) {
      text += nameValuePairs[i];
      // Even positions hold labels, so {"A", "1", "B"} ends as `A = 1, B = `.
      if (i % 2 == 0) {
        text += " = ";
      } else if (i + 1 < nameValuePairs.size()) {
        text += ", ";
      }
    }
    text += ')';
  });
}

}  // namespace Corvendale

namespace Corvendale::Detail {

void AppendSigned(std::string& text, std::int64_t value) { text += fmt::format_int(value).c_str(); }

void AppendUnsigned(std::string& text, std::uint64_t value) { text += fmt::format_int(value).c_str(); }

void AppendFloat(std::string& text, float value) { AppendNumber(text, value); }

void AppendFloat(std::string& text, double value) { AppendNumber(text, value); }

void AppendEnum(std::string& text, std::string_view name, int value) {
  // A value without a declared name is printed as its number.
  if (name.empty()) {
    AppendSigned(text, value);
  } else {
    text += name;
  }
}

void AppendComponents(std::string& text, std::initializer_list<double> components, int decimals) {
  fmt::format_to(std::back_inserter(text), "({:.{}f})", fmt::join(components, ", "), decimals);
}

RecordWriter::RecordWriter(std::string& text, std::string_view typeName) : text(text) {
  text += typeName;
  text += '(';
}

void RecordWriter::Label(std::string_view label) {
  // The separator starts empty, so the first label gets no comma, and the exchange leaves one for
  // those after it.
  text += std::exchange(separator, ", ");
  text += label;
  text += " = ";
}

}  // namespace Corvendale::Detail
