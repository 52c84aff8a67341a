// Writes small picture fixtures as uncompressed 32-bit TGA files, which the kit reads like PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixture
{

// pixels: width * height colour words (red in the low byte, alpha in the high byte), row by row
// from the top.
inline void writeTga(const std::filesystem::path &path, int width, int height,
                     const std::vector<std::uint32_t> &pixels)
{
  std::ofstream out(path, std::ios::binary);
  unsigned char header[18] = {0, 0, 2};
  header[12] = static_cast<unsigned char>(width & 0xFF);
  header[13] = static_cast<unsigned char>(width >> 8);
  header[14] = static_cast<unsigned char>(height & 0xFF);
  header[15] = static_cast<unsigned char>(height >> 8);
  header[16] = 32;
  header[17] = 0x28; // top-left origin, 8 bits of alpha
  out.write(reinterpret_cast<const char *>(header), sizeof header);
  for (std::uint32_t p : pixels)
  {
    char bgra[4] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p),
                    static_cast<char>(p >> 24)};
    out.write(bgra, 4);
  }
}

// A directory of its own under the system's temporary directory, removed with the object.
class TempDir
{
 public:
  TempDir()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "orb-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    path_ = mkdtemp(name.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

} // namespace fixture
