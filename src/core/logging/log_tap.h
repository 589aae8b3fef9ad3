#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

#include "core/async/signal.h"

namespace Corvendale {

// Sees every log item of one kind for as long as it exists. The callback runs on the thread that logged, never twice
// at once, and must not log.
template <class Item>
class LogTap {
 public:
  explicit LogTap(std::function<void(const Item&)> callback) {
    const std::scoped_lock lock(mutex);
    static Signal<const Item&> firstUse;
    signal = &firstUse;
    subscription = signal->Subscribe(std::move(callback));
    ++count;
  }
  ~LogTap() {
    const std::scoped_lock lock(mutex);
    subscription.Dispose();
    --count;
  }
  LogTap(const LogTap&) = delete;
  LogTap& operator=(const LogTap&) = delete;

  static bool Exists() { return count > 0; }

  static void Send(const Item& item) {
    if (!Exists()) return;
    const std::scoped_lock lock(mutex);
    signal->Send(item);
  }

 private:
  // Trivially destructible, so that logging stays safe while statics are made and destroyed.
  static inline constinit std::recursive_mutex mutex;
  static inline constinit Signal<const Item&>* signal = nullptr;  // guarded by mutex
  static inline constinit std::atomic<int> count = 0;

  Subscription subscription;
};

}  // namespace Corvendale
