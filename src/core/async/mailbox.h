#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/clock.h"
#include "core/async/dispatcher.h"
#include "core/logging/logger.h"

namespace Corvendale {

// Carries items from any thread to one receiver on the main thread, in order, at the next Dispatcher::Pump.
// Create and destroy it on the main thread, and join the posting threads first. Items still inside are dropped.
// Items that find it full are counted, and the count is logged as a warning at most once a minute.
template <class T>
class Mailbox {
 public:
  static constexpr std::size_t kDefaultCapacity = 65536;
  static constexpr Duration kRefusalReportPeriod = 60s;

  // The receiver's exception is logged and costs only that item.
  explicit Mailbox(std::function<void(T&)> receiver, std::size_t capacity = kDefaultCapacity)
      : state(std::make_shared<State>()), capacity(capacity) {
    state->receiver = std::move(receiver);
    pump = Dispatcher::OnPump([kept = state] { Deliver(*kept); });
  }

  // Holds, besides, no more waiting items than `byteCapacity` counted by `bytesOf(item)`, which any thread may call.
  Mailbox(std::function<void(T&)> receiver, std::size_t capacity, std::function<std::size_t(const T&)> bytesOf,
          std::size_t byteCapacity)
      : Mailbox(std::move(receiver), capacity) {
    this->bytesOf = std::move(bytesOf);
    this->byteCapacity = byteCapacity;
  }
  ~Mailbox() { Close(); }
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // Any thread. False, and the item is dropped, when the mailbox is full or closed. One that finds it full is counted.
  bool Post(T item) {
    const std::size_t bytes = bytesOf ? bytesOf(item) : 0;
    const std::scoped_lock lock(state->mutex);
    if (state->closed) return false;
    if (state->waiting.size() >= capacity || bytes > byteCapacity - state->waitingBytes) {
      ++state->refused;
      return false;
    }
    state->waiting.push_back(std::move(item));
    state->waitingBytes += bytes;
    return true;
  }

  // Main thread. The warning of refused items goes to `log` and calls them `items` ("Mailbox" and "items" until then).
  void ReportRefusalsTo(Logger log, std::string items) {
    state->refusals.log = std::move(log);
    state->refusals.items = std::move(items);
  }

  // Main thread. Nothing is delivered after this, not even the rest of a running delivery. Items refused since the
  // last warning are logged now.
  void Close() {
    pump.Dispose();
    std::size_t refused = 0;
    {
      const std::scoped_lock lock(state->mutex);
      if (std::exchange(state->closed, true)) return;
      refused = std::exchange(state->refused, 0);
    }
    state->refusals.Count(refused);
    state->refusals.Report();
  }

 private:
  // Main thread: the items refused since the last warning, and since when.
  struct Refusals {
    Logger log{"Mailbox"};
    std::string items = "items";
    std::size_t count = 0;
    std::optional<Instant> since;

    void Count(std::size_t refused) {
      if (refused == 0) return;
      count += refused;
      if (!since) since = Clock::Now();
    }
    void Report() {
      if (count > 0)
        log.Warning("Dropped {} {} in a minute: they came faster than the main thread took them", count, items);
      count = 0;
      since.reset();
    }
  };

  struct State {
    std::function<void(T&)> receiver;
    std::mutex mutex;
    std::vector<T> waiting;        // guarded by mutex
    std::size_t waitingBytes = 0;  // guarded by mutex
    std::size_t refused = 0;       // guarded by mutex
    std::vector<T> spare;
    bool closed = false;  // written by the main thread, under mutex
    Refusals refusals;
  };

  static void Deliver(State& state) {
    auto batch = std::move(state.spare);
    std::size_t refused = 0;
    {
      const std::scoped_lock lock(state.mutex);
      batch.swap(state.waiting);
      state.waitingBytes = 0;
      refused = std::exchange(state.refused, 0);
    }
    state.refusals.Count(refused);
    if (state.refusals.since && Clock::Now() - *state.refusals.since >= kRefusalReportPeriod) state.refusals.Report();
    for (T& item : batch) {
      if (state.closed) break;
      try {
        state.receiver(item);
      } catch (...) {
        Logger("Mailbox").Error(std::current_exception(), "Receiver failed!");
      }
    }
    batch.clear();
    state.spare = std::move(batch);
  }

  std::shared_ptr<State> state;
  std::size_t capacity;
  std::function<std::size_t(const T&)> bytesOf;  // none counts nothing
  std::size_t byteCapacity = SIZE_MAX;
  Subscription pump;
};

// A mailbox of work: `inbox.Post([this] { ... })` from any thread runs on the main thread while the owner lives.
class Inbox : public Mailbox<std::function<void()>> {
 public:
  Inbox() : Mailbox([](std::function<void()>& work) { work(); }) {}
};

}  // namespace Corvendale
