#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace Corvendale {

// One value for each key, with a timestamp of the caller's choosing by which old entries are counted and evicted.
// Belongs to one thread at a time. Callbacks are given copies.
template <class Key, class Value>
class Cache {
 public:
  struct Entry {
    Key key;
    Value value;
    std::uint64_t timestamp = 0;
  };

  std::size_t Count() const { return entries.size(); }
  std::size_t IndexCount() const { return index.size(); }
  bool Contains(const Key& key) const { return entries.contains(key); }

  std::optional<Value> TryGet(const Key& key) const {
    const auto found = entries.find(key);
    return found == entries.end() ? std::nullopt : std::optional(found->second.value);
  }

  // True if the key was already there. An older timestamp replaces a newer one like any other.
  bool UpdateOrAdd(std::uint64_t timestamp, const Key& key, const Value& value) {
    if (Update(timestamp, key, value)) return true;
    entries.emplace(key, Entry{key, value, timestamp});
    index.emplace(timestamp, key);
    ++version;
    return false;
  }

  // False, with nothing changed, for an unknown key. Needs no new nodes.
  bool Update(std::uint64_t timestamp, const Key& key, const Value& value) {
    const auto found = entries.find(key);
    if (found == entries.end()) return false;
    found->second.value = value;
    auto place = index.extract(Place(std::exchange(found->second.timestamp, timestamp), key));
    place.value().first = timestamp;
    index.insert(std::move(place));
    ++version;
    return true;
  }

  void Clear() {
    entries.clear();
    index.clear();
    ++version;
  }

  // In key order. A callback that changes the cache ends the walk with std::logic_error.
  void EachEntry(const std::function<void(const Entry&)>& callback) const {
    const std::uint64_t walked = version;
    for (const auto& [key, entry] : entries) {
      callback(Entry(entry));
      if (version != walked) throw std::logic_error("The cache changed during a walk");
    }
  }

  void EachValue(const std::function<void(const Value&)>& callback) const {
    EachEntry([&](const Entry& entry) { callback(entry.value); });
  }

  std::size_t CountOlderThan(std::uint64_t timestamp) const {
    return static_cast<std::size_t>(std::distance(index.begin(), index.lower_bound(timestamp)));
  }

  // Removes the entries strictly older than `timestamp`, the newest of them first, and at most `maxItems` if that is
  // positive. The callback hears of each once it is gone, and may change the cache.
  int EvictOlderThan(std::uint64_t timestamp, const std::function<void(const Entry&)>& callback = {},
                     int maxItems = 0) {
    int evicted = 0;
    for (auto bound = index.lower_bound(timestamp); bound != index.begin();) {
      const Place place = index.extract(std::prev(bound)).value();
      const auto removed = entries.extract(place.second);
      ++version;
      if (callback) callback(removed.mapped());
      if (++evicted == maxItems) break;
      bound = index.lower_bound(place);
    }
    return evicted;
  }

 private:
  using Place = std::pair<std::uint64_t, Key>;

  // Also searches by a bare timestamp.
  struct ByTimestampThenKey {
    using is_transparent = void;
    bool operator()(const Place& a, const Place& b) const { return a < b; }
    bool operator()(const Place& place, std::uint64_t timestamp) const { return place.first < timestamp; }
  };

  std::map<Key, Entry> entries;
  std::set<Place, ByTimestampThenKey> index;
  std::uint64_t version = 0;  // counts changes
};

}  // namespace Corvendale
