#include "core/net/name_lookup.h"

#include <array>
#include <mutex>
#include <utility>

#include <fmt/format.h>
#include <netdb.h>

#include "core/net/endpoint.h"

namespace Corvendale {

struct NameLookup::Request {
  std::string host;
  addrinfo hints{};
  gaicb lookup{};

  ~Request() {
    if (lookup.ar_result != nullptr) freeaddrinfo(lookup.ar_result);
  }
};

namespace {

bool HasEnded(gaicb& lookup) { return gai_error(&lookup) != EAI_INPROGRESS; }

// Lookups that were dropped unfinished, freed once the resolver is done with them. Never destroyed: the resolver may
// still write into them as the program ends.
std::mutex leftMutex;
auto* const leftRequests = new std::vector<std::unique_ptr<NameLookup::Request>>;  // guarded by leftMutex

}  // namespace

NameLookup::NameLookup(std::string host, LookupHints hints) : request(std::make_unique<Request>()) {
  request->host = std::move(host);
  request->hints.ai_family = hints.family;
  request->hints.ai_socktype = hints.socketType;
  request->lookup.ar_name = request->host.c_str();
  request->lookup.ar_request = &request->hints;
  std::array<gaicb*, 1> list{&request->lookup};
  if (const int status = getaddrinfo_a(GAI_NOWAIT, list.data(), 1, nullptr); status != 0) {
    throw SocketError(fmt::format("{} cannot be resolved: {}", request->host, gai_strerror(status)));
  }
}

NameLookup::~NameLookup() {
  const std::scoped_lock lock(leftMutex);
  std::erase_if(*leftRequests, [](const std::unique_ptr<Request>& left) { return HasEnded(left->lookup); });
  if (gai_cancel(&request->lookup) == EAI_NOTCANCELED) leftRequests->push_back(std::move(request));
}

bool NameLookup::IsDone() const { return HasEnded(request->lookup); }

bool NameLookup::WaitFor(Duration limit) const {
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
  const timespec wait{.tv_sec = nanoseconds / 1'000'000'000, .tv_nsec = nanoseconds % 1'000'000'000};
  const std::array<const gaicb*, 1> list{&request->lookup};
  if (!IsDone()) gai_suspend(list.data(), 1, &wait);
  return IsDone();
}

std::vector<std::string> NameLookup::Addresses() const {
  if (const int status = gai_error(&request->lookup); status != 0) {
    throw SocketError(fmt::format("{} cannot be resolved: {}", request->host, gai_strerror(status)));
  }
  std::vector<std::string> addresses;
  for (const addrinfo* entry = request->lookup.ar_result; entry != nullptr; entry = entry->ai_next) {
    std::array<char, NI_MAXHOST> text{};
    if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text.data(), text.size(), nullptr, 0, NI_NUMERICHOST) == 0) {
      addresses.emplace_back(text.data());
    }
  }
  return addresses;
}

}  // namespace Corvendale
