#pragma once

#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/web/certificates.h"

namespace Corvendale::Testing {

// A real mosquitto on this machine, with TLS and one account.
class MqttBroker {
 public:
  // Where it listens: on the IPv4 loopback alone.
  static constexpr const char* kHost = "127.0.0.1";
  static constexpr int kPort = 8883;
  static constexpr const char* kUser = "pilot";
  static constexpr const char* kPassword = "crosswind-19";

  // Returns once the broker listens.
  explicit MqttBroker(const ServerCertificate& certificate);

  // The broker retains the message, so it reaches a client that subscribes later.
  void Publish(const std::string& topic, const std::string& payload) const;

  // To kill or stop it.
  ChildProcess& Process() { return *process; }

 private:
  TemporaryFolder folder;
  std::optional<ChildProcess> process;
};

}  // namespace Corvendale::Testing
