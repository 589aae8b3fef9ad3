#include "backend/auth/auth_service_base.h"

namespace Corvendale::Backend {

namespace {

constexpr const char* kInitializingText = "Authorization service is initializing...";

}  // namespace

// These handlers come first, so an outside handler of the token already sees the new flag.
AuthServiceBase::AuthServiceBase(Logger logger, Duration controlSessionTimeout)
    : logger(std::move(logger)), controlQueue(this->logger, controlSessionTimeout, *this) {
  ownHandlers += token.ValueChanged.Subscribe([this](const auto& next) { authorized.Set(next.has_value()); });
  ownHandlers += authorized.ValueChanged.Subscribe([this](bool) { UpdateStatusMessage(DefaultStatusMessage()); });
  ownHandlers += controlQueue.ActiveControlSessionChanged.Subscribe([this] {
    if (pendingStatusMessage) status.Set(std::exchange(pendingStatusMessage, std::nullopt));
  });
}

Task<> AuthServiceBase::AwaitInitialization() {
  if (!isInitialized) co_await initialization.Wait();
}

void AuthServiceBase::Dispose() {
  if (std::exchange(isDisposed, true)) return;
  logger.Info("Disposing...");
  controlQueue.Dispose();
  tasks.Cancel();
  OnDisposed();
}

void AuthServiceBase::UpdateStatusMessage(AuthServiceStatusMessage message) {
  if (IsBusy()) {
    pendingStatusMessage = std::move(message);
  } else {
    status.Set(std::move(message));
  }
}

void AuthServiceBase::ShowInitializing() { UpdateStatusMessage({kInitializingText}); }

void AuthServiceBase::SetInitializedDone() {
  if (isInitialized) return;
  logger.Debug("Done initializing");
  const std::optional<AuthServiceStatusMessage>& shown = status.Value();
  const bool hasNews = pendingStatusMessage || (shown && shown->MessageText != kInitializingText);
  if (!hasNews) UpdateStatusMessage(DefaultStatusMessage());
  isInitialized = true;
  initialization.Set();
}

AuthServiceStatusMessage AuthServiceBase::DefaultStatusMessage() const {
  if (IsCurrentlyAuthorized()) return {"The device is authorized"};
  return {"The device is not authorized", AuthServiceStatusMessage::WarningLevel::High};
}

}  // namespace Corvendale::Backend
