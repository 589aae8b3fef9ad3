#include "tests/links/support/mqtt_broker.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <mosquitto.h>

#include "tests/support/waiting.h"

namespace Corvendale::Testing {
namespace {

constexpr int kOpenPort = 1883;  // for Publish: no TLS, no account

auto ConnectToOpenPort() {
  std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)> client(mosquitto_new(nullptr, true, nullptr),
                                                                  mosquitto_destroy);
  if (!PumpUntil(
          [&] { return mosquitto_connect(client.get(), MqttBroker::kHost, kOpenPort, 60) == MOSQ_ERR_SUCCESS; })) {
    throw std::runtime_error("mosquitto does not listen");
  }
  return client;
}

}  // namespace

MqttBroker::MqttBroker(const ServerCertificate& certificate) {
  const std::string passwords = folder / "passwords";
  const std::string configuration = folder / "mosquitto.conf";
  ChildProcess({"mosquitto_passwd", "-c", "-b", passwords, kUser, kPassword}).WaitForExit();
  WriteFile(configuration, fmt::format("per_listener_settings true\nuser root\nlog_dest none\n"
                                       "listener {} {}\ncertfile {}\nkeyfile {}\npassword_file {}\n"
                                       "listener {} {}\nallow_anonymous true\n",
                                       kPort, kHost, certificate.certificateFile.string(), certificate.keyFile.string(),
                                       passwords, kOpenPort, kHost));
  process.emplace(std::vector<std::string>{"/usr/sbin/mosquitto", "-c", configuration});
  ConnectToOpenPort();
}

void MqttBroker::Publish(const std::string& topic, const std::string& payload) const {
  const auto client = ConnectToOpenPort();
  bool acknowledged = false;
  mosquitto_user_data_set(client.get(), &acknowledged);
  mosquitto_publish_callback_set(client.get(), [](mosquitto*, void* flag, int) { *static_cast<bool*>(flag) = true; });
  mosquitto_publish(client.get(), nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, true);
  while (!acknowledged) {
    if (mosquitto_loop(client.get(), 100, 1) != MOSQ_ERR_SUCCESS) throw std::runtime_error("Could not publish");
  }
}

}  // namespace Corvendale::Testing
