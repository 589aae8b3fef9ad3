/*
 * Runs requests through libcurl on one worker thread that the clients share. Exchange builds a
 * Transfer, queues it with Worker::Add and waits on its Completion. The worker moves it from
 * `arriving` to `running`, lets curl drive it, and settles the Completion through Finish. Other
 * threads reach the worker through the locked queue, the stop flag and Wake.
 */
#include "core/net/http_client.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <fmt/format.h>

#include "core/async/completion.h"
#include "core/net/url.h"
#include "core/settings/deployment.h"

namespace Corvendale {

namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusFirstRedirect = 300;
constexpr int kStatusNotFound = 404;
constexpr long kMaxRedirects = 5;
constexpr long kMaxConnectionsPerHost = 8;
constexpr long kConnectTimeoutSeconds = 30;
// An upper bound only: network activity, curl's own timers and Wake end the wait sooner.
constexpr int kIdleWaitMs = 60'000;

template <auto Release>
struct Releaser {
  void operator()(auto* handle) const { Release(handle); }
};

// One request with its answer so far. Made on the main thread; from then on it belongs to the worker.
class Transfer {
 public:
  // The parameter `outcome` has been moved from by the time `abandoned` is set, hence
  // this->outcome. That member must stay declared before `abandoned`.
  Transfer(HttpRequest wanted, Completion<HttpResponse> outcome)
      : request(std::move(wanted)), outcome(std::move(outcome)), abandoned(this->outcome.Abandoned()) {
    if (!easy) throw HttpError("Could not create the request");
    SetAddress();
    SetContent();
    // Rounded up, because a fraction of a millisecond cut to 0 would mean no time limit to curl.
    Set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(request.timeout).count()));
    Set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Keeps curl from using signals for timeouts, which does not go with several threads.
    Set(CURLOPT_NOSIGNAL, 1L);
    Set(CURLOPT_QUICK_EXIT, 1L);  // aborting must not wait for a name lookup
    Set(CURLOPT_ACCEPT_ENCODING, "");
    Set(CURLOPT_USERAGENT, "Orvane");
    Set(CURLOPT_ERRORBUFFER, error.data());
    Set(CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    Set(CURLOPT_WRITEDATA, this);
  }
  // Curl holds pointers to this object, its error buffer and its request, so it must stay where it
  // was made.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* Handle() const { return easy.get(); }
  bool IsAbandoned() const { return abandoned.stop_requested(); }

  void Finish(CURLcode result) {
    if (result != CURLE_OK) return outcome.Fail(std::make_exception_ptr(ErrorFor(result)));
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // A file address has no response code, so a transfer that succeeded with status 0 is reported
    // as 200.
    const bool isFile = status == 0;
    outcome.Set({isFile ? kStatusOk : static_cast<int>(status), std::move(received), Date()});
  }

 private:
  // curl_easy_setopt is variadic and converts nothing: numbers must arrive as long or curl_off_t,
  // just as the option expects. Hence the 1L and the casts.
  template <class Value>
  void Set(CURLoption option, Value value) {
    const CURLcode result = curl_easy_setopt(easy.get(), option, value);
    if (result != CURLE_OK) throw HttpError(curl_easy_strerror(result));
  }

