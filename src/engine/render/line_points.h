#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "engine/math/vector.h"

namespace Corvendale::Engine {

// The points of a line. They read like a vector but change only through the calls below, and every call that changes
// them gives a new version, so that a line drawn again knows at once whether its points are the same. Reading, and
// setting the points that are already there, keep the version. A version is unique in the program, but for a copy,
// which holds the same points; elements are never handed out for writing, so that no change can go unseen.
class LinePoints {
 public:
  using value_type = Vec3;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const Vec3&;
  using const_reference = const Vec3&;
  using const_iterator = std::vector<Vec3>::const_iterator;
  using iterator = const_iterator;

  LinePoints() = default;
  LinePoints(std::initializer_list<Vec3> points) : points(points) {}
  LinePoints(const LinePoints&) = default;
  LinePoints(LinePoints&& other) noexcept
      : points(std::move(other.points)), version(other.version), lineage(other.lineage) {
    other.points.clear();
    other.Changed();
  }
  ~LinePoints() = default;

  LinePoints& operator=(const LinePoints& other) {
    assign(other.points.begin(), other.points.end());
    return *this;
  }
  LinePoints& operator=(LinePoints&& other) noexcept {
    if (this == &other || std::ranges::equal(points, other.points, Same)) return *this;
    points = std::move(other.points);
    Changed();
    other.points.clear();
    other.Changed();
    return *this;
  }
  LinePoints& operator=(std::initializer_list<Vec3> more) {
    assign(more.begin(), more.end());
    return *this;
  }
  LinePoints& operator=(std::span<const Vec3> more) {
    assign(more.begin(), more.end());
    return *this;
  }

  std::uint64_t Version() const { return version; }

  // What became of the points since the version `since`: some dropped from the start and some added at the end, in any
  // order. A line that only grows at its end and loses its oldest points, as a trail does, can then be drawn again from
  // most of what was made of it before. Any other change starts the count again.
  struct Lineage {
    std::uint64_t since = 0;
    std::uint64_t dropped = 0;
    std::uint64_t added = 0;

    bool operator==(const Lineage&) const = default;
  };
  const Lineage& History() const { return lineage; }

  // Reading.

  std::size_t size() const { return points.size(); }
  bool empty() const { return points.empty(); }
  const Vec3* data() const { return points.data(); }
  const_iterator begin() const { return points.begin(); }
  const_iterator end() const { return points.end(); }
  const_iterator cbegin() const { return points.begin(); }
  const_iterator cend() const { return points.end(); }
  const Vec3& operator[](std::size_t index) const { return points[index]; }
  const Vec3& at(std::size_t index) const { return points.at(index); }
  const Vec3& front() const { return points.front(); }
  const Vec3& back() const { return points.back(); }

  // Changing.

  template <std::forward_iterator Iterator>
  void assign(Iterator first, Iterator last) {
    if (static_cast<std::size_t>(std::distance(first, last)) == points.size() &&
        std::equal(first, last, points.begin(), Same)) {
      return;
    }
    points.assign(first, last);
    Changed();
  }
  void assign(std::initializer_list<Vec3> more) { assign(more.begin(), more.end()); }
  void Set(std::size_t index, const Vec3& point) {
    if (Same(points.at(index), point)) return;
    points[index] = point;
    Changed();
  }
  void push_back(const Vec3& point) {
    points.push_back(point);
    Grew(1);
  }
  template <typename... Arguments>
  const Vec3& emplace_back(Arguments&&... arguments) {
    points.emplace_back(std::forward<Arguments>(arguments)...);
    Grew(1);
    return points.back();
  }
  const_iterator insert(const_iterator at, const Vec3& point) {
    const auto inserted = points.insert(at, point);
    Changed();
    return inserted;
  }
  void pop_back() {
    points.pop_back();
    Changed();
  }
  const_iterator erase(const_iterator at) { return erase(at, at + 1); }
  const_iterator erase(const_iterator first, const_iterator last) {
    if (first == last) return last;
    const bool fromStart = first == points.begin();
    const auto count = static_cast<std::uint64_t>(last - first);
    const auto next = points.erase(first, last);
    if (fromStart) {
      Shrank(count);
    } else {
      Changed();
    }
    return next;
  }
  void resize(std::size_t count, const Vec3& point = {}) {
    if (count == points.size()) return;
    points.resize(count, point);
    Changed();
  }
  void clear() {
    if (points.empty()) return;
    points.clear();
    Changed();
  }
  void reserve(std::size_t count) { points.reserve(count); }

 private:
  // By their bits, so that a NaN that stays is no change.
  static bool Same(const Vec3& one, const Vec3& other) {
    const auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    return bits(one.x) == bits(other.x) && bits(one.y) == bits(other.y) && bits(one.z) == bits(other.z);
  }
  static std::uint64_t NextVersion();
  void Changed() {
    version = NextVersion();
    lineage = {version, 0, 0};
  }
  void Grew(std::uint64_t count) {
    version = NextVersion();
    lineage.added += count;
  }
  void Shrank(std::uint64_t count) {
    version = NextVersion();
    lineage.dropped += count;
  }

  std::vector<Vec3> points;
  std::uint64_t version = NextVersion();
  Lineage lineage{version, 0, 0};
};

}  // namespace Corvendale::Engine
