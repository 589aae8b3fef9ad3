#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/async/clock.h"
#include "core/logging/logger.h"

namespace Corvendale::Links {

struct MqttOptions {
  std::string host;
  int port = 0;
  std::string username;
  std::string password;
  std::vector<std::string> topics;
};

// Keeps a subscription to an MQTT broker up, over TLS and on a thread of its own, for as long as it exists. The
// broker's certificate must bear its name and be trusted by the system or by SSL_CERT_FILE.
class MqttClient {
 public:
  // Called on the client's thread. An exception is logged and costs that message.
  using Receiver = std::function<void(std::string_view payload)>;

  MqttClient(MqttOptions options, Logger log, Receiver receiver);

 private:
  class Connection;

  std::unique_ptr<Connection> Reach(const std::stop_token& stop) const;
  void Run(const std::stop_token& stop) const;

  MqttOptions options;
  Logger log;
  Receiver receiver;
  std::jthread thread;
};

}  // namespace Corvendale::Links
