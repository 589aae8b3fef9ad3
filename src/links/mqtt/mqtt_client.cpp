#include "links/mqtt/mqtt_client.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include <mosquitto.h>
#include <poll.h>

#include "core/async/sleep.h"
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

}  // namespace

// One attempt to reach the broker, and the conversation that follows.
class MqttClient::Connection {
 public:
  explicit Connection(const MqttClient& owner) : owner(owner) {
    if (!handle) throw std::runtime_error("Could not create the MQTT client");
    mosquitto_connect_callback_set(
        handle.get(), [](mosquitto*, void* self, int answer) { static_cast<Connection*>(self)->answer = answer; });
    mosquitto_message_callback_set(handle.get(), [](mosquitto*, void* self, const mosquitto_message* message) {
      static_cast<Connection*>(self)->Deliver(*message);
    });
    Check(mosquitto_username_pw_set(handle.get(), owner.options.username.c_str(), owner.options.password.c_str()));
    const std::string trusted = Deployment::Current().TrustedCertificateFile();
    Check(mosquitto_tls_set(handle.get(), trusted.c_str(), nullptr, nullptr, nullptr, nullptr));
  }

  // False if stopped first; throws if the broker cannot be reached or refuses.
  bool Open(const std::stop_token& stop) {
    Check(mosquitto_connect_async(handle.get(), owner.options.host.c_str(), owner.options.port, kKeepAliveSeconds));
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
  std::optional<int> answer;  // the broker's to the connection request; 0 accepts
  std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)> handle{mosquitto_new(nullptr, true, this),
                                                                  mosquitto_destroy};
};

MqttClient::MqttClient(MqttOptions options, Logger log, Receiver receiver)
    : options(std::move(options)), log(std::move(log)), receiver(std::move(receiver)) {
  [[maybe_unused]] static const int initialized = mosquitto_lib_init();
  thread = std::jthread([this](const std::stop_token& stop) { Run(stop); });
}

void MqttClient::Run(const std::stop_token& stop) const {
  while (!stop.stop_requested()) {
    Duration pause = kPauseAfterLoss;
    try {
      Connection connection(*this);
      if (!connection.Open(stop)) return;
      log.Info("Connection started");
      connection.Subscribe();
      connection.Serve(stop);
      if (!stop.stop_requested()) log.Info("Connection lost, reconnecting");
    } catch (const std::exception& failure) {
      log.Warning("Connection failed, trying again: {}", failure.what());
      pause = kPauseAfterFailure;
    }
    SleepUnlessStopped(stop, pause);
  }
}

}  // namespace Corvendale::Links
