#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace Corvendale {

// A map that holds at most so many keys: a new key beyond that pushes out the key heard of longest ago. `Map` is
// std::unordered_map or std::map; iteration follows its order. Belongs to one thread at a time.
template <class Key, class Value, template <class...> class Map = std::unordered_map>
class BoundedMap {
  struct Entry;

 public:
  struct Heard {
    Value& value;
    bool added = false;      // the key is new
    bool pushedOut = false;  // and another went to make room
  };

  // `forget(value)`, if given, is called with each value just before it is pushed out.
  explicit BoundedMap(std::size_t capacity, std::function<void(Value&)> forget = {})
      : capacity(capacity), forget(std::move(forget)) {}

  // The key's value, made from `arguments` if the key is new, and the key becomes the one heard of last. To make
  // room, the key heard of longest ago for which `keep(value)` is false goes; when `keep` holds on to all of them,
  // the map grows beyond its capacity.
  template <class Keep, class... Arguments>
  Heard Hear(const Key& key, Keep&& keep, Arguments&&... arguments) {
    if (const auto found = entries.find(key); found != entries.end()) {
      order.splice(order.end(), order, found->second.heard);
      return {found->second.value};
    }
    const bool pushedOut = entries.size() >= capacity && PushOut(keep);
    const auto heard = order.insert(order.end(), key);
    const auto added = entries.try_emplace(key, heard, std::forward<Arguments>(arguments)...).first;
    return {added->second.value, true, pushedOut};
  }

  template <class... Arguments>
  Heard Hear(const Key& key, Arguments&&... arguments) {
    return Hear(
        key, [](const Value&) { return false; }, std::forward<Arguments>(arguments)...);
  }

  // Null for a key that is not there. Finding is not hearing.
  Value* Find(const Key& key) {
    const auto found = entries.find(key);
    return found != entries.end() ? &found->second.value : nullptr;
  }
  const Value* Find(const Key& key) const { return const_cast<BoundedMap&>(*this).Find(key); }

  std::size_t Size() const { return entries.size(); }
  std::size_t Capacity() const { return capacity; }

  // Removes the key, if it is there, without calling `forget`.
  std::optional<Value> Take(const Key& key) {
    const auto found = entries.find(key);
    if (found == entries.end()) return std::nullopt;
    std::optional<Value> taken(std::move(found->second.value));
    order.erase(found->second.heard);
    entries.erase(found);
    return taken;
  }

  void Clear() {
    entries.clear();
    order.clear();
  }

  // Walks the keys in the map's order; what an iterator points at is a pair of the key and its value.
  class Iterator {
   public:
    using Inner = typename Map<Key, Entry>::const_iterator;
    using value_type = std::pair<const Key&, const Value&>;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    explicit Iterator(Inner inner) : inner(inner) {}
    value_type operator*() const { return {inner->first, inner->second.value}; }
    Iterator& operator++() {
      ++inner;
      return *this;
    }
    Iterator operator++(int) { return Iterator(inner++); }
    bool operator==(const Iterator&) const = default;

   private:
    Inner inner;
  };
  Iterator begin() const { return Iterator(entries.begin()); }
  Iterator end() const { return Iterator(entries.end()); }

  // Calls `visit(key, value)` for each key, in the map's order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const auto& [key, entry] : entries) visit(key, entry.value);
  }

 private:
  struct Entry {
    template <class... Arguments>
    explicit Entry(typename std::list<Key>::iterator heard, Arguments&&... arguments)
        : heard(heard), value(std::forward<Arguments>(arguments)...) {}

    typename std::list<Key>::iterator heard;
    Value value;
  };

  // A key that is kept counts as heard of now, so that the next search starts past it.
  template <class Keep>
  bool PushOut(Keep& keep) {
    for (std::size_t left = order.size(); left > 0; --left) {
      const auto oldest = entries.find(order.front());
      if (!keep(std::as_const(oldest->second.value))) {
        if (forget) forget(oldest->second.value);
        order.pop_front();
        entries.erase(oldest);
        return true;
      }
      order.splice(order.end(), order, order.begin());
    }
    return false;
  }

  std::size_t capacity;
  std::function<void(Value&)> forget;
  std::list<Key> order;  // from the key heard of longest ago
  Map<Key, Entry> entries;
};

}  // namespace Corvendale
