#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <utility>

#include "core/wire/messages.h"

namespace Corvendale {

// A message that records share and nobody changes. A record that carries one compares it by its contents, as
// MessagesEqual does, where a plain pointer would compare only the addresses. Comparing needs the message's header.
template <class M>
class SharedMessage {
 public:
  SharedMessage() = default;
  SharedMessage(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): none, as for a pointer
  template <class From>
  requires std::convertible_to<From*, const M*> SharedMessage(std::shared_ptr<From> message)
      : message(std::move(message)) {}  // NOLINT(google-explicit-constructor)

  const M& operator*() const { return *message; }
  const M* operator->() const { return message.get(); }
  const M* get() const { return message.get(); }
  explicit operator bool() const { return message != nullptr; }

  friend bool operator==(const SharedMessage& a, const SharedMessage& b) {
    return a.message == b.message || (a.message && b.message && MessagesEqual(*a.message, *b.message));
  }

 private:
  std::shared_ptr<const M> message;
};

}  // namespace Corvendale
