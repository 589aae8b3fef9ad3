#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>

namespace Corvendale {

// The calling thread's generator, seeded anew in every run. Not for secrets.
inline std::mt19937& RandomEngine() {
  thread_local std::mt19937 engine{std::random_device()()};
  return engine;
}

template <class List>
void Shuffle(List& list) {
  std::shuffle(list.begin(), list.end(), RandomEngine());
}

// The element ends up at `toIndex`. An index outside the list leaves it unchanged.
template <class List>
void MoveElement(List& list, std::ptrdiff_t fromIndex, std::ptrdiff_t toIndex) {
  if (std::min(fromIndex, toIndex) < 0 || std::max(fromIndex, toIndex) >= std::ssize(list)) return;
  const auto from = std::next(list.begin(), fromIndex);
  const auto to = std::next(list.begin(), toIndex);
  if (fromIndex < toIndex) {
    std::rotate(from, std::next(from), std::next(to));
  } else {
    std::rotate(to, from, std::next(from));
  }
}

}  // namespace Corvendale
