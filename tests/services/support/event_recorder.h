#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "services/event_bus.h"

namespace Corvendale::Testing {

// Keeps a copy of every event that is sent on the bus.
//
//   EXPECT_THAT(events.All<MapZoomEvent>(), ElementsAre(MapZoomEvent(ZoomState::ZoomIn)));
//   EXPECT_TRUE(events.Last<ButtonToggleEvent>(ButtonTarget::SkyMapBtn).IsToggled);
class EventRecorder {
 public:
  explicit EventRecorder(EventBusService& bus);

  // In the order of sending. Each of these three takes a target to narrow a targeted type to.
  template <class T>
  std::vector<T> All(auto... target) const {
    std::vector<T> found;
    for (const Entry& entry : entries) {
      const T* event = AnyEvent(*entry.type, entry.record.get()).As<T>();
      if (event != nullptr && ((event->Target == target) && ...)) found.push_back(*event);
    }
    return found;
  }

  template <class T>
  std::size_t Count(auto... target) const {
    return All<T>(target...).size();
  }

  // The empty record if there is none.
  template <class T>
  T Last(auto... target) const {
    const std::vector<T> all = All<T>(target...);
    return all.empty() ? T() : all.back();
  }

  void Clear() { entries.clear(); }

 private:
  struct Entry {
    const EventType* type;
    std::shared_ptr<void> record;
  };

  std::vector<Entry> entries;
  Subscription subscription;
};

}  // namespace Corvendale::Testing
