#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/rpc/backend_channel.h"
#include "core/records/uuid.h"
#include "tests/support/web/certificates.h"

namespace Corvendale::Testing {

// A real gRPC server over TLS on 127.0.0.1, with an authority of its own. It logs one user in by password or PIN,
// checks the authorization of every call, relays entity values between its clients and records what it is asked.
// Methods go by their bare names, such as "EntityValuesSend".
class LoopbackBackend {
 public:
  static constexpr const char* kHost = "127.0.0.1";
  static constexpr const char* kUsername = "pilot";
  static constexpr const char* kPassword = "tailwind";
  static constexpr const char* kPin = "K7Q2XM";
  // Issued tokens are these with a number; the bare access token is always good.
  static constexpr const char* kAccessToken = "access-secret-";
  static constexpr const char* kRefreshToken = "refresh-secret-";
  static constexpr Uuid kAccountId{0x0123456789ABCDEF, 0xFEDCBA9876543210};

  struct Call {
    std::string authorization;
    std::string request;
  };

  // What a method does in place of its usual work.
  struct Script {
    std::vector<std::string> replies;  // serialized
    Backend::StatusCode status = Backend::StatusCode::OK;
    bool stall = false;  // after the replies, until the client gives up
  };

  // Listens on return. Port 0 takes a free one; the real program needs Backend::kBackendPort.
  explicit LoopbackBackend(int port = 0, const std::string& certificateNames = "IP:127.0.0.1");
  ~LoopbackBackend();

  // `Authority().Trust()` before a client is made in this process; `Authority().File()` for SSL_CERT_FILE.
  const CertificateAuthority& Authority() const { return authority; }
  // For other servers that the program is to trust along with this one.
  CertificateAuthority& Authority() { return authority; }
  int Port() const { return port; }
  std::string Address() const { return Backend::BackendAddress(kHost, port); }

  // Goes down and comes up again, on the same port and with all that it knows.
  void Stop();
  void Start();

  void ApprovePin();
  void RevokeRefreshTokens();
  // As if another client had sent it.
  void Publish(const Wire::EntityValues& values);

  void Play(std::string method, Script script);
  void Fail(std::string method, Backend::StatusCode status) { Play(std::move(method), {.status = status}); }
  void Stall(std::string method) { Play(std::move(method), {.stall = true}); }
  void Restore(const std::string& method);

  std::vector<Call> Calls(const std::string& method) const;
  std::size_t Count(const std::string& method) const { return Calls(method).size(); }
  // The replies that the transport has taken, which it does only as fast as the client reads.
  std::size_t Written(const std::string& method) const;
  // The calls that have not ended yet.
  int OpenCalls() const;

  template <class Message>
  std::vector<Message> Requests(const std::string& method) const {
    std::vector<Message> requests;
    for (const Call& call : Calls(method)) requests.emplace_back().ParseFromString(call.request);
    return requests;
  }

 private:
  class Logic;
  class Server;

  CertificateAuthority authority;
  ServerCertificate certificate;
  int port;
  std::unique_ptr<Logic> logic;
  std::unique_ptr<Server> server;
};

}  // namespace Corvendale::Testing
