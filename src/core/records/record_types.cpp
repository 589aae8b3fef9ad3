/*
 * Keeps one mutex-guarded table of record types and hands out copies, so callers iterate without
 * holding the lock.
 */
#include "core/records/record_types.h"

#include <algorithm>

namespace Corvendale {

std::vector<TypeEntry> TypeTable::Types() const {
  const std::scoped_lock lock(mutex);
  return types;
}

void TypeTable::Add(const TypeEntry& entry) {
  const std::scoped_lock lock(mutex);
  if (std::ranges::find(types, entry) == types.end()) types.push_back(entry);
}

TypeTable& RecordTypes() {
  // Built on first use, because types join during static initialisation, whose order across source
  // files is not fixed.
  static TypeTable table;
  return table;
}

std::vector<TypeEntry> GetLoadableTypes(const TypeTable& table) { return table.Types(); }

}  // namespace Corvendale
