#include "core/records/enum.h"

#include <algorithm>

#include "core/tools/strings.h"

namespace Corvendale::Detail {

std::string_view TakeListItem(std::string_view& list) {
  const std::string_view item = list.substr(0, list.find(','));
  list.remove_prefix(std::min(item.size() + 1, list.size()));
  return Trim(item);
}

EnumTable::EnumTable(std::string_view declaration) {
  constexpr int kAnyBase = 0;
  while (!declaration.empty()) {
    const std::string_view item = TakeListItem(declaration);
    const std::size_t equals = item.find('=');
    Member member{.name = Trim(item.substr(0, equals))};
    if (equals != std::string_view::npos) {
      member.value = std::stoi(std::string(item.substr(equals + 1)), nullptr, kAnyBase);
    } else if (!members.empty()) {
      member.value = members.back().value + 1;
    }
    members.push_back(member);
  }
}

std::string_view EnumTable::NameOf(int value) const {
  const auto found = std::ranges::find(members, value, &Member::value);
  return found == members.end() ? std::string_view() : found->name;
}

std::optional<int> EnumTable::ValueOf(std::string_view name) const {
  const auto found = std::ranges::find_if(members, [&](const Member& m) { return EqualsIgnoreCase(m.name, name); });
  return found == members.end() ? std::nullopt : std::optional(found->value);
}

}  // namespace Corvendale::Detail
