/*
 * Runs an httplib server on a thread of its own and answers each request through a handler chosen
 * by path prefix. The constructor of State binds the port, starts the listener and returns once
 * the server runs, so a client may connect at once. A GET, POST or PUT is copied, recorded and
 * matched under the mutex, handled without it, and then held back if its reply stalls. Ending the
 * server takes two steps in order: the stalled replies are released, then the server is stopped.
 */
#include "tests/support/web/web_server.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <ranges>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

namespace Corvendale::Testing {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr int kStatusNotFound = 404;
constexpr std::size_t kThreads = 16;

WebRequest Copy(const httplib::Request& request) {
  WebRequest copy{request.method, request.target, request.path, {request.params.begin(), request.params.end()}};
  for (auto [key, value] : request.headers) {
    std::string name = key;
    // The letter is taken as unsigned because std::tolower is undefined for negative values. Names
    // that differ only in case fall together here, and the value met last stays.
    std::ranges::transform(name, name.begin(), [](unsigned char letter) { return std::tolower(letter); });
    copy.headers[name] = value;
  }
  copy.body = request.body;
  return copy;
}

}  // namespace

struct WebServer::State {
  State(std::unique_ptr<httplib::Server> made, std::string scheme, int wantedPort)
      : server(std::move(made)), scheme(std::move(scheme)), port(wantedPort) {
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
      const WebReply reply = Answer(Copy(request));
      response.status = reply.status;
      response.headers.insert(reply.headers.begin(), reply.headers.end());
      if (!reply.cut) {
        response.body = reply.body;
        return;
      }
      // A provider that fails ends the connection where it stands.
      response.set_content_provider(reply.body.size(), "application/octet-stream",
                                    [body = reply.body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      // The response announces the full size, so for a body of 10
                                      // bytes the client is promised 10 and gets 5.
                                      sink.write(body.data(), body.size() / 2);
                                      return false;
                                    });
    };
    server->Get(".*", answer).Post(".*", answer).Put(".*", answer);
    // One request per connection: an idle one would hold up the server's end.
    server->set_keep_alive_max_count(1);
    // The server takes ownership of the raw pointer. A stalled reply keeps its thread, so sixteen
    // can wait before further requests queue up.
    server->new_task_queue = [] { return std::make_unique<httplib::ThreadPool>(kThreads).release(); };
    if (port == 0) {
      port = server->bind_to_any_port(kLoopback);
    } else if (!server->bind_to_port(kLoopback, port)) {
      port = -1;
    }
    if (port < 0) throw std::runtime_error("The web server could not listen");
    // The port is final before this thread starts, which is why Port can read it without the lock.
    listener = std::jthread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::yield();
  }

  Handler Admit(const WebRequest& request) {
    const std::scoped_lock lock(mutex);
    requests.push_back(request);
    // A longer prefix sorts after a shorter one that it begins with, so the reverse order meets
    // the longest match first: for "/a/b/c", "/a/b" comes before "/a". An empty prefix comes last
    // and catches the rest.
    for (const auto& [prefix, handler] : handlers | std::views::reverse) {
      if (request.path.starts_with(prefix)) return handler;
    }
    return nullptr;
  }

  WebReply Answer(const WebRequest& request) {
    // The handler is a copy and runs without the lock, so it may call Handle or Requests, and
    // replacing it meanwhile does no harm to this call.
    const Handler handler = Admit(request);
    WebReply reply = handler ? handler(request) : WebReply{.status = kStatusNotFound};
    std::unique_lock lock(mutex);
    // A reply that does not stall passes straight through. Once released is set it stays set, so
    // later stalls pass too.
    wake.wait(lock, [&] { return !reply.stall || released; });
    return reply;
  }

  std::unique_ptr<httplib::Server> server;
  std::string scheme;
  int port;
  std::mutex mutex;
  std::condition_variable wake;
  std::map<std::string, Handler> handlers;  // these three are guarded by mutex
  std::vector<WebRequest> requests;
  bool released = false;
  // Declared last so that it is destroyed, and thereby joined, first, while the members its thread
  // uses still exist.
  std::jthread listener;
};

WebServer::WebServer(int port) : state(std::make_unique<State>(std::make_unique<httplib::Server>(), "http", port)) {}

WebServer::WebServer(const ServerCertificate& certificate, int port)
    : state(std::make_unique<State>(
          std::make_unique<httplib::SSLServer>(certificate.certificateFile.c_str(), certificate.keyFile.c_str()),
          "https", port)) {}

WebServer::~WebServer() {
  // Must come before the stop: a worker still waiting on a stalled reply would keep the listener
  // from ending, and its join would hang.
  Release();
  state->server->stop();
}

void WebServer::Handle(std::string pathPrefix, Handler handler) {
  const std::scoped_lock lock(state->mutex);
  // A second handler for the same prefix replaces the first.
  state->handlers[std::move(pathPrefix)] = std::move(handler);
}

void WebServer::Reply(std::string pathPrefix, WebReply reply) {
  Handle(std::move(pathPrefix), [reply = std::move(reply)](const WebRequest&) { return reply; });
}

void WebServer::Release() {
  const std::scoped_lock lock(state->mutex);
  state->released = true;
  state->wake.notify_all();
}

int WebServer::Port() const { return state->port; }
std::string WebServer::Host() const { return fmt::format("{}:{}", kLoopback, Port()); }
std::string WebServer::Url(std::string_view path) const {
  return fmt::format("{}://{}{}", state->scheme, Host(), path);
}

std::vector<WebRequest> WebServer::Requests() const {
  const std::scoped_lock lock(state->mutex);
  return state->requests;
}

}  // namespace Corvendale::Testing
