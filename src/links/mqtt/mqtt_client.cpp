#include "links/mqtt/mqtt_client.h"

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include "core/async/sleep.h"
#include "core/net/name_lookup.h"
#include "core/settings/deployment.h"

namespace Corvendale::Links {
namespace {

constexpr Duration kConnectTimeout = 15s;
constexpr Duration kPauseAfterLoss = 1s;
constexpr Duration kPauseAfterFailure = 5s;
constexpr int kKeepAliveSeconds = 15;
constexpr int kPollMilliseconds = 50;  // how long a stop request may go unseen
constexpr int kAtMostOnce = 0;

void Check(int status) {
  if (status != MOSQ_ERR_SUCCESS) throw std::runtime_error(mosquitto_strerror(status));
}

bool IsAddress(const std::string& host) {
  std::array<unsigned char, sizeof(in6_addr)> bytes{};
  return inet_pton(AF_INET, host.c_str(), bytes.data()) == 1 || inet_pton(AF_INET6, host.c_str(), bytes.data()) == 1;
}

// Each address of the broker's name, in the order in which the system would try them; none if stopped first, which
// does not wait for the resolver to give up on a name that no server answers.
std::optional<std::vector<std::string>> Addresses(const std::string& host, const std::stop_token& stop) {
  const NameLookup lookup(host, {.socketType = SOCK_STREAM});
  while (!lookup.WaitFor(std::chrono::milliseconds(kPollMilliseconds))) {
    if (stop.stop_requested()) return std::nullopt;
  }
  return lookup.Addresses();
}

// libmosquitto names the address that it connects to in the handshake; the broker's name goes in its place, or none
// where the client was given an address.
void NameTheBroker(const SSL* handshake, int where, int /*value*/) {
  if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
  // The handshake is not constant; OpenSSL only hands it over so.
  SSL* ssl = const_cast<SSL*>(handshake);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  SSL_set_tlsext_host_name(ssl, X509_VERIFY_PARAM_get0_host(SSL_get0_param(ssl), 0));
}

// Trusts what the deployment trusts, and checks that the certificate bears the name that the client was given,
// whichever of its addresses it connects to.
std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> TlsContext(const std::string& host) {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!context) throw std::runtime_error("Could not set up TLS");
  const std::string trusted = Deployment::Current().TrustedCertificateFile();
  if (SSL_CTX_load_verify_locations(context.get(), trusted.c_str(), nullptr) != 1) {
    throw std::runtime_error("Could not load the trusted certificates from " + trusted);
  }
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  X509_VERIFY_PARAM* check = SSL_CTX_get0_param(context.get());
  const bool isSet = IsAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) == 1
                                     : X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size()) == 1;
  if (!isSet) throw std::runtime_error("Could not set up TLS for " + host);
  SSL_CTX_set_info_callback(context.get(), NameTheBroker);
  return context;
}

}  // namespace

// One attempt to reach the broker at one of its addresses, and the conversation that follows.
class MqttClient::Connection {
 public:
  Connection(const MqttClient& owner, std::string address) : owner(owner), address(std::move(address)) {
    if (!handle) throw std::runtime_error("Could not create the MQTT client");
    mosquitto_connect_callback_set(
        handle.get(), [](mosquitto*, void* self, int answer) { static_cast<Connection*>(self)->answer = answer; });
    mosquitto_message_callback_set(handle.get(), [](mosquitto*, void* self, const mosquitto_message* message) {
      static_cast<Connection*>(self)->Deliver(*message);
    });
    Check(mosquitto_username_pw_set(handle.get(), owner.options.username.c_str(), owner.options.password.c_str()));
    // libmosquitto keeps a reference of its own.
    Check(mosquitto_int_option(handle.get(), MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0));
    Check(mosquitto_void_option(handle.get(), MOSQ_OPT_SSL_CTX, TlsContext(owner.options.host).get()));
  }