  void SetAddress() {
    if (request.url.find("://") == std::string::npos) throw HttpError("The address has no scheme");
    Set(CURLOPT_URL, request.url.c_str());
    Set(CURLOPT_PROTOCOLS_STR, request.allowFile ? "http,https,file" : "http,https");
    // A request that starts with https cannot be redirected to http, and none can be redirected to
    // a file. The comparison ignores case.
    Set(CURLOPT_REDIR_PROTOCOLS_STR, curl_strnequal(request.url.c_str(), "http:", 5) != 0 ? "http,https" : "https");
    // Headers of the caller's and request bodies thus go to the given address alone. Other
    // requests get the redirect itself as their answer.
    Set(CURLOPT_FOLLOWLOCATION, static_cast<long>(request.method == HttpMethod::Get && request.headers.empty()));
    Set(CURLOPT_MAXREDIRS, kMaxRedirects);
    if (const std::string& trusted = Deployment::Current().certificateFile; !trusted.empty()) {
      Set(CURLOPT_CAINFO, trusted.c_str());
      // Without a directory of certificates, the given file is the one source of trusted ones.
      Set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
  }

  void SetContent() {
    bool typed = false;
    for (const auto& [name, value] : request.headers) {
      AddHeader(fmt::format("{}: {}", name, value));
      typed |= curl_strequal(name.c_str(), "content-type") != 0;
    }
    if (request.method != HttpMethod::Get) {
      Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      // Curl does not copy the body, which therefore has to live in `request` as long as the
      // handle. The size is set because a body may hold zero bytes.
      Set(CURLOPT_POSTFIELDS, request.body.data());
      // The body options make the request a POST; this replaces just the method's name.
      if (request.method == HttpMethod::Put) Set(CURLOPT_CUSTOMREQUEST, "PUT");
      // A header without a value suppresses the one that the library would add.
      AddHeader("Expect:");
      if (!typed) AddHeader("Content-Type:");
    }
    Set(CURLOPT_HTTPHEADER, headers.get());
  }

  void AddHeader(const std::string& line) {
    // A line break would start another header, and a zero byte would cut the line short at
    // c_str(). The length is given because the literal itself holds a zero.
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      throw HttpError("A header holds a control character");
    }
    curl_slist* const head = curl_slist_append(headers.get(), line.c_str());
    if (head == nullptr) throw std::bad_alloc();
    // Appending to a list returns the head it already has, so ownership is taken for the first
    // line only.
    if (!headers) headers.reset(head);
  }

  // Called from curl's C code, which no exception may cross.
  static std::size_t OnData(char* data, std::size_t /*one*/, std::size_t size, void* self) noexcept {
    auto& transfer = *static_cast<Transfer*>(self);
    // What has been received never exceeds the limit, so the subtraction cannot wrap. With a limit
    // of 100 and 90 received, 10 more bytes are taken and 11 end the transfer.
    if (size > transfer.request.maxResponseBytes - transfer.received.size()) return CURL_WRITEFUNC_ERROR;
    try {
      transfer.received.append(data, size);
      return size;
    } catch (const std::exception&) {
      return CURL_WRITEFUNC_ERROR;
    }
  }

  std::optional<std::chrono::sys_seconds> Date() const {
    curl_header* header = nullptr;
    // The -1 asks for the last response, the final one after redirects.
    if (curl_easy_header(easy.get(), "Date", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return std::nullopt;
    // Gives -1 for a date it cannot read, which the next check turns into no date.
    const std::time_t time = curl_getdate(header->value, nullptr);
    if (time < 0 || time > std::chrono::system_clock::to_time_t(UtcTime::max())) return std::nullopt;
    return std::chrono::sys_seconds(std::chrono::seconds(time));
  }

  HttpError ErrorFor(CURLcode result) const {
    if (result == CURLE_WRITE_ERROR) {
      return HttpError(fmt::format("The answer is larger than {} bytes", request.maxResponseBytes));
    }
    // Curl's detailed text may quote the address, so it is masked. A file that cannot be read
    // carries 404, as a missing page would.
    return HttpError(MaskUrlSecrets(error.front() != '\0' ? error.data() : curl_easy_strerror(result)),
                     result == CURLE_FILE_COULDNT_READ_FILE ? kStatusNotFound : 0);
  }

  const HttpRequest request;
  const Completion<HttpResponse> outcome;
  const std::stop_token abandoned;
  std::string received;
  std::array<char, CURL_ERROR_SIZE> error{};
  std::unique_ptr<curl_slist, Releaser<curl_slist_free_all>> headers;
  // Declared last, so that it is destroyed first, while the headers and buffers it points to still
  // exist.
  std::unique_ptr<CURL, Releaser<curl_easy_cleanup>> easy{curl_easy_init()};
};

Task<std::string> BodyOf(Task<HttpResponse> exchange) {
  HttpResponse response = co_await exchange;
  response.EnsureSuccess();
  co_return std::move(response.body);
}

}  // namespace

// The thread that drives every transfer. It starts with the first of them.
class HttpClient::Worker {
 public:
  Worker() {
    // A static local, so that curl is set up once in the process, before the first handle is made.
    [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    multi.reset(curl_multi_init());
    if (!multi) throw HttpError("Could not start the HTTP client");
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
  }

  ~Worker() {
    // Set before waking, so that the thread sees it when its wait ends.
    stopping = true;
    Wake();
    if (thread.joinable()) thread.join();
  }

  void Add(std::unique_ptr<Transfer> transfer) {
    {
      const std::scoped_lock lock(mutex);
      arriving.push_back(std::move(transfer));
    }
    // `thread` is not guarded by the mutex, so calls to Add must not overlap.
    if (!thread.joinable()) thread = std::thread([this] { Run(); });
    Wake();
  }

  // Curl allows this call from any thread. A wake that comes before the poll is not lost: the next
  // poll returns at once.
  void Wake() { curl_multi_wakeup(multi.get()); }

 private:
  void Run() {
    while (!stopping) {
      AdmitArrivals();
      RemoveIf([](const Transfer& transfer) { return transfer.IsAbandoned(); });
      int unfinished = 0;
      curl_multi_perform(multi.get(), &unfinished);
      FinishCompleted();
      curl_multi_poll(multi.get(), nullptr, 0, kIdleWaitMs, nullptr);
    }
    // Takes the remaining handles out of `multi` before they are freed.
    RemoveIf([](const Transfer&) { return true; });
  }

  void AdmitArrivals() {
    const std::scoped_lock lock(mutex);
    for (auto& transfer : arriving) {
      if (curl_multi_add_handle(multi.get(), transfer->Handle()) == CURLM_OK) {
        running.push_back(std::move(transfer));
      } else {
        // Fails the request that curl did not accept, so that its caller does not wait for an
        // answer.
        transfer->Finish(CURLE_FAILED_INIT);
      }
    }
    arriving.clear();
  }

  void FinishCompleted() {
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      // The handle and result are copied into the lambda, since removing the handle makes
      // `message` invalid.
      RemoveIf([done = message->easy_handle, result = message->data.result](Transfer& transfer) {
        if (transfer.Handle() != done) return false;
        transfer.Finish(result);
        return true;
      });
    }
  }

