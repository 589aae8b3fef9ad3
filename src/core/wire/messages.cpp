#include "core/wire/messages.h"

#include <bit>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/wire_format_lite.h>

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

using Field = pb::FieldDescriptor;

// Calls `use` with one value of the field, of the element at `index` if it is repeated: a number, a truth value, an
// enumeration's number, a text, or a sub-message, null when it is left out.
template <class Use>
decltype(auto) UseValue(const pb::Message& message, const Field& field, int index, Use&& use) {
  const pb::Reflection& reflection = *message.GetReflection();
  const bool repeated = field.is_repeated();
  switch (field.cpp_type()) {
    case Field::CPPTYPE_INT32:
      return use(repeated ? reflection.GetRepeatedInt32(message, &field, index) : reflection.GetInt32(message, &field));
    case Field::CPPTYPE_INT64:
      return use(repeated ? reflection.GetRepeatedInt64(message, &field, index) : reflection.GetInt64(message, &field));
    case Field::CPPTYPE_UINT32:
      return use(repeated ? reflection.GetRepeatedUInt32(message, &field, index)
                          : reflection.GetUInt32(message, &field));
    case Field::CPPTYPE_UINT64:
      return use(repeated ? reflection.GetRepeatedUInt64(message, &field, index)
                          : reflection.GetUInt64(message, &field));
    case Field::CPPTYPE_DOUBLE:
      return use(repeated ? reflection.GetRepeatedDouble(message, &field, index)
                          : reflection.GetDouble(message, &field));
    case Field::CPPTYPE_FLOAT:
      return use(repeated ? reflection.GetRepeatedFloat(message, &field, index) : reflection.GetFloat(message, &field));
    case Field::CPPTYPE_BOOL:
      return use(repeated ? reflection.GetRepeatedBool(message, &field, index) : reflection.GetBool(message, &field));
    case Field::CPPTYPE_ENUM:
      return use(repeated ? reflection.GetRepeatedEnumValue(message, &field, index)
                          : reflection.GetEnumValue(message, &field));
    case Field::CPPTYPE_STRING:
      return use(repeated ? reflection.GetRepeatedString(message, &field, index)
                          : reflection.GetString(message, &field));
    case Field::CPPTYPE_MESSAGE:
      break;
  }
  if (repeated) return use(&reflection.GetRepeatedMessage(message, &field, index));
  return use(reflection.HasField(message, &field) ? &reflection.GetMessage(message, &field) : nullptr);
}

// A float is widened first, so that it compares and hashes as the same number would in a double.
std::uint64_t BitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

bool ValuesEqual(const pb::Message& a, const pb::Message& b, const Field& field, int index) {
  return UseValue(a, field, index, [&](const auto& left) {
    return UseValue(b, field, index, [&](const auto& right) {
      using Left = std::decay_t<decltype(left)>;
      if constexpr (!std::is_same_v<Left, std::decay_t<decltype(right)>>) {
        return false;
      } else if constexpr (std::is_floating_point_v<Left>) {
        return BitsOf(left) == BitsOf(right);
      } else if constexpr (std::is_pointer_v<Left>) {
        return left == nullptr ? right == nullptr : right != nullptr && MessagesEqual(*left, *right);
      } else {
        return left == right;
      }
    });
  });
}

bool FieldsEqual(const pb::Message& a, const pb::Message& b, const Field& field) {
  if (!field.is_repeated()) return ValuesEqual(a, b, field, 0);
  const int size = a.GetReflection()->FieldSize(a, &field);
  if (size != b.GetReflection()->FieldSize(b, &field)) return false;
  for (int index = 0; index < size; ++index) {
    if (!ValuesEqual(a, b, field, index)) return false;
  }
  return true;
}

std::string UnknownBytesOf(const pb::Message& message) {
  std::string bytes;
  message.GetReflection()->GetUnknownFields(message).SerializeToString(&bytes);
  return bytes;
}

// Zero stays zero, so that a field set to its default adds nothing, as a field left out does.
std::size_t Mixed(std::uint64_t value) {
  if (value == 0) return 0;
  value = (value ^ (value >> 30U)) * 0xBF58476D1CE4E5B9U;
  value = (value ^ (value >> 27U)) * 0x94D049BB133111EBU;
  return static_cast<std::size_t>(value ^ (value >> 31U));
}

