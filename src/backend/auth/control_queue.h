#pragma once

#include <list>
#include <memory>
#include <optional>

#include "backend/auth/auth_interfaces.h"
#include "core/async/clock.h"
#include "core/logging/logger.h"

namespace Corvendale::Backend {

// Hands out control sessions, one at a time and in the order of the requests.
class AuthServiceControlQueue {
 public:
  // The sessions run `operations`, which must outlive the queue.
  AuthServiceControlQueue(Logger logger, Duration idleTimeout, IAuthOperations& operations);
  ~AuthServiceControlQueue() { Dispose(); }
  AuthServiceControlQueue(const AuthServiceControlQueue&) = delete;
  AuthServiceControlQueue& operator=(const AuthServiceControlQueue&) = delete;

  bool HasActiveControlSession() const { return activeControlSession != nullptr; }
  // Does not wait at all if no session is active.
  Task<std::shared_ptr<IAuthServiceControlSession>> RequestControl();
  // Ends the active session, and every request with OperationCancelled.
  void Dispose();

  Signal<> ActiveControlSessionChanged;
  // Not raised when control passes from one session to the next.
  Signal<const bool&> HasActiveControlSessionChanged;

 private:
  class Session;
  struct Request;

  void GiveControlToNextInQueue();
  void AnnounceChange();

  const Logger logger;
  const Duration idleTimeout;
  IAuthOperations& operations;
  Session* activeControlSession = nullptr;  // owned by its holder; cleared when it is disposed
  std::list<Request*> controlRequestQueue;  // owned by the waiting tasks
  bool announcedActive = false;
  bool isDisposed = false;
};

}  // namespace Corvendale::Backend