  template <class Predicate>
  void RemoveIf(Predicate isOver) {
    std::erase_if(running, [&](const std::unique_ptr<Transfer>& transfer) {
      if (!isOver(*transfer)) return false;
      // A handle must leave `multi` before erasing destroys its Transfer.
      curl_multi_remove_handle(multi.get(), transfer->Handle());
      return true;
    });
  }

  // Declared first, so that it outlives the transfers in both lists.
  std::unique_ptr<CURLM, Releaser<curl_multi_cleanup>> multi;
  std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> arriving;  // guarded by mutex
  std::vector<std::unique_ptr<Transfer>> running;   // the worker's thread only
  std::atomic<bool> stopping = false;
  std::thread thread;
};

bool HttpResponse::IsSuccess() const { return status >= kStatusOk && status < kStatusFirstRedirect; }

void HttpResponse::EnsureSuccess() const {
  if (!IsSuccess()) throw HttpError(fmt::format("HTTP status {}", status), status);
}

HttpClient::HttpClient() {
  // Weak, so the worker ends with the last client or exchange that holds it, and a later client
  // starts a new one.
  static std::weak_ptr<Worker> shared;
  worker = shared.lock();
  if (!worker) shared = worker = std::make_shared<Worker>();
}

// The exchange gets its own share of the worker, so a request outlives a temporary client, as in
// `HttpClient().Fetch(...)`.
Task<HttpResponse> HttpClient::Send(HttpRequest request) const { return Exchange(worker, std::move(request)); }

Task<std::string> HttpClient::Fetch(HttpRequest request) const { return BodyOf(Send(std::move(request))); }

Task<HttpResponse> HttpClient::Exchange(std::shared_ptr<Worker> worker, HttpRequest request) {
  const Completion<HttpResponse> outcome;
  // Without this wake, an abandoned transfer could stay until the worker's wait ended by itself.
  const std::stop_callback abort(outcome.Abandoned(), [&worker] { worker->Wake(); });
  // If the request is not valid, the constructor throws here and nothing is queued.
  worker->Add(std::make_unique<Transfer>(std::move(request), outcome));
  co_return co_await outcome.Wait();
}

}  // namespace Corvendale
