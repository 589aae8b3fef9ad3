#include "backend/auth/control_queue.h"

#include "backend/auth/interrupter.h"

namespace Corvendale::Backend {

// One holder's turn. It touches the queue only until it is disposed, which the queue sees to before it goes away.
class AuthServiceControlQueue::Session final : public IAuthServiceControlSession,
                                               public std::enable_shared_from_this<Session> {
 public:
  explicit Session(AuthServiceControlQueue& queue) : queue(&queue) { idleCheck.Start(TimeOut()); }
  ~Session() override { Dispose(); }

  bool IsDisposed() const override { return queue == nullptr; }

  Task<AuthServiceProcessResult> AuthorizeWithPin(ReportPinCallback reportPinCallback) override {
    return Run(Operations().AuthorizeWithPin(std::move(reportPinCallback)));
  }
  Task<AuthServiceProcessResult> AuthorizeWithCredentials(std::string username, std::string password) override {
    return Run(Operations().AuthorizeWithCredentials(std::move(username), std::move(password)));
  }
  Task<AuthServiceProcessResult> RefreshCurrentAuthorization(bool allowImmediateDeauthorization) override {
    return Run(Operations().RefreshCurrentAuthorization(allowImmediateDeauthorization));
  }
  AuthServiceProcessResult Deauthorize() override {
    const Work work(shared_from_this());
    return Operations().Deauthorize();
  }
  Task<> TestTask(int durationMs) override { return Run(Operations().TestTask(durationMs)); }
  Task<> KeepAliveWhile(Task<> task) override {
    RequireLive();
    return Run(std::move(task));
  }

  void Dispose() override {
    AuthServiceControlQueue* const owner = std::exchange(queue, nullptr);
    if (owner == nullptr) return;
    idleCheck.Cancel();
    running.Interrupt();
    owner->GiveControlToNextInQueue();
  }

 private:
  // Keeps the session alive and not idle.
  class Work {
   public:
    explicit Work(std::shared_ptr<Session> busy) : session(std::move(busy)) {
      ++session->numberOfCurrentlyRunningTasks;
      session->idleCheck.Cancel();
    }
    ~Work() {
      if (--session->numberOfCurrentlyRunningTasks == 0 && !session->IsDisposed()) {
        session->idleCheck.Start(session->TimeOut());
      }
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

   private:
    std::shared_ptr<Session> session;
  };

  void RequireLive() const {
    if (IsDisposed()) throw std::logic_error("Cannot access a disposed object: AuthServiceControlSession");
  }

  IAuthOperations& Operations() const {
    RequireLive();
    return queue->operations;
  }

  template <class T>
  Task<T> Run(Task<T> operation) {
    return Counted(shared_from_this(), running.Guard(std::move(operation)));
  }

  template <class T>
  static Task<T> Counted(std::shared_ptr<Session> session, Task<T> operation) {
    const Work work(std::move(session));
    co_return co_await operation;
  }

  Task<> TimeOut() {
    co_await Delay(queue->idleTimeout + 1ms);
    queue->logger.Error(
        "AuthServiceControlSession timed out after being idle for more than {} milliseconds.\n"
        "Make sure to call Dispose() on the control session after usage to free up control again.\n"
        "Note that the function KeepAliveWhile() can be used for explicitly holding on to the session while "
        "temporarily doing something else.",
        queue->idleTimeout / 1ms);
    Dispose();
  }

  AuthServiceControlQueue* queue;
  int numberOfCurrentlyRunningTasks = 0;
  Interrupter running;
  TaskScope idleCheck;
};

// A place in line. A session that was granted but never collected is disposed with it.
struct AuthServiceControlQueue::Request {
  bool waiting = true;
  std::shared_ptr<Session> granted;
  Completion<> answered;

  void Answer(std::shared_ptr<Session> session) {
    waiting = false;
    granted = std::move(session);
    answered.Set();
  }
};

AuthServiceControlQueue::AuthServiceControlQueue(Logger logger, Duration idleTimeout, IAuthOperations& operations)
    : logger(std::move(logger)), idleTimeout(idleTimeout), operations(operations) {}

Task<std::shared_ptr<IAuthServiceControlSession>> AuthServiceControlQueue::RequestControl() {
  if (isDisposed) throw OperationCancelled();
  Request request;
  controlRequestQueue.push_back(&request);
  const Finally leave([this, &request] {
    if (request.waiting) controlRequestQueue.remove(&request);
  });
  if (!HasActiveControlSession()) GiveControlToNextInQueue();
  if (request.waiting) co_await request.answered.Wait();
  if (!request.granted || request.granted->IsDisposed()) throw OperationCancelled();
  co_return std::move(request.granted);
}

void AuthServiceControlQueue::Dispose() {
  if (std::exchange(isDisposed, true)) return;
  for (Request* request : std::exchange(controlRequestQueue, {})) request->Answer(nullptr);
  if (HasActiveControlSession()) activeControlSession->Dispose();
}

void AuthServiceControlQueue::GiveControlToNextInQueue() {
  activeControlSession = nullptr;
  if (!controlRequestQueue.empty()) {
    auto session = std::make_shared<Session>(*this);
    activeControlSession = session.get();
    controlRequestQueue.front()->Answer(std::move(session));
    controlRequestQueue.pop_front();
  }
  AnnounceChange();
}

// A handler may take or give up control itself, so the flag is compared with what was last announced.
void AuthServiceControlQueue::AnnounceChange() {
  const auto logFailureIn = [this](std::string_view eventName) {
    return [this, eventName](const std::exception_ptr& failure) {
      logger.Error("AuthServiceControlQueue caught exception while invoking {} event: {}", eventName,
                   Describe(failure));
    };
  };
  ActiveControlSessionChanged.SendGuarded(logFailureIn("ActiveControlSessionChanged"));
  if (std::exchange(announcedActive, HasActiveControlSession()) == HasActiveControlSession()) return;
  HasActiveControlSessionChanged.SendGuarded(logFailureIn("HasActiveControlSessionChanged"), announcedActive);
}

}  // namespace Corvendale::Backend
