#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace Corvendale {

// One reusable text buffer for each thread, so that texts built often, such as log lines and the text forms of
// records, need not grow a new buffer every time. A buffer is only ever used on the thread that took it.
class StringBuilderLoaner {
 public:
  // A returned buffer keeps at most this much room, however long the text it last held.
  static constexpr std::size_t kMostKeptCapacity = 1024;

  // The thread's kept buffer, empty; a new one when the thread keeps none, or its one is on loan.
  static void Loan(std::string& builder);
  // Empties the buffer, cuts its room down to kMostKeptCapacity, and keeps it for this thread in place of any other.
  static void Return(std::string& builder);

  // Lends `block(std::string&)` a buffer to write into and gives back what it wrote. The buffer comes back to the
  // thread whether or not `block` throws.
  template <class Block>
  static std::string WithBuilder(Block&& block) {
    std::string builder;
    Loan(builder);
    const ReturnOnExit returning(builder);
    std::forward<Block>(block)(builder);
    return std::string(builder);  // a copy: the buffer itself stays for the next text
  }

 private:
  struct ReturnOnExit {
    explicit ReturnOnExit(std::string& builder) : builder(builder) {}
    ReturnOnExit(const ReturnOnExit&) = delete;
    ReturnOnExit& operator=(const ReturnOnExit&) = delete;
    ~ReturnOnExit() { Return(builder); }
    std::string& builder;
  };
};

}  // namespace Corvendale
