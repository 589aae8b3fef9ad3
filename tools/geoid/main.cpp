// Re-lays the EGM96 geoid grid for the traffic client: make_geoid GTX_FILE OUTPUT
//
// The input holds a 40-byte header and then 721 rows of 1440 big-endian floats, from -90° up and from -180° east.
// The output holds 721 rows of 1441 little-endian floats in metres, from +90° down and from 0° east to 360°, both
// ends included.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

constexpr std::size_t kHeaderBytes = 40;
constexpr int kRows = 721;
constexpr int kInputColumns = 1440;
constexpr int kOutputColumns = kInputColumns + 1;
constexpr int kHalfTurnColumns = kInputColumns / 2;

std::uint32_t BigEndianWord(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) | (std::uint32_t{bytes[2]} << 8U) |
         std::uint32_t{bytes[3]};
}

void AppendLittleEndian(std::string& out, std::uint32_t word) {
  for (unsigned shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((word >> shift) & 0xFFU));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_geoid GTX_FILE OUTPUT\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  const std::string grid((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  const auto* bytes = reinterpret_cast<const unsigned char*>(grid.data());
  if (grid.size() != kHeaderBytes + std::size_t{kRows} * kInputColumns * 4 || BigEndianWord(bytes + 32) != kRows ||
      BigEndianWord(bytes + 36) != kInputColumns) {
    std::cerr << "make_geoid: " << argv[1] << " is not the 15-minute EGM96 grid\n";
    return 1;
  }
  std::string out;
  out.reserve(std::size_t{kRows} * kOutputColumns * 4);
  for (int row = kRows - 1; row >= 0; --row) {
    for (int column = 0; column < kOutputColumns; ++column) {
      // Column 0 of the output is 0° east, which is column 720 of the input.
      const int from = (column + kHalfTurnColumns) % kInputColumns;
      AppendLittleEndian(out, BigEndianWord(bytes + kHeaderBytes + (std::size_t{4} * (row * kInputColumns + from))));
    }
  }
  const std::filesystem::path target(argv[2]);
  std::filesystem::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
  return 0;
}
