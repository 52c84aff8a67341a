// Loads a set of files the fuzzer writes, the first one including the others in any format
// and any number of times, so that whole trees of files are tried: include loops, files
// loaded twice at each level, a tree spread over formats.
// The input is split into parts at lines "== NAME"; each part is written to a file of that
// name (letters, digits, "_", "-" and ".", up to 32 bytes) in a folder of its own, emptied
// before each input. The first part is loaded, through the loader, as a player's file is.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ReaderHarness.hpp"
#include "config/configuration.h"

namespace
{

constexpr std::size_t kMaxParts = 16;
constexpr std::size_t kMaxNameBytes = 32;
std::string folder;

bool goodName(std::string_view name)
{
  if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..")
    return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
      return false;
  return true;
}

void emptyFolder()
{
  DIR *listing = ::opendir(folder.c_str());
  if (listing == nullptr)
    std::abort();
  std::vector<std::string> names;
  while (const dirent *entry = ::readdir(listing))
    if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
      names.emplace_back(entry->d_name);
  ::closedir(listing);
  for (const std::string &name : names)
    ::unlink((folder + "/" + name).c_str());
}

struct Part
{
  std::string name;
  std::string_view text;
};

// The parts of the input, in order; a part with a bad name is left out.
std::vector<Part> split(std::string_view input)
{
  std::vector<Part> parts;
  std::size_t at = 0;
  while (at < input.size() && parts.size() < kMaxParts)
  {
    if (!input.substr(at).starts_with("== "))
      return parts;
    const std::size_t nameEnd = input.find('\n', at);
    const std::string_view name =
        input.substr(at + 3, (nameEnd == std::string_view::npos ? input.size() : nameEnd) - at - 3);
    const std::size_t start = nameEnd == std::string_view::npos ? input.size() : nameEnd + 1;
    std::size_t end = input.find("\n== ", start);
    end = end == std::string_view::npos ? input.size() : end;
    if (goodName(name))
      parts.push_back({std::string(name), input.substr(start, end - start)});
    at = end == input.size() ? end : end + 1;
  }
  return parts;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  orb::fuzz::makeScratch();
  folder = orb::fuzz::scratch + "/in";
  if (::mkdir(folder.c_str(), 0700) != 0)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  const std::vector<Part> parts =
      split(std::string_view(reinterpret_cast<const char *>(data), size));
  if (parts.empty())
    return 0;
  emptyFolder();
  for (const Part &part : parts)
    std::ofstream(folder + "/" + part.name, std::ios::binary)
        .write(part.text.data(), static_cast<std::streamsize>(part.text.size()));
  using orb::config::SmallConf;
  orb::fuzz::startInput();
  orb::config::setExecutionBudget(orb::fuzz::kBudget);
  // A reader gives its pages back at every record, so that one looking behind itself is
  // caught on inputs of a few pages.
  orb::config::processState().releaseStep = 1;
  const std::string main = folder + "/" + parts.front().name;
  {
    // A text file's marks would follow as C strings: none are given, and the null says so.
    SmallConf root;
    bunny_load_configuration(bunny_which_format(main.c_str()), main.c_str(), &root, nullptr);
    orb::fuzz::readAll(root);
  }
  orb::config::resetProcessState();
  return 0;
}