std::size_t ValueHash(const pb::Message& message, const Field& field, int index) {
  return UseValue(message, field, index, [](const auto& value) -> std::size_t {
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_floating_point_v<Value>) {
      return Mixed(BitsOf(value));
    } else if constexpr (std::is_pointer_v<Value>) {
      return value == nullptr ? 0 : MessageHash(*value);
    } else if constexpr (std::is_same_v<Value, std::string>) {
      return value.empty() ? 0 : std::hash<std::string>()(value);
    } else {
      return Mixed(static_cast<std::uint64_t>(value));
    }
  });
}

// Walks the wire format to the first fault in it. Offsets count from the start of the whole buffer.
class MalformedFinder {
 public:
  explicit MalformedFinder(std::string_view bytes) : bytes(bytes) {}

  // The fault in the message at [begin, end), or in the group of number `group` that starts at `begin`.
  std::optional<std::string> Find(std::size_t begin, std::size_t end, const pb::Descriptor* schema,
                                  const std::string& path, int depth, std::optional<std::uint32_t> group = {}) {
    if (depth > kDeepest) return fmt::format("{} nests more than {} messages deep", Named(path), kDeepest);
    std::size_t at = begin;
    while (at < end) {
      const std::size_t start = at;
      const auto key = ReadVarint(at, end);
      if (!key) return fmt::format("{}the key at byte {} runs past the end", Within(path), start);
      const auto wireType = static_cast<int>(*key & 7U);
      const std::uint64_t number = *key >> 3U;
      const pb::FieldDescriptor* field = schema && number <= std::numeric_limits<int>::max()
                                             ? schema->FindFieldByNumber(static_cast<int>(number))
                                             : nullptr;
      const std::string name = Join(path, field ? field->name() : fmt::format("field {}", number));
      if (number == 0 || number > kLargestNumber) return fmt::format("{} at byte {} is out of range", name, start);
      switch (wireType) {
        case 0:
          if (!ReadVarint(at, end)) return fmt::format("{} at byte {} runs past the end", name, start);
          break;
        case 1:
        case 5:
          at += wireType == 1 ? 8 : 4;
          if (at > end) return fmt::format("{} at byte {} runs past the end", name, start);
          break;
        case 2: {
          const auto length = ReadVarint(at, end);
          if (!length || *length > end - at) {
            return fmt::format("{} at byte {} is longer than the rest of the data", name, start);
          }
          const std::size_t contentEnd = at + static_cast<std::size_t>(*length);
          if (field && field->type() == pb::FieldDescriptor::TYPE_MESSAGE) {
            if (auto fault = Find(at, contentEnd, field->message_type(), name, depth + 1)) return fault;
          } else if (field && field->is_packable() && !IsPacked(*field, at, contentEnd)) {
            return fmt::format("{} at byte {} holds a broken list of numbers", name, start);
          }
          at = contentEnd;
          break;
        }
        case 3: {
          const pb::Descriptor* inner =
              field && field->type() == pb::FieldDescriptor::TYPE_GROUP ? field->message_type() : nullptr;
          auto fault = Find(at, end, inner, name, depth + 1, static_cast<std::uint32_t>(number));
          if (fault) return fault;
          at = groupEnd;
          break;
        }
        case 4:
          if (group == number) {
            groupEnd = at;
            return std::nullopt;
          }
          return fmt::format("{} at byte {} ends a group that has not begun", name, start);
        default:
          return fmt::format("{} at byte {} has the wire type {}, which does not exist", name, start, wireType);
      }
    }
    if (group) return fmt::format("{} has no end", Named(path));
    return std::nullopt;
  }

 private:
  static constexpr int kDeepest = 100;
  static constexpr std::uint64_t kLargestNumber = (1U << 29U) - 1;

