// Our XML reader side by side with pugixml, and our Lua reader side by side with the Lua
// library building the same table literal: one parse per process (as a program reads its
// data), on the same generated inputs, processor time and peak memory of each.
//   bench_readers2            runs every comparison built in and prints the ratios
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../readers/Measure.hpp"
#include "config/configuration.h"

#ifdef ORB_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#ifdef ORB_HAVE_LUA
#include <lua.hpp>
#endif

namespace
{

constexpr std::size_t kTargetBytes = 5 * 1000 * 1000;
constexpr int kRuns = 5;

// A map as a tile editor saves it: objects with attributes and properties, and layers whose
// tiles are one text of numbers.
std::string xmlText()
{
  orb::bench::Random random;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.2\" "
                     "orientation=\"orthogonal\" width=\"240\" height=\"120\">\n";
  char line[512];
  for (unsigned i = 0; text.size() < kTargetBytes; ++i)
  {
    if (i % 64 == 0)
    {
      text += i ? " </objectgroup>\n" : "";
      if (i % 256 == 0 && i > 0)
      {
        text += " <layer name=\"ground\" width=\"32\" height=\"8\">\n  <data encoding=\"csv\">\n";
        for (unsigned t = 0; t < 256; ++t)
          text += std::to_string(random.next(2000)) + (t % 32 == 31 ? ",\n" : ",");
        text += "0</data>\n </layer>\n";
      }
      std::snprintf(line, sizeof(line),
                    " <objectgroup id=\"%u\" name=\"Objects &amp; ships %u\">\n", i / 64, i / 64);
      text += line;
    }
    std::snprintf(line, sizeof(line),
                  "  <object id=\"%u\" name=\"Orb courier %u\" type=\"ship\" x=\"%u.5\" "
                  "y=\"%u.25\" width=\"32\" height=\"32\">\n   <properties>\n"
                  "    <property name=\"mass\" type=\"float\" value=\"%u.75\"/>\n"
                  "    <property name=\"texture\" value=\"res/sprite/ship%u.png\"/>\n"
                  "   </properties>\n  </object>\n",
                  i, i, random.next(40000), random.next(40000), random.next(1000), i % 9);
    text += line;
  }
  text += " </objectgroup>\n</map>\n";
  return text;
}

// A table literal both readers take as it is: named fields only (the dialect writes its
// lists in brackets), nested tables, strings, integers, reals and booleans.
std::string luaText()
{
  orb::bench::Random random;
  std::string text = "{\n  version = \"1.2\",\n  width = 240,\n  height = 120,\n";
  char line[640];
  for (unsigned i = 0; text.size() < kTargetBytes; ++i)
  {
    std::snprintf(line, sizeof(line),
                  "  obj%u = {\n    id = %u,\n    name = \"Orb courier %u\",\n    type = "
                  "\"ship\",\n    x = %u.5,\n    y = %u.25,\n    visible = true,\n    properties "
                  "= {\n      mass = %u.75,\n      texture = \"res/sprite/ship%u.png\",\n      "
                  "[\"hit points\"] = %u\n    }\n  },\n",
                  i, i, i, random.next(40000), random.next(40000), random.next(1000), i % 9,
                  random.next(500));
    text += line;
  }
  text += "  last = false\n}\n";
  return text;
}

#ifdef ORB_HAVE_LUA
// Feeds "return " and then the file to the Lua compiler.
struct Chunk
{
  const std::string *text;
  int part = 0;
};

const char *readChunk(lua_State *, void *data, size_t *size)
{
  Chunk &chunk = *static_cast<Chunk *>(data);
  static const char prefix[] = "return ";
  switch (chunk.part++)
  {
  case 0:
    *size = sizeof(prefix) - 1;
    return prefix;
  case 1:
    *size = chunk.text->size();
    return chunk.text->data();
  default:
    *size = 0;
    return nullptr;
  }
}
#endif

// One parse of file by which; true when it succeeded.
bool parse(const std::string &which, const std::string &file)
{
  bool ok = false;
  if (which == "xml" || which == "lua")
  {
    t_bunny_configuration *tree =
        bunny_load_configuration(which == "xml" ? BC_XML : BC_LUA, file.c_str(), nullptr, "");
    ok = tree != nullptr;
  }
#ifdef ORB_HAVE_PUGIXML
  else if (which == "pugixml")
  {
    static pugi::xml_document document;
    ok = document.load_file(file.c_str());
  }
#endif
#ifdef ORB_HAVE_LUA
  else if (which == "lualib")
  {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    lua_State *state = luaL_newstate();
    Chunk chunk{&text};
    ok = lua_load(state, readChunk, &chunk, "bench", "t") == LUA_OK &&
         lua_pcall(state, 0, 1, 0) == LUA_OK && lua_istable(state, -1);
  }
#endif
  return ok;
}

void compare(const char *what, const std::string &file, const char *ours, const char *theirs,
             const char *name, double target)
{
  std::ifstream sized(file, std::ios::ate | std::ios::binary);
  const double bytes = static_cast<double>(sized.tellg());
  const orb::bench::Measure a = orb::bench::best(ours, file, kRuns);
  const orb::bench::Measure b = orb::bench::best(theirs, file, kRuns);
  std::printf("%s %.1f MB: ours %.1f ms (%.0f MB/s), %s %.1f ms (%.0f MB/s): time ratio %.2f "
              "(target <= %.1f)\n",
              what, bytes / 1e6, a.seconds * 1e3, bytes / a.seconds / 1e6, name, b.seconds * 1e3,
              bytes / b.seconds / 1e6, a.seconds / b.seconds, target);
  std::printf("  peak memory per input byte: ours %.1f, %s %.1f\n", a.peak_bytes / bytes, name,
              b.peak_bytes / bytes);
}

} // namespace

int main(int argc, char **argv)
{
  if (argc == 4 && std::strcmp(argv[1], "--parse-child") == 0)
    return orb::bench::parseChild([&] { return parse(argv[2], argv[3]); });
  const std::string dir = std::string(P_tmpdir) + "/orb_bench_readers2_" + std::to_string(getpid());
  if (::mkdir(dir.c_str(), 0700) != 0)
    return 1;
  const std::string xml = dir + "/map.xml", lua = dir + "/map.lua";
  std::ofstream(xml) << xmlText();
  std::ofstream(lua) << luaText();

  std::ifstream loadavg("/proc/loadavg");
  std::string load;
  std::getline(loadavg, load);
  std::printf("processor time of one parse per process, best of %d; load average %s\n", kRuns,
              load.c_str());
#ifdef ORB_HAVE_PUGIXML
  compare("XML", xml, "xml", "pugixml", "pugixml", 2.0);
#endif
#ifdef ORB_HAVE_LUA
  compare("Lua", lua, "lua", "lualib", "Lua library", 1.0);
#endif
  std::remove(xml.c_str());
  std::remove(lua.c_str());
  ::rmdir(dir.c_str());
  return 0;
}
