#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "core/records/enum.h"
#include "core/records/record_types.h"
#include "core/tools/builder_pool.h"

// A record lists its fields once, and its text form, equality and field visitor follow. It stays an aggregate, and
// nothing is instantiated until it is used.
//
//   struct Waypoint {
//     int Index = 0;
//     std::string Name;
//     ORVANE_RECORD(Waypoint, Index, Name);
//   };
//   kLog.Info("Reached {}", Waypoint{3, "Pier"});  // Reached Waypoint(Index = 3, Name = Pier)
//
// A field left off the list is neither printed nor compared. An operator== of the record's own takes precedence.
#define ORVANE_RECORD(Type, ...)                                                 \
  template <class Use>                                                           \
  decltype(auto) UseFields(Use&& useFields) const {                              \
    return useFields(__VA_ARGS__);                                               \
  }                                                                              \
  template <class Use>                                                           \
  decltype(auto) UseFields(Use&& useFields) {                                    \
    return useFields(__VA_ARGS__);                                               \
  }                                                                              \
  template <class Self = struct Type>                                            \
  bool operator==(const std::type_identity_t<Self>& otherRecord) const {         \
    return ::Corvendale::Detail::FieldsEqual<Self>(*this, otherRecord);          \
  }                                                                              \
  [[maybe_unused]] static constexpr std::string_view kFieldNames = #__VA_ARGS__; \
  ORVANE_TYPE_NAME(Type)

// The name that heads a record's text form, and its place in the table of record types. A record that takes its
// fields from another names itself with this.
#define ORVANE_TYPE_NAME(Type)                                          \
  [[maybe_unused]] static constexpr std::string_view kTypeName = #Type; \
  [[maybe_unused]] inline static const bool kJoinedRecordTypes =        \
      ::Corvendale::RecordTypes().Join<struct Type>(kTypeName)

// Beside ORVANE_RECORD, where the text form has other labels or another order than the field list:
//   ORVANE_LABELS("Target", Target, "Selectability", IsSelectable);
#define ORVANE_LABELS(...)                \
  template <class Use>                    \
  void UseLabels(Use&& useLabels) const { \
    useLabels(__VA_ARGS__);               \
  }                                       \
  static_assert(true)

// For a type that prints as this text, usually its dotted full name, and none of its fields.
#define ORVANE_FIXED_TEXT(text) [[maybe_unused]] static constexpr std::string_view kFixedText = text

namespace google::protobuf {
class EnumDescriptor;
class Message;
template <typename T>
struct is_proto_enum;
template <typename E>
const EnumDescriptor* GetEnumDescriptor();
}  // namespace google::protobuf

namespace Corvendale {

template <class T>
concept Record = requires {
  T::kFieldNames;
};

template <class T>
concept WireEnum = std::is_enum_v<T> && requires {
  requires google::protobuf::is_proto_enum<T>::value;
};

// The declared name, without namespace or enclosing type.
template <Record T>
constexpr std::string_view TypeName() {
  return T::kTypeName;
}

// Calls `visit(std::string_view name, field)` for each listed field. The fields are as const as the record.
template <class T, class Visit>
void ForEachField(T& record, Visit&& visit) {
  [[maybe_unused]] std::string_view names = T::kFieldNames;
  record.UseFields([&](auto&... fields) { (visit(Detail::TakeListItem(names), fields), ...); });
}

// Appends a value's text form, which is the same in every locale. A type of another kind than those handled here
// provides `void AppendText(std::string&, const Type&)` in its namespace, or a fmt formatter.
template <class T>
void AppendValue(std::string& text, const T& value);

// In the thread's pooled buffer.
template <class T>
std::string ToString(const T& value) {
  return StringBuilderLoaner::WithBuilder([&](std::string& text) { AppendValue(text, value); });
}

// `Name(label = value, label = value)` from texts in which labels and values take turns, a label first. An odd number
// of texts ends in `label = `, none gives `Name()`.
std::string TypeAsStringVararg(std::string_view typeName, std::span<const std::string_view> nameValuePairs);

namespace Detail {

void AppendSigned(std::string& text, std::int64_t value);
void AppendUnsigned(std::string& text, std::uint64_t value);
void AppendFloat(std::string& text, float value);
void AppendFloat(std::string& text, double value);
void AppendEnum(std::string& text, std::string_view name, int value);
void AppendWireEnum(std::string& text, const google::protobuf::EnumDescriptor& type, int value);
void AppendMessage(std::string& text, const google::protobuf::Message& message);
void AppendComponents(std::string& text, std::initializer_list<double> components, int decimals);

// Writes `Name(label = value, label = value)`.
class RecordWriter {
 public:
  RecordWriter(std::string& text, std::string_view typeName);

