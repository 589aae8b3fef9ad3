/*
 * Runs an in-process gRPC server over TLS that plays the backend for tests. Server registers a
 * handler for each method of four schemas and passes raw request bytes to Logic, which records the
 * call and then either plays a script or works out the usual answer. The server's threads and the
 * test share the state in Logic, under one mutex. Logic outlives each Server, which is how Stop
 * and Start keep logins, states and scripts.
 */
#include "tests/backend/support/loopback_backend.h"

#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/method_handler.h>
#include <grpcpp/support/sync_stream.h>

#include "core/async/clock.h"
#include "core/records/wire_conversions.h"
#include "core/settings/deployment.h"
#include "proto/backend/auth_api.pb.h"
#include "proto/backend/entity_api.pb.h"
#include "proto/backend/log_api.pb.h"
#include "proto/backend/training_api.pb.h"

namespace Corvendale::Testing {

namespace {

using Backend::StatusCode;
using Writer = grpc::ServerWriter<grpc::ByteBuffer>;

constexpr Uuid kPinSessionId{0x1111222233334444, 0x5555666677778888};
constexpr std::int64_t kExpirySeconds = 4'102'444'800;  // the year 2100
constexpr Duration kCancellationPoll = 5ms;

template <class Message>
Message Parsed(const std::string& bytes) {
  Message message;
  message.ParseFromString(bytes);
  return message;
}

void Write(Writer& writer, const std::string& bytes) {
  const grpc::Slice slice(bytes);
  writer.Write(grpc::ByteBuffer(&slice, 1));
}

// The metadata value is not null-terminated, hence the copy by length. The request may arrive in
// several slices and is joined into one before it is copied.
LoopbackBackend::Call Record(const grpc::ServerContext& context, const grpc::ByteBuffer& request) {
  LoopbackBackend::Call call;
  if (const auto entry = context.client_metadata().find("authorization"); entry != context.client_metadata().end()) {
    call.authorization.assign(entry->second.data(), entry->second.size());
  }
  if (grpc::Slice slice; request.DumpToSingleSlice(&slice).ok()) call.request.assign(slice.begin(), slice.end());
  return call;
}

}  // namespace

// What the backend knows and does. Calls run on the server's threads.
class LoopbackBackend::Logic {
 public:
  // Handles a call from start to end on a server thread. A script set by Play wins over Answer, so
  // a scripted method skips the authorization check and changes no login or state. The script is
  // copied, so a later Play or Restore leaves calls under way as they are.
  grpc::Status Serve(const google::protobuf::MethodDescriptor& method, const Call& call,
                     const grpc::ServerContext& context, Writer& writer) {
    std::unique_lock lock(mutex);
    calls[method.name()].push_back(call);
    ++openCalls;
    const auto scripted = scripts.find(method.name());
    const Script script = scripted != scripts.end() ? scripted->second : Answer(method, call);
    const bool relays = script.stall && scripted == scripts.end();

    std::vector<std::string> due = script.replies;
    // A watch relays only what arrives after it began: with three states present it starts at
    // index 3, and EntityValuesQuery is the way to the earlier ones.
    std::size_t relayed = states.size();
    do {
      while (relays && relayed < states.size()) due.push_back(states[relayed++]);
      // Writing can block until the client reads, so it happens without the mutex; otherwise one
      // slow client would hold up other calls and the test. The exchange empties due, so the next
      // turn sends new states only.
      lock.unlock();
      for (const std::string& reply : std::exchange(due, {})) {
        Write(writer, reply);
        const std::scoped_lock counting(mutex);
        ++written[method.name()];
      }
      if (script.stall) std::this_thread::sleep_for(kCancellationPoll);
      lock.lock();
    } while (script.stall && !context.IsCancelled());

    --openCalls;
    return {static_cast<grpc::StatusCode>(script.status), script.status == StatusCode::OK ? "" : "refused"};
  }

  mutable std::mutex mutex;  // guards all below
  std::map<std::string, std::vector<Call>> calls;
  std::map<std::string, std::size_t> written;  // replies, of all calls of a method
  std::map<std::string, Script> scripts;
  std::vector<std::string> states;
  std::set<std::string> refreshTokens;
  bool pinApproved = false;
  int openCalls = 0;

 private:
  // Runs with the mutex held by Serve, so nothing here may lock it again. Services named anyone
  // take the anonymous key as the whole header; the others need a bearer token.
  Script Answer(const google::protobuf::MethodDescriptor& method, const Call& call) {
    const std::string& name = method.name();
    if (method.service()->name() == "anyone") {
      if (call.authorization != Deployment().anonymousKey) return {.status = StatusCode::PermissionDenied};
      return name == "PinLoginSessionCreate" ? OpenPinSession() : LogIn(Accepts(name, call.request));
    }
    // A prefix test: both the bare access-secret- and an issued access-secret-2 pass.
    if (!call.authorization.starts_with(Backend::Bearer(kAccessToken))) return {.status = StatusCode::Unauthenticated};
    if (name == "EntityValuesQuery") return {states};
    if (name == "EntityValuesWatch") return {.stall = true};
    if (name == "EntityValuesSend") states.push_back(call.request);
    // A streaming method ends without replies; a unary one gets a single empty reply, which parses
    // as a message with default values.
    return {std::vector<std::string>(method.server_streaming() ? 0 : 1)};
  }

  bool Accepts(const std::string& method, const std::string& request) {
    if (method == "UserAuth") {
      const auto login = Parsed<Wire::UserAuthReq>(request);
      return login.username() == kUsername && login.password() == kPassword;
    }
    if (method == "PinLoginAuth") {
      const auto login = Parsed<Wire::PinLoginAuthReq>(request);
      return pinApproved && login.pin() == kPin && ToUuid(login.session_id()) == kPinSessionId;
    }
    return refreshTokens.contains(Parsed<Wire::RefreshTokenAuthReq>(request).refresh_token());
  }

