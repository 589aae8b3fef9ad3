#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/async/clock.h"
#include "core/async/task.h"

namespace Corvendale {

enum class HttpMethod { Get, Post, Put };

struct HttpRequest {
  static constexpr std::size_t kDefaultMaxResponseBytes = 64 * 1024 * 1024;

  HttpMethod method = HttpMethod::Get;
  std::string url;
  // Only a GET without headers follows redirects, so that no key or body reaches another host.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // For the whole exchange, in real time; zero for no limit.
  Duration timeout = 30s;
  // Counted after decompression.
  std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
  // Lets the URL be a file:// one. Never set it for an address that came from outside.
  bool allowFile = false;
};

// An exchange that gave no usable answer. The message never holds the URL.
class HttpError : public std::runtime_error {
 public:
  explicit HttpError(const std::string& message, int status = 0) : std::runtime_error(message), status(status) {}

  // The server's status, 404 for a file that cannot be read, or 0 if there was no answer.
  int Status() const { return status; }

 private:
  int status;
};

struct HttpResponse {
  int status = 0;
  std::string body;
  std::optional<std::chrono::sys_seconds> date;  // the server's clock, if it told it

  bool IsSuccess() const;
  // Throws HttpError unless the status is 2xx.
  void EnsureSuccess() const;
};

// Makes HTTP and HTTPS requests from the main thread without blocking it. All clients share one thread and its
// connections; the thread ends with the last of them. Cancelling a task aborts its transfer. Certificates are always
// verified, against Deployment::certificateFile or the system's.
//
//   HttpRequest request{.url = address, .timeout = 10s};
//   const std::string json = co_await http.Fetch(std::move(request));
class HttpClient {
 public:
  HttpClient();

  // Gives the answer whatever its status; throws HttpError if there is none.
  Task<HttpResponse> Send(HttpRequest request) const;
  // Gives the body of a 2xx answer; throws HttpError otherwise.
  Task<std::string> Fetch(HttpRequest request) const;

 private:
  class Worker;
  static Task<HttpResponse> Exchange(std::shared_ptr<Worker> worker, HttpRequest request);

  std::shared_ptr<Worker> worker;
};

}  // namespace Corvendale