  // False if stopped first; throws if the broker cannot be reached or refuses.
  bool Open(const std::stop_token& stop) {
    Check(mosquitto_connect_async(handle.get(), address.c_str(), owner.options.port, kKeepAliveSeconds));
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    while (!answer) {
      if (stop.stop_requested()) return false;
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("The broker did not answer.");
      const int status = Poll();
      if (answer) break;
      Check(status);
      if (SocketIsDead()) throw std::runtime_error("The broker cannot be reached.");
    }
    if (*answer != 0) throw std::runtime_error(mosquitto_connack_string(*answer));
    return true;
  }

  void Subscribe() {
    std::vector<std::string> topics = owner.options.topics;
    std::vector<char*> filters;
    filters.reserve(topics.size());
    for (std::string& topic : topics) filters.push_back(topic.data());
    Check(mosquitto_subscribe_multiple(handle.get(), nullptr, static_cast<int>(filters.size()), filters.data(),
                                       kAtMostOnce, 0, nullptr));
  }

  // Returns when the connection drops or a stop is requested.
  void Serve(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      if (Poll() != MOSQ_ERR_SUCCESS) return;
    }
    mosquitto_disconnect(handle.get());
  }

 private:
  int Poll() { return mosquitto_loop(handle.get(), kPollMilliseconds, 1); }

  // libmosquitto overlooks a TCP connection that fails before the TLS handshake, and would poll it without pause.
  bool SocketIsDead() const {
    pollfd socket{.fd = mosquitto_socket(handle.get())};
    return poll(&socket, 1, 0) > 0 && (socket.revents & (POLLHUP | POLLERR)) != 0;
  }

  void Deliver(const mosquitto_message& message) const noexcept {
    try {
      owner.receiver({static_cast<const char*>(message.payload), static_cast<std::size_t>(message.payloadlen)});
    } catch (...) {
      owner.log.Error(std::current_exception(), "Failed to parse incoming data");
    }
  }

  const MqttClient& owner;
  const std::string address;
  std::optional<int> answer;  // the broker's to the connection request; 0 accepts
  std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)> handle{mosquitto_new(nullptr, true, this),
                                                                  mosquitto_destroy};
};

MqttClient::MqttClient(MqttOptions options, Logger log, Receiver receiver)
    : options(std::move(options)), log(std::move(log)), receiver(std::move(receiver)) {
  [[maybe_unused]] static const int initialized = mosquitto_lib_init();
  thread = std::jthread([this](const std::stop_token& stop) { Run(stop); });
}

// Tries each of the broker's addresses in turn, as a TCP client would.
std::unique_ptr<MqttClient::Connection> MqttClient::Reach(const std::stop_token& stop) const {
  const std::optional<std::vector<std::string>> addresses = Addresses(options.host, stop);
  if (!addresses) return nullptr;
  std::string failures;
  for (const std::string& address : *addresses) {
    try {
      auto connection = std::make_unique<Connection>(*this, address);
      if (!connection->Open(stop)) return nullptr;
      return connection;
    } catch (const std::exception& failure) {
      failures += fmt::format("{}{} ({})", failures.empty() ? "" : "; ", failure.what(), address);
    }
  }
  throw std::runtime_error(failures);
}

void MqttClient::Run(const std::stop_token& stop) const {
  while (!stop.stop_requested()) {
    Duration pause = kPauseAfterLoss;
    try {
      const std::unique_ptr<Connection> connection = Reach(stop);
      if (!connection) return;
      log.Info("Connection started");
      connection->Subscribe();
      connection->Serve(stop);
      if (!stop.stop_requested()) log.Info("Connection lost, reconnecting");
    } catch (const std::exception& failure) {
      log.Warning("Connection failed, trying again: {}", failure.what());
      pause = kPauseAfterFailure;
    }
    SleepUnlessStopped(stop, pause);
  }
}

}  // namespace Corvendale::Links
