#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "core/net/endpoint.h"

namespace Corvendale::Testing {

// Every port on loopback on which the program takes datagrams from anyone, the telemetry port first, and the ports
// that its answers go to.
std::vector<Endpoint> ListeningPorts();

// Random bytes, random bytes behind a start that one of the parsers recognises, and `good` cut short.
class GarbageDatagrams {
 public:
  GarbageDatagrams(std::string good, unsigned seed) : good(std::move(good)), random(seed) {}

  std::string Next();

 private:
  std::size_t Below(std::size_t end) { return std::uniform_int_distribution<std::size_t>(0, end - 1)(random); }

  std::string good;
  std::mt19937 random;
};

}  // namespace Corvendale::Testing
