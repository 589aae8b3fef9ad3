#include "backend/rpc/backend_channel.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <google/protobuf/message.h>
#include <grpcpp/alarm.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/resource_quota.h>
#include <grpcpp/security/credentials.h>

#include "core/async/completion.h"
#include "core/logging/logger.h"
#include "core/settings/deployment.h"
#include "core/tools/files.h"
#include "core/wire/messages.h"

namespace Corvendale::Backend {

namespace {

const Logger kLog("BackendChannel");

constexpr std::string_view kScheme = "https://";
// Reading runs this far ahead of the consumer, so that a stream is not held to one reply a frame, but holds no more
// than this many replies and bytes: a hostile stream of large replies costs at most one more reply's size.
constexpr std::size_t kReadAheadReplies = 256;
constexpr std::size_t kReadAheadBytes = 1024 * 1024;
constexpr std::size_t kChannelMemoryBytes = 8 * 1024 * 1024;

bool IsLegalMetadata(std::string_view value) {
  return std::ranges::all_of(value, [](char letter) { return letter >= ' ' && letter <= '~'; });
}

std::string BytesOf(const grpc::ByteBuffer& buffer) {
  grpc::Slice slice;
  if (!buffer.DumpToSingleSlice(&slice).ok()) return {};
  return {slice.begin(), slice.end()};
}

std::shared_ptr<grpc::Channel> OpenChannel(const std::string& target, const std::string& certificateFile) {
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = ReadFileIfExists(certificateFile).value_or("");
  // Left empty, the library would fall back on certificates of its own choice.
  if (tls.pem_root_certs.empty()) throw std::runtime_error("No trusted certificates in " + certificateFile);
  grpc::ChannelArguments arguments;
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  // The transport would otherwise take in a whole reply before it compares its size with the limit, and let a stream's
  // window grow with the bandwidth until tens of megabytes wait in it unread. The replies are small: the window that
  // one reply needs is enough.
  arguments.SetMaxReceiveMessageSize(kMaxReplyBytes);
  grpc::ResourceQuota quota("backend channel");
  quota.Resize(kChannelMemoryBytes);
  arguments.SetResourceQuota(quota);
  arguments.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
  return grpc::CreateCustomChannel(target, grpc::SslCredentials(tls), arguments);
}

}  // namespace

// Guarded by the driver's mutex.
struct RpcCall::State : std::enable_shared_from_this<State> {
  // What the call waits for. In all steps but Unsent, Paused and Over, one operation is in the completion queue.
  enum class Step { Unsent, Queued, Starting, Writing, Reading, Paused, Finishing, Over };

  void Wake() {
    if (std::optional<Completion<>> woken = std::exchange(reader, std::nullopt)) woken->Set();
  }

  void End(grpc::Status result) {
    status = std::move(result);
    step = Step::Over;
    Wake();
  }

  void ReadNext() {
    step = Step::Reading;
    exchange->Read(&buffer, this);
  }

  void Finish() {
    step = Step::Finishing;
    exchange->Finish(&status, this);
  }

  void Cancel() {
    if (step == Step::Unsent || step == Step::Over) return;
    cancelled = true;
    context.TryCancel();
    if (step == Step::Paused) Finish();
  }

  std::string path;
  std::string authorization;
  std::string request;
  Duration deadline{};

  Step step = Step::Unsent;
  bool cancelled = false;
  std::deque<std::string> replies;
  std::size_t repliedBytes = 0;  // of those in `replies`
  std::optional<Completion<>> reader;
  grpc::Status status;
  grpc::ByteBuffer buffer;
  grpc::Alarm handOver;
  grpc::ClientContext context;
  std::unique_ptr<grpc::GenericClientAsyncReaderWriter> exchange;
};

// The thread that steps the calls of one channel. It starts with the first of them.
class RpcCall::Driver {
 public:
  using Step = State::Step;

  Driver(std::string target, std::string certificateFile)
      : target(std::move(target)), certificateFile(std::move(certificateFile)) {}

  // Gives what to wait for if there is no news yet. Otherwise `reply` is the next one, or empty at the call's end.
  std::optional<Completion<>> Poll(State& call, std::optional<std::string>& reply) {
    const std::scoped_lock lock(mutex);
    if (call.step == Step::Unsent) Send(call);
    if (!call.replies.empty()) {
      reply = std::move(call.replies.front());
      call.replies.pop_front();
      call.repliedBytes -= reply->size();
      if (call.step == Step::Paused) call.ReadNext();
    } else if (call.step != Step::Over) {
      return call.reader.emplace();
    } else if (!call.status.ok()) {
      throw RpcError(static_cast<StatusCode>(call.status.error_code()), call.status.error_message());
    }
    return std::nullopt;
  }

  void Cancel(State& call) {
    const std::scoped_lock lock(mutex);
    call.Cancel();
  }

  void Stop() {
    {
      const std::scoped_lock lock(mutex);
      if (std::exchange(stopping, true)) return;
      for (const auto& call : running) call->Cancel();
      if (running.empty()) queue.Shutdown();
    }
    if (thread.joinable()) thread.join();
    channel.reset();
  }

