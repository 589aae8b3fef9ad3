#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace Corvendale {

// A subscriber or a filter whose record type only its maker knows, so that channels and holders need not be templates.
using RecordCallback = std::function<void(const void* record)>;
using RecordFilter = std::function<bool(const void* record)>;

// `callback` takes a `const T&`, or nothing if it only cares that a record came.
template <class T, class Callback>
RecordCallback MakeRecordCallback(Callback callback) {
  return [callback = std::move(callback)]([[maybe_unused]] const void* record) mutable {
    if constexpr (std::is_invocable_v<Callback&>) {
      callback();
    } else {
      callback(*static_cast<const T*>(record));
    }
  };
}

template <class T, class Filter>
RecordFilter MakeRecordFilter(Filter filter) {
  return [filter = std::move(filter)](const void* record) -> bool { return filter(*static_cast<const T*>(record)); };
}

}  // namespace Corvendale
