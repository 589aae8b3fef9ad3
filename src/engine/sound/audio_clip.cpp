/*
 * Walks the chunks of a WAV file held in memory and copies its samples into a clip. DecodeWav
 * checks the header, then has FindChunk look up the format and the data by name, each time from
 * the first chunk, so their order in the file does not matter.
 */
#include "engine/sound/audio_clip.h"

#include <cstring>
#include <stdexcept>

namespace Corvendale::Engine {

namespace {

constexpr std::size_t kChunkHeaderSize = 8;

// Works from the last byte to the first, so the last ends up highest: 80 BB 00 00 gives 0xBB80, or
// 48000. `at` throws if the bytes run out.
std::uint32_t LittleEndian(std::string_view bytes, std::size_t offset, std::size_t size) {
  std::uint32_t value = 0;
  while (size-- > 0) value = value << 8U | static_cast<std::uint8_t>(bytes.at(offset + size));
  return value;
}

std::string_view FindChunk(std::string_view chunks, std::string_view name) {
  while (chunks.size() >= kChunkHeaderSize) {
    const std::size_t size = LittleEndian(chunks, 4, 4);
    if (chunks.starts_with(name)) return chunks.substr(kChunkHeaderSize, size);
    // A chunk of odd size is followed by a padding byte: size 5 skips 8 + 5 + 1 = 14 bytes. The
    // minimum keeps a size larger than the rest of the file from running past its end.
    chunks.remove_prefix(std::min(chunks.size(), kChunkHeaderSize + size + size % 2));
  }
  throw std::runtime_error("The WAV file is incomplete");
}

}  // namespace

AudioClip DecodeWav(std::string_view file) {
  if (!file.starts_with("RIFF") || file.find("WAVE") != kChunkHeaderSize) throw std::runtime_error("Not a WAV file");
  const std::string_view chunks = file.substr(kChunkHeaderSize + 4);
  const std::string_view format = FindChunk(chunks, "fmt ");
  const bool isPcm = LittleEndian(format, 0, 2) == 1;
  const std::uint32_t channels = LittleEndian(format, 2, 2);
  const auto sampleRate = static_cast<int>(LittleEndian(format, 4, 4));
  const std::uint32_t bitsPerSample = LittleEndian(format, 14, 2);
  if (!isPcm || channels != 1 || bitsPerSample != 16 || sampleRate <= 0) {
    throw std::runtime_error("The WAV file is not 16-bit mono PCM");
  }

  const std::string_view data = FindChunk(chunks, "data");
  AudioClip clip{.sampleRate = sampleRate, .samples = std::vector<std::int16_t>(data.size() / 2)};
  if (!clip.samples.empty()) std::memcpy(clip.samples.data(), data.data(), clip.samples.size() * 2);
  return clip;
}

}  // namespace Corvendale::Engine