  static std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
  }
  static std::string Named(const std::string& path) { return path.empty() ? "the message" : path; }
  static std::string Within(const std::string& path) { return path.empty() ? "" : "in " + path + ", "; }

  // Whether [at, end) is a packed list of the field's numbers.
  bool IsPacked(const pb::FieldDescriptor& field, std::size_t at, std::size_t end) const {
    switch (pb::internal::WireFormatLite::WireTypeForFieldType(
        static_cast<pb::internal::WireFormatLite::FieldType>(field.type()))) {
      case pb::internal::WireFormatLite::WIRETYPE_FIXED64:
        return (end - at) % 8 == 0;
      case pb::internal::WireFormatLite::WIRETYPE_FIXED32:
        return (end - at) % 4 == 0;
      default:
        while (at < end) {
          if (!ReadVarint(at, end)) return false;
        }
        return true;
    }
  }

  std::optional<std::uint64_t> ReadVarint(std::size_t& at, std::size_t end) const {
    std::uint64_t value = 0;
    for (unsigned shift = 0; shift < 64 && at < end; shift += 7) {
      const auto byte = static_cast<std::uint8_t>(bytes[at++]);
      value |= std::uint64_t{byte & 0x7FU} << shift;
      if ((byte & 0x80U) == 0) return value;
    }
    return std::nullopt;
  }

  std::string_view bytes;
  std::size_t groupEnd = 0;  // just past the end of the group that Find last closed
};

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

std::string DescribeMalformed(std::string_view bytes, const pb::Descriptor& schema) {
  const std::string fault = MalformedFinder(bytes)
                                .Find(0, bytes.size(), &schema, "", 0)
                                .value_or("its fields are well formed, but not as the schema declares them");
  return fmt::format("Malformed {} of {} bytes: {}", schema.name(), bytes.size(), fault);
}

std::string MessageToText(const pb::Message& message) {
  std::string text;
  // JSON has no form for some values, such as a time beyond the year 9999.
  return pb::util::MessageToJsonString(message, &text).ok() ? text : message.ShortDebugString();
}

bool MessagesEqual(const pb::Message& a, const pb::Message& b) {
  if (&a == &b) return true;
  const pb::Descriptor& schema = *a.GetDescriptor();
  if (b.GetDescriptor() != &schema) return false;
  for (int index = 0; index < schema.oneof_decl_count(); ++index) {
    const pb::OneofDescriptor& group = *schema.oneof_decl(index);
    if (group.is_synthetic()) continue;
    const Field* set = a.GetReflection()->GetOneofFieldDescriptor(a, &group);
    if (set != b.GetReflection()->GetOneofFieldDescriptor(b, &group)) return false;
    if (set && !FieldsEqual(a, b, *set)) return false;
  }
  for (int index = 0; index < schema.field_count(); ++index) {
    const Field& field = *schema.field(index);
    if (field.real_containing_oneof() == nullptr && !FieldsEqual(a, b, field)) return false;
  }
  return UnknownBytesOf(a) == UnknownBytesOf(b);
}

std::size_t MessageHash(const pb::Message& message) {
  // An empty sub-message counts, unlike one left out.
  std::size_t hash = 1;
  const pb::Descriptor& schema = *message.GetDescriptor();
  const pb::Reflection& reflection = *message.GetReflection();
  for (int index = 0; index < schema.real_oneof_decl_count(); ++index) {
    if (const Field* set = reflection.GetOneofFieldDescriptor(message, schema.oneof_decl(index))) {
      hash ^= static_cast<std::size_t>(set->number());
    }
  }
  std::vector<const Field*> present;
  reflection.ListFields(message, &present);
  for (const Field* field : present) {
    std::size_t value = 0;
    if (field->is_repeated()) {
      for (int index = 0; index < reflection.FieldSize(message, field); ++index) {
        value = value * 31 + ValueHash(message, *field, index) + 1;
      }
    } else {
      value = ValueHash(message, *field, 0);
    }
    // Mixed with the field's number, so that two fields of one value do not cancel out.
    if (value != 0) hash ^= Mixed(value + (static_cast<std::uint64_t>(field->number()) << 32U));
  }
  if (const std::string unknown = UnknownBytesOf(message); !unknown.empty()) hash ^= std::hash<std::string>()(unknown);
  return hash;
}

}  // namespace Corvendale
