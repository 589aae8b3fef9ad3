/*
 * Finds shared values by string and discards the least recently used once their bytes exceed the
 * capacity. The list owns the keys and keeps the order; the index holds views of those keys.
 * Nothing locks, so threads must not share it unguarded.
 */
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Corvendale::MapKit {

// Keeps the most recently used values up to a number of bytes.
template <class T>
class LruCache {
 public:
  using Value = std::shared_ptr<const T>;

  explicit LruCache(std::size_t capacityBytes) : capacityBytes(capacityBytes) {}

  // Null if it is not there.
  Value Find(std::string_view key) {
    const auto found = index.find(key);
    if (found == index.end()) return nullptr;
    // Relinks the entry without moving it, so its iterator and the view of its key stay valid.
    entries.splice(entries.begin(), entries, found->second);
    return found->second->value;
  }

  void Add(const std::string& key, Value value, std::size_t bytes) {
    // A known key keeps its old value but becomes the latest.
    if (Find(key)) return;
    entries.push_front({key, std::move(value), bytes + key.size() + sizeof(Entry)});
    index.emplace(entries.front().key, entries.begin());
    usedBytes += entries.front().bytes;
    // An entry larger than the capacity pushes out all others and then itself.
    while (usedBytes > capacityBytes) {
      usedBytes -= entries.back().bytes;
      // Must precede pop_back, which destroys the key that the index views.
      index.erase(entries.back().key);
      entries.pop_back();
    }
  }

 private:
  struct Entry {
    std::string key;
    Value value;
    std::size_t bytes;
  };

  std::list<Entry> entries;  // the latest first
  std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index;
  std::size_t capacityBytes;
  std::size_t usedBytes = 0;
};

}  // namespace Corvendale::MapKit
