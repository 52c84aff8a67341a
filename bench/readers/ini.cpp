// Our INI reader side by side with inih filling a map of sections, on the same generated
// text, one parse per process: sections of numbers, strings, words and lists.
//   bench_ini       prints the parse-time ratio and both peak memories
#include <cstring>
#include <fstream>
#include <ini.h>
#include <map>
#include <string>

#include "Measure.hpp"
#include "config/configuration.h"

namespace
{

using namespace orb::bench;

using Sections = std::map<std::string, std::map<std::string, std::string>>;

std::string generate(std::size_t target)
{
  std::string text = "# generated\nversion = 3\n";
  Random random;
  char lines[512];
  for (unsigned i = 0; text.size() < target; ++i)
  {
    std::snprintf(lines, sizeof(lines),
                  "\n[Obj%u]\ntype = %u\nname = \"Orb courier %u\"\nsize = %u.5\nmass = %u.25\n"
                  "noColide = false\ntexPath = res/sprite/ship%u.png\npoints = %u, %u, %u, %u\n"
                  "engine = ion drive %u\n",
                  i, i % 7, i, random.next(100), random.next(1000), i, random.next(100000),
                  random.next(100000), random.next(100000), random.next(100000), random.next(50));
    text += lines;
  }
  return text;
}

bool parseOurs(const char *file)
{
  return bunny_load_configuration(BC_INI, file, nullptr, "") != nullptr;
}

int store(void *user, const char *section, const char *name, const char *value)
{
  (*static_cast<Sections *>(user))[section][name] = value;
  return 1;
}

bool parseTheirs(const char *file)
{
  static Sections sections; // kept, as our tree is, until the process ends
  return ini_parse(file, store, &sections) == 0;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc == 4 && std::strcmp(argv[1], "--parse-child") == 0)
    return parseChild(
        [&]
        { return std::strcmp(argv[2], "ours") == 0 ? parseOurs(argv[3]) : parseTheirs(argv[3]); });
  ScratchFile file(".ini");
  const std::string text = generate(5 * 1000 * 1000);
  std::ofstream(file.name, std::ios::binary) << text;
  const Measure ours = best("ours", file.name, 5);
  const Measure theirs = best("theirs", file.name, 5);
  printComparison("INI", "inih", static_cast<double>(text.size()), ours, theirs, 1.0, 0);
  return 0;
}
