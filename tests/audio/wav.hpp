// wav.hpp: small PCM WAV files for the sound tests, written and read back without the kit.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace orb::test
{

struct Pcm
{
  unsigned rate = 0;
  std::vector<std::int16_t> samples; // mono
};

inline void put32(std::ofstream &out, std::uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void put16(std::ofstream &out, std::uint16_t v)
{
  out.put(static_cast<char>(v & 0xFF));
  out.put(static_cast<char>(v >> 8));
}

// Writes the header of a 16-bit mono WAV announcing `count` samples.
inline void writeWavHeader(std::ofstream &out, unsigned rate, std::uint32_t count)
{
  out.write("RIFF", 4);
  put32(out, 36 + 2 * count);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1); // PCM
  put16(out, 1); // mono
  put32(out, rate);
  put32(out, rate * 2);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, 2 * count);
}

// A sine tone of the given length; the file's length is what the tests tell sounds apart by.
inline void writeTone(const std::filesystem::path &path, double seconds, unsigned rate = 8000)
{
  const auto count = static_cast<std::uint32_t>(std::lround(seconds * rate));
  std::ofstream out(path, std::ios::binary);
  writeWavHeader(out, rate, count);
  for (std::uint32_t i = 0; i < count; ++i)
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                   8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate))));
}

// Reads a 16-bit mono PCM WAV; nothing for any other layout.
inline std::optional<Pcm> readWav(const std::filesystem::path &path)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  auto u32 = [&](std::size_t at)
  {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  };
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
  if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
      std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
    return std::nullopt;
  Pcm pcm;
  bool format = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();)
  {
    const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
    const std::size_t size = u32(at + 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body)
      return std::nullopt;
    if (id == "fmt ")
    {
      if (size < 16 || u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16)
        return std::nullopt;
      pcm.rate = u32(body + 4);
      format = true;
    }
    else if (id == "data" && format)
    {
      for (std::size_t i = 0; i + 1 < size; i += 2)
        pcm.samples.push_back(static_cast<std::int16_t>(u16(body + i)));
      return pcm;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

} // namespace orb::test
