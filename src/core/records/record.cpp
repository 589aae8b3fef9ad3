#include "core/records/record.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace Corvendale::Detail {
namespace {

constexpr int kFloatDigits = 7;
constexpr int kDoubleDigits = 15;

void AppendGeneral(std::string& text, double value, int digits) {
  if (std::isnan(value)) {
    text += "NaN";
  } else if (std::isinf(value)) {
    text += value < 0 ? "-Infinity" : "Infinity";
  } else if (value == 0) {
    text += '0';  // of either sign
  } else {
    fmt::format_to(std::back_inserter(text), "{:.{}G}", value, digits);
  }
}

}  // namespace

void AppendSigned(std::string& text, std::int64_t value) { text += fmt::format_int(value).c_str(); }

void AppendUnsigned(std::string& text, std::uint64_t value) { text += fmt::format_int(value).c_str(); }

void AppendFloat(std::string& text, float value) { AppendGeneral(text, value, kFloatDigits); }

void AppendFloat(std::string& text, double value) { AppendGeneral(text, value, kDoubleDigits); }

void AppendEnum(std::string& text, std::string_view name, int value) {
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
  text += std::exchange(separator, ", ");
  text += label;
  text += " = ";
}

}  // namespace Corvendale::Detail
