#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/tools/bounded_map.h"

namespace Corvendale {

// One value for each key, with a timestamp of the caller's choosing by which old entries are counted and evicted.
// With a capacity, a new key beyond it pushes out the key heard of longest ago: the one whose value was stored
// longest ago, whatever its timestamp. Belongs to one thread at a time. Callbacks are given copies.
template <class Key, class Value>
class Cache {
 public:
  struct Entry {
    Key key;
    Value value;
    std::uint64_t timestamp = 0;
  };

  // `pushedOut(entry)`, if given, hears of each entry pushed out to make room, once it is gone from the index. It must
  // not change the cache.
  explicit Cache(std::size_t capacity = std::numeric_limits<std::size_t>::max(),
                 std::function<void(const Entry&)> pushedOut = {})
      : entries(capacity, [this](Entry& entry) { Forget(entry); }), pushedOut(std::move(pushedOut)) {}
  // The map calls back into the cache.
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  std::size_t Count() const { return entries.Size(); }
  std::size_t IndexCount() const { return index.size(); }
  std::size_t Capacity() const { return entries.Capacity(); }
  bool Contains(const Key& key) const { return entries.Find(key) != nullptr; }

  std::optional<Value> TryGet(const Key& key) const {
    const Entry* const found = entries.Find(key);
    return found == nullptr ? std::nullopt : std::optional(found->value);
  }

  // Null for an absent key; valid until the cache changes.
  const Value* Find(const Key& key) const {
    const Entry* const found = entries.Find(key);
    return found == nullptr ? nullptr : &found->value;
  }

  // True if the key was already there. An older timestamp replaces a newer one like any other. A known key needs no
  // new nodes.
  bool UpdateOrAdd(std::uint64_t timestamp, const Key& key, const Value& value) {
    const auto heard = entries.Hear(
        key, [](const Entry&) { return false; }, key, value, timestamp);
    ++version;
    if (heard.added) {
      index.emplace(timestamp, key);
      return false;
    }
    Entry& entry = heard.value;
    entry.value = value;
    auto place = index.extract(Place(std::exchange(entry.timestamp, timestamp), key));
    place.value().first = timestamp;
    index.insert(std::move(place));
    return true;
  }

  // False, with nothing changed, for an unknown key.
  bool Update(std::uint64_t timestamp, const Key& key, const Value& value) {
    return Contains(key) && UpdateOrAdd(timestamp, key, value);
  }

  void Clear() {
    entries.Clear();
    index.clear();
    ++version;
  }

  // A walk in the order of keys or of timestamps. Stepping on after the cache changed throws std::logic_error.
  template <class Inner, auto project>
  class Enumerator {
   public:
    class Iterator {
     public:
      using value_type = std::remove_cvref_t<decltype(project(*std::declval<Inner>()))>;
      using difference_type = std::ptrdiff_t;

      Iterator() = default;
      Iterator(const Cache* cache, Inner inner) : cache(cache), walked(cache->version), inner(inner) {}
      decltype(auto) operator*() const {
        Check();
        return project(*inner);
      }
      Iterator& operator++() {
        Check();
        ++inner;
        return *this;
      }
      Iterator operator++(int) {
        Iterator before = *this;
        ++*this;
        return before;
      }
      bool operator==(const Iterator& other) const {
        Check();
        return inner == other.inner;
      }

     private:
      void Check() const {
        if (cache->version != walked) throw std::logic_error("The cache changed during a walk");
      }

      const Cache* cache = nullptr;
      std::uint64_t walked = 0;
      Inner inner;
    };

    Enumerator(const Cache* cache, Inner begin, Inner end) : first(cache, begin), last(cache, end) {}
    Iterator begin() const { return first; }
    Iterator end() const { return last; }

   private:
    Iterator first;
    Iterator last;
  };

  // The stored entries, in key order.
  auto CacheEnumerator() const {
    using Walk = Enumerator<typename Entries::Iterator, [](const auto& item) -> const Entry& { return item.second; }>;
    return Walk(this, entries.begin(), entries.end());
  }

  struct InstantKey {
    std::uint64_t timestamp = 0;
    Key key;
  };

  // The keys from the oldest timestamp to the newest, equal timestamps in key order.
  auto IndexEnumerator() const {
    using Walk = Enumerator<typename Index::const_iterator, [](const Place& place) {
      return InstantKey{place.first, place.second};
    }>;
    return Walk(this, index.begin(), index.end());
  }

  // In key order. A callback that changes the cache ends the walk with std::logic_error.
  void EachEntry(const std::function<void(const Entry&)>& callback) const {
    for (const Entry& entry : CacheEnumerator()) callback(Entry(entry));
  }

  void EachValue(const std::function<void(const Value&)>& callback) const {
    for (const Entry& entry : CacheEnumerator()) callback(Value(entry.value));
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
      std::optional<Entry> removed = entries.Take(place.second);
      ++version;
      if (callback) callback(*removed);
      if (++evicted == maxItems) break;
      bound = index.lower_bound(place);
    }
    return evicted;
  }

 private:
  using Place = std::pair<std::uint64_t, Key>;

  // Also searches by a bare timestamp, which sorts before every key of that timestamp.
  struct ByTimestampThenKey {
    using is_transparent = void;
    bool operator()(const Place& a, const Place& b) const { return a < b; }
    bool operator()(const Place& place, std::uint64_t timestamp) const { return place.first < timestamp; }
  };

  using Entries = BoundedMap<Key, Entry, std::map>;
  using Index = std::set<Place, ByTimestampThenKey>;

  void Forget(const Entry& entry) {
    index.erase(Place(entry.timestamp, entry.key));
    ++version;
    if (pushedOut) pushedOut(entry);
  }

  Entries entries;  // also keeps the order in which the keys were heard of
  Index index;
  std::function<void(const Entry&)> pushedOut;
  std::uint64_t version = 0;  // counts changes
};

}  // namespace Corvendale
