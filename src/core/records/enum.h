#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Declares an `enum class` whose members print by name. Explicit values are integer literals.
//
//   ORVANE_ENUM(QuitReason, UserInitiated, EulaRejected = 5);
#define ORVANE_ENUM(Type, ...)                                                               \
  enum class Type { __VA_ARGS__ };                                                           \
  [[maybe_unused]] constexpr std::string_view EnumDeclaration(Type) { return #__VA_ARGS__; } \
  static_assert(true)

// The same inside a class.
#define ORVANE_NESTED_ENUM(Type, ...)                                                               \
  enum class Type { __VA_ARGS__ };                                                                  \
  [[maybe_unused]] friend constexpr std::string_view EnumDeclaration(Type) { return #__VA_ARGS__; } \
  static_assert(true)

namespace Corvendale {

template <class T>
concept NamedEnum = requires(T value) {
  EnumDeclaration(value);
};

namespace Detail {

// Takes the next item off a comma-separated list, without the blanks around it.
std::string_view TakeListItem(std::string_view& list);

// The members of one enumeration, read from the text of its declaration.
class EnumTable {
 public:
  struct Member {
    std::string_view name;
    int value = 0;
  };

  explicit EnumTable(std::string_view declaration);

  std::string_view NameOf(int value) const;
  std::optional<int> ValueOf(std::string_view name) const;
  const std::vector<Member>& Members() const { return members; }

 private:
  std::vector<Member> members;
};

template <NamedEnum E>
const EnumTable& TableOf() {
  static const EnumTable table(EnumDeclaration(E{}));
  return table;
}

}  // namespace Detail

// Empty for a value that names no member.
template <NamedEnum E>
std::string_view EnumName(E value) {
  return Detail::TableOf<E>().NameOf(static_cast<int>(value));
}

// The member of this name, in any letter case.
template <NamedEnum E>
std::optional<E> ParseEnum(std::string_view name) {
  const std::optional<int> value = Detail::TableOf<E>().ValueOf(name);
  return value ? std::optional(static_cast<E>(*value)) : std::nullopt;
}

// The member with this number, such as one from the wire; else the member numbered 0.
template <NamedEnum E>
E EnumOrDefault(int number) {
  return EnumName(static_cast<E>(number)).empty() ? E{} : static_cast<E>(number);
}

// All members, in the order of their declaration.
template <NamedEnum E>
std::vector<E> EnumValues() {
  std::vector<E> values;
  for (const auto& member : Detail::TableOf<E>().Members()) values.push_back(static_cast<E>(member.value));
  return values;
}

}  // namespace Corvendale
