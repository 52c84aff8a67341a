// Every text the Rivode reader accepts, dumped, must read back with the same values at
// every path; an incomplete dump may lack what it refused but holds nothing the original
// does not. A dump that does not read, or differs, aborts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "config/load/Directives.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/write/Writer.hpp"

namespace
{

using orb::config::SmallConf;

// Comparisons stop past this many nodes: reading references may copy trees at each level.
constexpr std::size_t kMaxCompared = 4096;

[[noreturn]] void differ(const std::string &path, const char *what, const std::string &dump)
{
  std::fprintf(stderr, "dump differs at '%s': %s\n--- dump ---\n%s\n", path.c_str(), what,
               dump.c_str());
  std::abort();
}

int valueClass(const SmallConf &node)
{
  return node.value_type == SmallConf::kRaw ? int(SmallConf::kString) : int(node.value_type);
}

// Reading a value may copy the tree a reference reaches, and a copy takes the values its
// source holds at that moment, computed or not. Such copies are compared where their sources
// stand: a node's children and elements are compared before its own value is read.
void compare(SmallConf &original, SmallConf &read, const std::string &path, bool whole,
             const std::string &dump, std::size_t &budget)
{
  if (budget == 0)
    return;
  --budget;
  std::size_t named = 0;
  for (SmallConf *child : read.children)
  {
    if (child->name[0] == '.')
      continue;
    ++named;
    SmallConf *other = original.children.find(child->name);
    if (other == nullptr)
      differ(path + "." + child->name, "invented child", dump);
    compare(*other, *child, path + "." + child->name, whole, dump, budget);
  }
  std::size_t originalNamed = 0;
  for (SmallConf *child : original.children)
    originalNamed += child->name[0] != '.';
  if (whole ? named != originalNamed : named > originalNamed)
    differ(path, "children differ", dump);
  if (whole ? original.elements.size() != read.elements.size()
            : read.elements.size() > original.elements.size())
    differ(path, "element counts differ", dump);
  for (std::size_t i = 0; i < read.elements.size(); ++i)
    compare(*original.elements[i], *read.elements[i], path + "[" + std::to_string(i) + "]", whole,
            dump, budget);
  const char *a = nullptr, *b = nullptr;
  const bool va = original.GetString(a), vb = read.GetString(b);
  if (whole || vb)
  {
    if (va != vb)
      differ(path, "one has a value, the other not", dump);
    if (va && (std::strcmp(a, b) != 0 ||
               valueClass(*original.resolved()) != valueClass(*read.resolved())))
      differ(path, "values differ", dump);
    double da = 0, db = 0;
    const bool ra = original.GetDouble(da), rb = read.GetDouble(db);
    if (ra != rb || (ra && da != db && !(std::isnan(da) && std::isnan(db))))
      differ(path, "numbers differ", dump);
  }
}

std::string scratch;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  char pattern[] = "/tmp/orb-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    std::abort();
  scratch = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  const std::string_view code(reinterpret_cast<const char *>(data), size);
  orb::config::resetProcessState();
  orb::config::setDirectiveSandbox(scratch);
  orb::config::processState().filePath.push_back(scratch);
  {
    // The dump is compared with the tree it was written from, as writing left it: a copy
    // through a reference takes the values its source holds at that moment, and writing
    // computes the values it writes.
    SmallConf original;
    if (!orb::config::readRivode(code, "fuzz.dab", original))
    {
      orb::config::resetProcessState();
      return 0;
    }
    std::string dump;
    const bool complete = orb::config::writeTree(dump, original);
    SmallConf read;
    if (!orb::config::readRivode(dump, "dump.dab", read))
      differ("", "the dump does not read", dump);
    std::size_t budget = kMaxCompared;
    compare(original, read, "", complete, dump, budget);
  }
  orb::config::resetProcessState();
  return 0;
}
