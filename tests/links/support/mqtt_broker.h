#pragma once

#include <string>

#include <sys/types.h>

#include "tests/support/files.h"
#include "tests/support/web/certificates.h"

namespace Corvendale::Testing {

// A real mosquitto on this machine, with TLS and one account.
class MqttBroker {
 public:
  static constexpr int kPort = 8883;
  static constexpr const char* kUser = "pilot";
  static constexpr const char* kPassword = "crosswind-19";

  // Returns once the broker listens.
  explicit MqttBroker(const ServerCertificate& certificate);
  ~MqttBroker();
  MqttBroker(const MqttBroker&) = delete;
  MqttBroker& operator=(const MqttBroker&) = delete;

  // The broker retains the message, so it reaches a client that subscribes later.
  void Publish(const std::string& topic, const std::string& payload) const;

 private:
  TemporaryFolder folder;
  pid_t process = 0;
};

}  // namespace Corvendale::Testing