 private:
  void Send(State& call) {
    if (stopping) return call.End({grpc::CANCELLED, "The channel is closed"});
    if (!IsLegalMetadata(call.authorization)) return call.End({grpc::UNAUTHENTICATED, "The token is malformed"});
    call.context.AddMetadata("authorization", call.authorization);
    call.context.set_deadline(std::chrono::system_clock::now() + call.deadline);
    if (!thread.joinable()) thread = std::thread([this] { Run(); });
    running.insert(call.shared_from_this());
    call.step = Step::Queued;
    call.handOver.Set(&queue, gpr_inf_past(GPR_CLOCK_MONOTONIC), &call);
  }

  void Run() {
    void* tag = nullptr;
    for (bool succeeded = false; queue.Next(&tag, &succeeded);) {
      std::unique_lock lock(mutex);
      const auto call = static_cast<State*>(tag)->shared_from_this();
      if (call->step == Step::Queued) {
        Start(*call, lock);
      } else {
        Advance(*call, succeeded);
      }
      if (call->step != Step::Over) continue;
      running.erase(call);
      if (stopping && running.empty()) queue.Shutdown();
    }
  }

  // Connecting reads and parses certificates, for which the main thread must not wait.
  void Start(State& call, std::unique_lock<std::mutex>& lock) {
    call.step = Step::Starting;
    lock.unlock();
    try {
      if (!channel) channel = OpenChannel(target, certificateFile);
      call.exchange = grpc::GenericStub(channel).PrepareCall(&call.context, call.path, &queue);
      call.exchange->StartCall(&call);
      lock.lock();
    } catch (const std::exception& failure) {
      lock.lock();
      call.End({grpc::UNAVAILABLE, failure.what()});
    }
  }

  void Advance(State& call, bool succeeded) {
    if (call.step == Step::Finishing) {
      // A failed channel refuses calls for a growing back-off time; a new one tries the network at once.
      if (call.status.error_code() == grpc::UNAVAILABLE) channel.reset();
      call.End(call.status);
    } else if (call.step == Step::Writing) {
      call.ReadNext();
    } else if (!succeeded) {
      call.Finish();
    } else if (call.step == Step::Starting) {
      const grpc::Slice request(call.request);
      call.step = Step::Writing;
      call.exchange->WriteLast(grpc::ByteBuffer(&request, 1), {}, &call);
    } else {
      Receive(call);
    }
  }

  void Receive(State& call) const {
    call.replies.push_back(BytesOf(call.buffer));
    call.repliedBytes += call.replies.back().size();
    call.buffer.Clear();
    call.Wake();
    const bool roomAhead = call.replies.size() < kReadAheadReplies && call.repliedBytes < kReadAheadBytes;
    if (roomAhead || call.cancelled) return call.ReadNext();
    call.step = Step::Paused;
  }

  const std::string target;
  const std::string certificateFile;
  grpc::CompletionQueue queue;
  std::shared_ptr<grpc::Channel> channel;  // the thread's alone
  std::mutex mutex;
  std::set<std::shared_ptr<State>> running;  // guarded by mutex
  bool stopping = false;                     // guarded by mutex
  std::thread thread;
};

std::string BackendAddress(std::string_view host, int port) {
  return host.empty() ? "" : fmt::format("{}{}:{}", kScheme, host, port);
}

std::string Bearer(std::string_view accessToken) { return fmt::format("Bearer {}", accessToken); }

RpcError::RpcError(StatusCode code, std::string_view detail)
    : std::runtime_error(fmt::format(R"(Status(StatusCode="{}", Detail="{}"))", EnumName(code), detail)), code(code) {}

RpcCall::RpcCall(std::shared_ptr<Driver> driver, std::shared_ptr<State> state)
    : driver(std::move(driver)), state(std::move(state)) {}

RpcCall::~RpcCall() {
  if (driver) driver->Cancel(*state);
}

Task<bool> RpcCall::Read(google::protobuf::Message& reply) {
  if (!driver) throw RpcError(StatusCode::Unavailable, "No backend is set");
  std::optional<std::string> bytes;
  try {
    while (const auto news = driver->Poll(*state, bytes)) co_await news->Wait();
  } catch (const RpcError& failure) {
    if (failure.Code() == StatusCode::DeadlineExceeded) {
      kLog.Info("The backend did not finish {} within {} s", state->path,
                std::chrono::duration_cast<std::chrono::seconds>(state->deadline).count());
    }
    throw;
  }
  if (bytes && !ParseMessage(*bytes, reply)) throw RpcError(StatusCode::Internal, "The reply is malformed");
  co_return bytes.has_value();
}

BackendChannel::BackendChannel(std::string_view address) {
  if (address.empty()) return;
  if (!address.starts_with(kScheme)) throw std::invalid_argument("The backend's address must be an https one");
  driver = std::make_shared<RpcCall::Driver>(fmt::format("dns:///{}", address.substr(kScheme.size())),
                                             Deployment::Current().TrustedCertificateFile());
}

RpcCall BackendChannel::Call(std::string path, std::string authorization, const google::protobuf::Message& request,
                             Duration deadline) const {
  if (IsOffline()) return {nullptr, nullptr};
  auto state = std::make_shared<RpcCall::State>();
  state->path = std::move(path);
  state->authorization = std::move(authorization);
  state->request = request.SerializeAsString();
  state->deadline = deadline;
  return {driver, std::move(state)};
}

void BackendChannel::Dispose() {
  if (driver) driver->Stop();
}

}  // namespace Corvendale::Backend
