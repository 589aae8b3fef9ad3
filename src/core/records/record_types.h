#pragma once

#include <mutex>
#include <string_view>
#include <typeinfo>
#include <vector>

// C++ keeps no list of the types in a program, so each record type joins a table where it is declared
// (ORVANE_RECORD does it), and the types are looked up there.

namespace Corvendale {

struct TypeEntry {
  std::string_view name;  // the short name, as in the record's text form
  const std::type_info* type = nullptr;
  // Throws a null pointer of the type, which a handler for a pointer to any of its public bases catches.
  void (*throwPointer)() = nullptr;

  bool operator==(const TypeEntry& other) const { return *type == *other.type; }
};

// The types that have joined, in the order in which they did. Any thread.
class TypeTable {
 public:
  template <class T>
  bool Join(std::string_view name) {
    Add({name, &typeid(T), [] { throw static_cast<T*>(nullptr); }});
    return true;
  }

  std::vector<TypeEntry> Types() const;

 private:
  void Add(const TypeEntry& entry);

  mutable std::mutex mutex;
  std::vector<TypeEntry> types;  // guarded by mutex
};

// Every record type of the program whose header some linked source file includes.
TypeTable& RecordTypes();

// The types of the table, each once.
std::vector<TypeEntry> GetLoadableTypes(const TypeTable& table);

// The types of the table that are `Interface` or derive from it publicly, in the table's order.
template <class Interface>
std::vector<TypeEntry> GetTypesWithInterface(const TypeTable& table) {
  std::vector<TypeEntry> found;
  for (const TypeEntry& entry : GetLoadableTypes(table)) {
    try {
      entry.throwPointer();
    } catch (const volatile Interface*) {
      found.push_back(entry);
    } catch (...) {  // NOLINT(bugprone-empty-catch): a pointer to an unrelated type
    }
  }
  return found;
}

}  // namespace Corvendale