  template <class T>
  void operator()(std::string_view label, const T& value, const auto&... more) {
    Label(label);
    AppendValue(text, value);
    (*this)(more...);
  }
  void operator()() const {}
  void Close() { text += ')'; }

 private:
  void Label(std::string_view label);

  std::string& text;
  std::string_view separator;
};

template <class T>
bool FieldsEqual(const T& a, const T& b) {
  return a.UseFields(
      [&](const auto&... left) { return b.UseFields([&](const auto&... right) { return ((left == right) && ...); }); });
}

template <class T>
void AppendRecord(std::string& text, const T& record) {
  RecordWriter writer(text, T::kTypeName);
  if constexpr (requires { record.UseLabels(writer); }) {
    record.UseLabels(writer);
  } else {
    ForEachField(record, writer);
  }
  writer.Close();
}

template <class T>
void AppendScalar(std::string& text, T value) {
  if constexpr (std::is_same_v<T, bool>) {
    text += value ? "True" : "False";
  } else if constexpr (NamedEnum<T>) {
    AppendEnum(text, EnumName(value), static_cast<int>(value));
  } else if constexpr (WireEnum<T>) {
    AppendWireEnum(text, *google::protobuf::GetEnumDescriptor<T>(), value);
  } else if constexpr (std::is_floating_point_v<T>) {
    AppendFloat(text, value);
  } else if constexpr (std::is_unsigned_v<T>) {
    AppendUnsigned(text, value);
  } else {
    AppendSigned(text, static_cast<std::int64_t>(value));
  }
}

// The engine's vectors and rotations.
template <class T>
void AppendVector(std::string& text, const T& value) {
  constexpr int kVectorDecimals = 2;
  constexpr int kRotationDecimals = 5;
  if constexpr (requires { value.w; }) {
    AppendComponents(text, {value.x, value.y, value.z, value.w}, kRotationDecimals);
  } else if constexpr (requires { value.z; }) {
    AppendComponents(text, {value.x, value.y, value.z}, kVectorDecimals);
  } else {
    AppendComponents(text, {value.x, value.y}, kVectorDecimals);
  }
}

template <class T>
void AppendList(std::string& text, const T& list) {
  text += '[';
  std::string_view separator;
  for (const auto& element : list) {
    text += separator;
    AppendValue(text, element);
    separator = ", ";
  }
  text += ']';
}

}  // namespace Detail

template <class T>
void AppendValue(std::string& text, const T& value) {
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    Detail::AppendScalar(text, value);
  } else if constexpr (requires { AppendText(text, value); }) {
    AppendText(text, value);
  } else if constexpr (requires { T::kFixedText; }) {
    text += T::kFixedText;
  } else if constexpr (Record<T>) {
    Detail::AppendRecord(text, value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    text += value;
  } else if constexpr (std::is_convertible_v<const T*, const google::protobuf::Message*>) {
    Detail::AppendMessage(text, value);
  } else if constexpr (requires { *value, static_cast<bool>(value); }) {
    if (value) AppendValue(text, *value);
  } else if constexpr (requires { value.x + value.y; }) {
    Detail::AppendVector(text, value);
  } else if constexpr (requires { value.begin() != value.end(); }) {
    Detail::AppendList(text, value);
  } else {
    text += fmt::format("{}", value);
  }
}

}  // namespace Corvendale

template <class T>
requires Corvendale::Record<T> || Corvendale::NamedEnum<T> || Corvendale::WireEnum<T>
struct fmt::formatter<T, char> : fmt::formatter<fmt::string_view> {
  auto format(const T& value, fmt::format_context& context) const {
    return fmt::formatter<fmt::string_view>::format(Corvendale::ToString(value), context);
  }
};
