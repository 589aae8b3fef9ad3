#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/web/certificates.h"

namespace Corvendale::Testing {

struct WebRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::string path;
  std::map<std::string, std::string> query;    // unescaped
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct WebReply {
  int status = 200;
  std::string body;
  std::map<std::string, std::string> headers;
  // Holds the reply back until WebServer::Release or the server's end.
  bool stall = false;
  // Sends the headers and the first half of the body, then drops the connection, as a server that dies would.
  bool cut = false;
};

// A real HTTP or HTTPS server on 127.0.0.1 that records every request. It listens once it is constructed, and answers
// 404 where it has no handler. Port 0 takes a free one.
class WebServer {
 public:
  using Handler = std::function<WebReply(const WebRequest&)>;

  explicit WebServer(int port = 0);
  explicit WebServer(const ServerCertificate& certificate, int port = 0);
  ~WebServer();

  // Answers every path that starts with the prefix; the longest prefix wins. Handlers run on the server's threads.
  void Handle(std::string pathPrefix, Handler handler);
  void Reply(std::string pathPrefix, WebReply reply);
  void Serve(std::string pathPrefix, std::string body) { Reply(std::move(pathPrefix), {.body = std::move(body)}); }
  // Lets the stalled replies go, and later ones too.
  void Release();

  int Port() const;
  // "127.0.0.1:PORT"
  std::string Host() const;
  std::string Url(std::string_view path = "") const;
  std::vector<WebRequest> Requests() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace Corvendale::Testing
