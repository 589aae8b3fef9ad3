#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Corvendale {

template <typename Signature>
class FunctionRef;

// A callable that something else owns, passed down to be called before the call that takes it returns. Unlike
// `std::function` it never copies the callable, and so never allocates, however much a lambda captures.
template <typename Result, typename... Arguments>
class FunctionRef<Result(Arguments...)> {
 public:
  FunctionRef() = default;
  FunctionRef(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): as std::function takes nullptr

  template <typename Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef> &&
           std::is_invocable_r_v<Result, Callable&, Arguments...>)
      FunctionRef(Callable&& callable)  // NOLINT(google-explicit-constructor): takes a lambda where one is passed
      : object(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call([](void* object, Arguments... arguments) -> Result {
          return std::invoke(*static_cast<std::remove_reference_t<Callable>*>(object),
                             std::forward<Arguments>(arguments)...);
        }) {}

  Result operator()(Arguments... arguments) const { return call(object, std::forward<Arguments>(arguments)...); }
  explicit operator bool() const { return call != nullptr; }

 private:
  void* object = nullptr;
  Result (*call)(void*, Arguments...) = nullptr;
};

}  // namespace Corvendale