  Script LogIn(bool accepted) {
    if (!accepted) return {.status = StatusCode::Unauthenticated};
    Wire::AuthRes reply;
    *reply.mutable_user_id() = ToId(kAccountId);
    reply.mutable_expires_at()->set_seconds(kExpirySeconds);
    // Both tokens share a number: the first login gives access-secret-1 and refresh-secret-1, the
    // second the pair with 2. Older refresh tokens stay good until RevokeRefreshTokens.
    reply.set_access_token(kAccessToken + std::to_string(++logins));
    reply.set_refresh_token(kRefreshToken + std::to_string(logins));
    refreshTokens.insert(reply.refresh_token());
    return {{reply.SerializeAsString()}};
  }

  static Script OpenPinSession() {
    Wire::PinLoginSessionCreateRes reply;
    reply.set_pin(kPin);
    *reply.mutable_session_id() = ToId(kPinSessionId);
    reply.mutable_expires_at()->set_seconds(kExpirySeconds);
    return {{reply.SerializeAsString()}};
  }

  int logins = 0;
};

// Offers every method of the schemas, under the path that they give it. On the wire a unary call is a stream of one.
class LoopbackBackend::Server : public grpc::Service {
 public:
  // With port 0 the system picks a free port and gRPC writes it back through the reference, so it
  // lands in the owner's member and the next Start listens on the same one.
  Server(Logic& logic, const ServerCertificate& certificate, int& port) {
    for (const auto* schema :
         {Wire::AuthRes::descriptor()->file(), Wire::EntityQuery::descriptor()->file(),
          Wire::LogQuery::descriptor()->file(), Wire::TrainingScenarioQuery::descriptor()->file()}) {
      for (int i = 0; i < schema->service_count(); ++i) {
        for (int j = 0; j < schema->service(i)->method_count(); ++j) Offer(logic, *schema->service(i)->method(j));
      }
    }
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({ReadFile(certificate.keyFile), ReadFile(certificate.certificateFile)});
    grpc::ServerBuilder builder;
    builder.AddListeningPort(fmt::format("{}:{}", kHost, port), grpc::SslServerCredentials(tls), &port);
    running = builder.RegisterService(this).BuildAndStart();
    if (!running) throw std::runtime_error("The loopback backend could not listen");
  }

  // The deadline of now cancels calls under way, which lets stalled ones leave the loop in Serve,
  // and Shutdown waits for the handlers to return.
  ~Server() override { running->Shutdown(std::chrono::system_clock::now()); }

 private:
  // Raw byte buffers stand for both messages, so one handler type fits every method. The
  // descriptor can be captured by reference, as generated descriptors last as long as the program.
  void Offer(Logic& logic, const google::protobuf::MethodDescriptor& method) {
    using Handler = grpc::internal::ServerStreamingHandler<Server, grpc::ByteBuffer, grpc::ByteBuffer>;
    auto handler = std::make_unique<Handler>(
        [&logic, &method](Server*, grpc::ServerContext* context, const grpc::ByteBuffer* request, Writer* writer) {
          return logic.Serve(method, Record(*context, *request), *context, *writer);
        },
        this);
    paths.push_back(fmt::format("/{}/{}", method.service()->full_name(), method.name()));
    AddMethod(std::make_unique<grpc::internal::RpcServiceMethod>(
                  paths.back().c_str(), grpc::internal::RpcMethod::SERVER_STREAMING, handler.release())
                  .release());
  }

  // RpcServiceMethod keeps only the pointer to its path. A list never moves its strings, so the
  // pointers stay good as more are added.
  std::list<std::string> paths;
  std::unique_ptr<grpc::Server> running;
};

LoopbackBackend::LoopbackBackend(int port, const std::string& certificateNames)
    : certificate(authority.Issue(certificateNames)), port(port), logic(std::make_unique<Logic>()) {
  Start();
}

// Defined here, where Logic and Server are complete types. The server member is destroyed before
// the logic that its handlers refer to.
LoopbackBackend::~LoopbackBackend() = default;

void LoopbackBackend::Start() { server = std::make_unique<Server>(*logic, certificate, port); }
void LoopbackBackend::Stop() { server.reset(); }

void LoopbackBackend::ApprovePin() {
  const std::scoped_lock lock(logic->mutex);
  logic->pinApproved = true;
}

void LoopbackBackend::RevokeRefreshTokens() {
  const std::scoped_lock lock(logic->mutex);
  logic->refreshTokens.clear();
}

void LoopbackBackend::Publish(const Wire::EntityValues& values) {
  const std::scoped_lock lock(logic->mutex);
  logic->states.push_back(values.SerializeAsString());
}

void LoopbackBackend::Play(std::string method, Script script) {
  const std::scoped_lock lock(logic->mutex);
  logic->scripts[std::move(method)] = std::move(script);
}

void LoopbackBackend::Restore(const std::string& method) {
  const std::scoped_lock lock(logic->mutex);
  logic->scripts.erase(method);
}

std::vector<LoopbackBackend::Call> LoopbackBackend::Calls(const std::string& method) const {
  const std::scoped_lock lock(logic->mutex);
  // The lookup adds an empty entry for a method that was never called, so that gives an empty
  // list. The copy is made under the lock.
  return logic->calls[method];
}

std::size_t LoopbackBackend::Written(const std::string& method) const {
  const std::scoped_lock lock(logic->mutex);
  return logic->written[method];
}

int LoopbackBackend::OpenCalls() const {
  const std::scoped_lock lock(logic->mutex);
  return logic->openCalls;
}

}  // namespace Corvendale::Testing
