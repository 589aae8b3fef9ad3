/*
 * Copies each event sent on the bus into type-erased storage through its EventType, whose destroy
 * function later frees the copy.
 */
#include "tests/services/support/event_recorder.h"

namespace Corvendale::Testing {

EventRecorder::EventRecorder(EventBusService& bus) {
  subscription = bus.OnEveryEvent.Subscribe([this](const AnyEvent& event) {
    const EventType& type = event.Type();
    entries.push_back({&type, std::shared_ptr<void>(type.create(), type.destroy)});
    type.assign(entries.back().record.get(), event.Record());
  });
}

}  // namespace Corvendale::Testing
