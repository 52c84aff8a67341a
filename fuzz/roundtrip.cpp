// Every text the Rivode reader accepts, dumped, must read back with the same values at
// every path; an incomplete dump may lack what it refused but holds nothing the original
// does not. A dump that does not read, or differs, aborts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/load/Directives.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/write/Writer.hpp"

namespace
{

using orb::config::SmallConf;

// Comparisons stop past this many places.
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

// A node's place: the names and element indexes that lead to it from the root.
struct Step
{
  std::string name;
  std::size_t index = 0;
  bool element = false;
};
struct Place
{
  std::string path;
  std::vector<Step> steps;
};

// The node at a place now, or null: reading a value may replace the nodes below it.
SmallConf *at(SmallConf &root, const std::vector<Step> &steps)
{
  SmallConf *node = &root;
  for (const Step &step : steps)
  {
    node = step.element
               ? (step.index < node->elements().size() ? node->elements()[step.index] : nullptr)
               : node->children().find(step.name);
    if (node == nullptr)
      return nullptr;
  }
  return node;
}

// Compares the trees as the reader and the writer left them, before any value is read, and
// lists the places of the read tree, children before their parent.
void compareShapes(SmallConf &original, SmallConf &read, const Place &place, bool whole,
                   const std::string &dump, std::vector<Place> &places)
{
  if (places.size() >= kMaxCompared)
    return;
  const auto below = [&](const std::string &path, Step step)
  {
    Place inner{path, place.steps};
    inner.steps.push_back(std::move(step));
    return inner;
  };
  std::size_t named = 0;
  for (SmallConf *child : read.children())
  {
    if (child->name[0] == '.')
      continue;
    ++named;
    const std::string path = place.path + "." + child->name.str();
    SmallConf *other = original.children().find(child->name);
    if (other == nullptr)
      differ(path, "invented child", dump);
    compareShapes(*other, *child, below(path, {child->name.str()}), whole, dump, places);
  }
  std::size_t originalNamed = 0;
  for (SmallConf *child : original.children())
    originalNamed += child->name[0] != '.';
  if (whole ? named != originalNamed : named > originalNamed)
    differ(place.path, "children differ", dump);
  if (whole ? original.elements().size() != read.elements().size()
            : read.elements().size() > original.elements().size())
    differ(place.path, "element counts differ", dump);
  for (std::size_t i = 0; i < read.elements().size(); ++i)
  {
    const std::string path = place.path + "[" + std::to_string(i) + "]";
    compareShapes(*original.elements()[i], *read.elements()[i], below(path, {{}, i, true}), whole,
                  dump, places);
  }
  places.push_back(place);
}

void compareValues(SmallConf &original, SmallConf &read, const std::string &path, bool whole,
                   const std::string &dump)
{
  const char *a = nullptr, *b = nullptr;
  const bool va = original.GetString(a), vb = read.GetString(b);
  // An incomplete dump leaves out what it cannot write: where the original cannot read a
  // value, the dump's node may read through what is left (its one element, or a reference
  // the omitted value had hidden), and where the dump cannot, the value may be the part
  // left out.
  if (!whole && !(va && vb))
    return;
  if (va != vb)
    differ(path, "one has a value, the other not", dump);
  const std::string textA = va ? a : "", textB = vb ? b : "";
  double da = 0, db = 0;
  const bool ra = original.GetDouble(da), rb = read.GetDouble(db);
  if (ra != rb || (ra && da != db && !(std::isnan(da) && std::isnan(db))))
    differ(path, "numbers differ", dump);
  // The format readers widen an integer beyond int's range to a real that keeps the
  // integer's text; a real needs a point to read back as one, so the dump spells it with
  // one, and only the number, compared above, stays the same.
  const bool respelled =
      ra && textA.find('.') == std::string::npos && textB.find('.') != std::string::npos;
  if (va && ((textA != textB && !respelled) ||
             valueClass(*original.resolved()) != valueClass(*read.resolved())))
    differ(path, "values differ", dump);
}

// Reading a value may copy the tree a reference reaches, and a copy takes the values its
// source holds at that moment, computed or not; the dump holds as values what the original
// held as expressions, and the other way round. So the shapes are compared before any
// value is read, every value is then read once on both sides, and only then are values
// compared, each at the places the reader built.
void compare(SmallConf &original, SmallConf &read, bool whole, const std::string &dump)
{
  std::vector<Place> places;
  compareShapes(original, read, Place{}, whole, dump, places);
  for (const Place &place : places)
    if (SmallConf *a = at(original, place.steps), *b = at(read, place.steps); a && b)
    {
      const char *text;
      a->GetString(text);
      b->GetString(text);
    }
  for (const Place &place : places)
    if (SmallConf *a = at(original, place.steps), *b = at(read, place.steps); a && b)
      compareValues(*a, *b, place.path, whole, dump);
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
    compare(original, read, complete, dump);
  }
  orb::config::resetProcessState();
  return 0;
}
