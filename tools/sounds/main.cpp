// Synthesises the program's sound cues: make_sounds FOLDER

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <string_view>
#include <vector>

namespace {

constexpr int kSampleRate = 48000;
constexpr double kTurn = 2 * std::numbers::pi;

using Samples = std::vector<double>;

// A struck tone that glides from one pitch to another while it dies away.
struct Note {
  double startSeconds;
  double seconds;
  double fromHz;
  double toHz;
  double brightness;  // the share of overtones, 0..1
};

Samples Strike(const std::vector<Note>& notes) {
  constexpr double kAttackSeconds = 0.003;
  Samples samples;
  for (const Note& note : notes) {
    const auto first = static_cast<std::size_t>(note.startSeconds * kSampleRate);
    const auto count = static_cast<std::size_t>(note.seconds * kSampleRate);
    samples.resize(std::max(samples.size(), first + count));
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const double progress = static_cast<double>(i) / static_cast<double>(count);
      phase += kTurn * std::lerp(note.fromHz, note.toHz, progress) / kSampleRate;
      const double attack = std::min(1.0, progress * note.seconds / kAttackSeconds);
      const double envelope = attack * std::exp(-3 * progress) * (1 - progress);
      const double overtones = 0.6 * std::sin(2 * phase) + 0.4 * std::sin(3 * phase);
      samples[first + i] += envelope * (std::sin(phase) + note.brightness * overtones);
    }
  }
  return samples;
}

// Four rotors slightly out of tune, over the rush of air. Every frequency is a whole number of hertz, so the one
// second repeats without a seam.
Samples Rotors() {
  constexpr int kHarmonics = 7;
  constexpr int kAirPartials = 160;
  std::mt19937 random(1);
  Samples samples(kSampleRate);
  const auto add = [&](int hertz, double amplitude) {
    const double offset = kTurn * static_cast<double>(random()) / std::mt19937::max();
    for (int i = 0; i < kSampleRate; ++i) samples[i] += amplitude * std::sin(offset + kTurn * hertz * i / kSampleRate);
  };
  for (const int bladeHz : {171, 174, 179, 183}) {
    for (int harmonic = 1; harmonic <= kHarmonics; ++harmonic) add(bladeHz * harmonic, std::pow(harmonic, -1.4));
  }
  for (int i = 0; i < kAirPartials; ++i) {
    const auto hertz = static_cast<int>(300 + random() % 3500);
    add(hertz, 1.5 / std::sqrt(hertz));
  }
  return samples;
}

void WriteWav(const std::filesystem::path& path, const Samples& samples) {
  constexpr double kPeak = 0.9 * 32767;
  std::ofstream file(path, std::ios::binary);
  file.exceptions(std::ios::failbit | std::ios::badbit);
  const auto put = [&file](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.put(static_cast<char>(value >> (8 * i)));
  };
  const std::size_t dataBytes = samples.size() * 2;
  file << "RIFF";
  put(36 + dataBytes, 4);
  file << "WAVEfmt ";
  put(16, 4);  // size of the format
  put(1, 2);   // PCM
  put(1, 2);   // channels
  put(kSampleRate, 4);
  put(kSampleRate * 2, 4);  // bytes a second
  put(2, 2);                // bytes a sample
  put(16, 2);               // bits a sample
  file << "data";
  put(dataBytes, 4);
  const auto [lowest, highest] = std::ranges::minmax(samples);
  for (const double sample : samples) put(std::lround(sample / std::max(-lowest, highest) * kPeak), 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sounds FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);

  // The three message levels differ in their count of notes, so that they can be told apart in wind.
  WriteWav(folder / "info.wav", Strike({{0, 0.45, 880, 880, 0.15}}));
  WriteWav(folder / "warning.wav", Strike({{0, 0.3, 988, 988, 0.4}, {0.18, 0.5, 784, 784, 0.4}}));
  WriteWav(folder / "error.wav",
           Strike({{0, 0.2, 1175, 1175, 0.7}, {0.15, 0.2, 1175, 1175, 0.7}, {0.3, 0.5, 1175, 1175, 0.7}}));
  WriteWav(folder / "done.wav",
           Strike({{0, 0.4, 523, 523, 0.2}, {0.09, 0.4, 659, 659, 0.2}, {0.18, 0.7, 784, 784, 0.2}}));
  WriteWav(folder / "key.wav", Strike({{0, 0.045, 1100, 800, 0.3}}));
  WriteWav(folder / "tick.wav", Strike({{0, 0.02, 1800, 1600, 0.1}}));
  WriteWav(folder / "grab.wav", Strike({{0, 0.11, 420, 640, 0.2}}));
  WriteWav(folder / "release.wav", Strike({{0, 0.13, 640, 400, 0.2}}));
  WriteWav(folder / "discard.wav", Strike({{0, 0.3, 700, 180, 0.4}}));
  WriteWav(folder / "rotors.wav", Rotors());
}
