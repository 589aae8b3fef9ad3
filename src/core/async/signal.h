#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Corvendale {

namespace Detail {

// The callbacks of one signal, whatever their signature. Shared, so that a send outlasts the signal itself.
class SlotList {
 public:
  struct Slot {
    virtual ~Slot() = default;
    std::uint64_t id = 0;
    bool removed = false;
  };

  // While one exists, removed slots keep their place and their memory.
  class Sending {
   public:
    explicit Sending(std::shared_ptr<SlotList> slots);
    ~Sending();
    Sending(const Sending&) = delete;
    Sending& operator=(const Sending&) = delete;

    std::size_t Size() const { return size; }
    Slot& operator[](std::size_t index) const { return *list->slots[index]; }

   private:
    std::shared_ptr<SlotList> list;
    std::size_t size;
  };

  std::uint64_t Add(std::unique_ptr<Slot> slot);
  void Remove(std::uint64_t id);
  void Clear();
  std::size_t Count() const { return live; }

 private:
  void Sweep();

  std::vector<std::unique_ptr<Slot>> slots;  // ascending by id
  std::uint64_t lastId = 0;
  std::size_t live = 0;
  int sendDepth = 0;
};

}  // namespace Detail

// One registration with a signal. It ends once: at Dispose or destruction. Safe to keep after the signal is gone.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<Detail::SlotList> list, std::uint64_t id) : list(std::move(list)), id(id) {}
  Subscription(Subscription&& other) noexcept : list(std::move(other.list)), id(std::exchange(other.id, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept;
  ~Subscription() { Dispose(); }

  void Dispose();
  // True from subscribing until Dispose.
  explicit operator bool() const { return id != 0; }

 private:
  std::weak_ptr<Detail::SlotList> list;
  std::uint64_t id = 0;
};

// A list of callbacks that belongs to one thread, called in the order they subscribed. Name the parameters as they
// are passed: `Signal<const DataEnvelope&>`.
//
// A callback removed during a send is not called, one added is not called by that send, and the running one stays
// alive until it returns, even if it destroys the signal. Sending allocates nothing.
template <class... Args>
class Signal {
 public:
  using Callback = std::function<void(Args...)>;

  Signal() = default;
  Signal(Signal&&) noexcept = default;
  ~Signal() { Clear(); }

  Subscription Subscribe(Callback callback) {
    if (!list) list = std::make_shared<Detail::SlotList>();
    return {list, list->Add(std::make_unique<Slot>(std::move(callback)))};
  }

  // A callback's exception ends the send and reaches the caller.
  void Send(Args... args) const {
    ForEach([&](const Callback& callback) { callback(args...); });
  }

  // A callback's exception goes to `onFailure(std::exception_ptr)`, and the other callbacks still run.
  template <class OnFailure>
  void SendGuarded(OnFailure&& onFailure, Args... args) const {
    ForEach([&](const Callback& callback) {
      try {
        callback(args...);
      } catch (...) {
        onFailure(std::current_exception());
      }
    });
  }

  void Clear() {
    if (const auto kept = list) kept->Clear();
  }

  std::size_t Count() const { return list ? list->Count() : 0; }
  bool Empty() const { return Count() == 0; }

 private:
  struct Slot final : Detail::SlotList::Slot {
    explicit Slot(Callback callback) : callback(std::move(callback)) {}
    Callback callback;
  };

  template <class Visit>
  void ForEach(Visit&& visit) const {
    if (Empty()) return;
    const Detail::SlotList::Sending slots(list);
    for (std::size_t i = 0; i < slots.Size(); ++i) {
      if (!slots[i].removed) visit(static_cast<const Slot&>(slots[i]).callback);
    }
  }

  std::shared_ptr<Detail::SlotList> list;
};

// Keeps any number of subscriptions until it is cleared or destroyed: `subscriptions += signal.Subscribe(...)`.
class Subscriptions {
 public:
  void operator+=(Subscription subscription) { held.push_back(std::move(subscription)); }
  void Clear() { std::vector<Subscription>().swap(held); }
  std::size_t Count() const { return held.size(); }

 private:
  std::vector<Subscription> held;
};

}  // namespace Corvendale
