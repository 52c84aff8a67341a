// Our JSON reader side by side with nlohmann::json on the same generated text, one parse per
// process: the objects, numbers, strings and arrays of the game's definitions, gathered in
// blocks as a level or save file would hold them.
//   bench_json          prints the parse-time ratio and both peak memories
//   bench_json --scale  our parse of 5, 25, 100 and 200 MB: time, throughput and the
//                       process's peak resident memory, to show the growth is linear
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "Measure.hpp"
#include "config/configuration.h"

namespace
{

using namespace orb::bench;

std::string generate(std::size_t target)
{
  std::string text = "{\n";
  Random random;
  char line[512];
  for (unsigned block = 0; text.size() < target; ++block)
  {
    text += block ? ",\n" : "";
    text += "\"Block" + std::to_string(block) + "\": {\n";
    for (unsigned i = 0; i < 50; ++i)
    {
      std::string points;
      for (unsigned p = 0; p < 8; ++p)
        points += (p ? ", " : "") + std::to_string(random.next(100000));
      std::snprintf(line, sizeof(line),
                    "  \"Obj%u\": {\"type\": %u, \"name\": \"Orb courier %u\", \"size\": %u.5,"
                    " \"mass\": %u.25, \"noColide\": false,\n    \"texPath\": "
                    "\"res/sprite/ship%u.png\", \"points\": [%s],\n    \"engine\": {\"power\": "
                    "12.5, \"heat\": %u, \"tags\": [\"fast\", \"light\"]}},\n",
                    i, i % 7, i, random.next(100), random.next(1000), i, points.c_str(),
                    random.next(50));
      text += line;
    }
    text += "  \"wave\": [{\"at\": 1.5, \"count\": 3}, {\"at\": 4.0, \"count\": 8}, null]\n}";
  }
  return text + "\n}\n";
}

bool parseOurs(const char *file)
{
  t_bunny_configuration *tree = bunny_load_configuration(BC_JSON, file, nullptr, "");
  return tree != nullptr;
}

bool parseTheirs(const char *file)
{
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  return !value.is_discarded();
}

// The whole curve, one parse per size in a fresh process; the peak is the whole process's,
// as a user's program would see it, the input buffer included.
int scale()
{
  std::printf("JSON parse by size (processor time; peak resident memory of the process)\n");
  for (const std::size_t megabytes : {5, 25, 100, 200})
  {
    ScratchFile file(".json");
    double size = 0;
    {
      const std::string text = generate(megabytes * 1000 * 1000);
      size = static_cast<double>(text.size());
      std::ofstream(file.name, std::ios::binary) << text;
    }
    const Measure m = parseInChild("ours-whole", file.name);
    std::printf("  %4zu MB: %8.1f ms (%3.0f MB/s, %5.2f ms per MB), peak %6.0f MB (%.1f per "
                "input byte)\n",
                megabytes, m.seconds * 1e3, size / m.seconds / 1e6, m.seconds * 1e3 / (size / 1e6),
                m.peak_bytes / 1e6, m.peak_bytes / size);
  }
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc == 4 && std::strcmp(argv[1], "--parse-child") == 0)
  {
    if (std::strcmp(argv[2], "ours-whole") == 0)
      return parseChild([&] { return parseOurs(argv[3]); }, true);
    return parseChild(
        [&]
        { return std::strcmp(argv[2], "ours") == 0 ? parseOurs(argv[3]) : parseTheirs(argv[3]); });
  }
  if (argc == 2 && std::strcmp(argv[1], "--scale") == 0)
    return scale();
  ScratchFile file(".json");
  const std::string text = generate(5 * 1000 * 1000);
  std::ofstream(file.name, std::ios::binary) << text;
  const Measure ours = best("ours", file.name, 5);
  const Measure theirs = best("theirs", file.name, 5);
  printComparison("JSON", "nlohmann::json", static_cast<double>(text.size()), ours, theirs, 1.0,
                  3.0);
  return 0;
}
