#include "tests/links/support/mqtt_broker.h"

#include <csignal>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <mosquitto.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/waiting.h"

namespace Corvendale::Testing {
namespace {

constexpr int kOpenPort = 1883;  // for Publish: no TLS, no account

// The process ends with this one at the latest.
pid_t Spawn(std::vector<std::string> command) {
  command.insert(command.begin(), {"setpriv", "--pdeathsig", "KILL"});
  std::vector<char*> arguments;
  for (std::string& word : command) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  pid_t process = 0;
  if (posix_spawnp(&process, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0) {
    throw std::runtime_error("Could not start a process");
  }
  return process;
}

auto ConnectToOpenPort() {
  std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)> client(mosquitto_new(nullptr, true, nullptr),
                                                                  mosquitto_destroy);
  if (!PumpUntil([&] { return mosquitto_connect(client.get(), "127.0.0.1", kOpenPort, 60) == MOSQ_ERR_SUCCESS; })) {
    throw std::runtime_error("mosquitto does not listen");
  }
  return client;
}

}  // namespace

MqttBroker::MqttBroker(const ServerCertificate& certificate) {
  const std::string passwords = folder / "passwords";
  const std::string configuration = folder / "mosquitto.conf";
  waitpid(Spawn({"mosquitto_passwd", "-c", "-b", passwords, kUser, kPassword}), nullptr, 0);
  WriteFile(configuration, fmt::format("per_listener_settings true\nuser root\nlog_dest none\n"
                                       "listener {} 127.0.0.1\ncertfile {}\nkeyfile {}\npassword_file {}\n"
                                       "listener {} 127.0.0.1\nallow_anonymous true\n",
                                       kPort, certificate.certificateFile.string(), certificate.keyFile.string(),
                                       passwords, kOpenPort));
  process = Spawn({"/usr/sbin/mosquitto", "-c", configuration});
  ConnectToOpenPort();
}

MqttBroker::~MqttBroker() {
  kill(process, SIGKILL);
  waitpid(process, nullptr, 0);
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
