#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "links/mavlink/frame.h"

namespace Corvendale::Links::Mavlink {
namespace {

// What a drone in flight sends most, at full length and in both versions.
std::vector<std::string> FlightFrames() {
  std::vector<std::string> frames;
  for (const MessageId id :
       {MessageId::Heartbeat, MessageId::Attitude, MessageId::GlobalPositionInt, MessageId::GpsRawInt,
        MessageId::HighresImu, MessageId::Altitude, MessageId::BatteryStatus, MessageId::HomePosition}) {
    Message message{id, {1, 1}};
    message.payload.fill(0x5A);
    frames.push_back(EncodeFrame(message, Version::One, 0));
    frames.push_back(EncodeFrame(*DecodeFrame(AsBytes(frames.back())), Version::Two, 0));
  }
  return frames;
}

// The goal is 2 million frames a second.
void DecodeMavlinkFrames(benchmark::State& state) {
  const std::vector<std::string> frames = FlightFrames();
  for (auto _ : state) {
    for (const std::string& frame : frames) {
      auto message = DecodeFrame(AsBytes(frame));
      if (!message) state.SkipWithError("A frame was refused");
      benchmark::DoNotOptimize(message);
    }
  }
  state.SetItemsProcessed(state.iterations() * std::ssize(frames));
}
BENCHMARK(DecodeMavlinkFrames);

}  // namespace
}  // namespace Corvendale::Links::Mavlink
