// Feeds arbitrary bytes to the JSON reader, then reads every node it built so that
// references are looked up too. Directives may only open files of a scratch folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/Directives.hpp"
#include "config/FormatReaders.hpp"
#include "config/SmallConf.hpp"

namespace
{

using orb::config::SmallConf;

std::string scratch;

void put(const std::string &name, const char *text)
{
  std::ofstream(scratch + "/" + name) << text;
}

// A node by the way down from the root: child names and element indexes. Reading a value
// may recompute a reference and replace the children of the node it copies into, so nodes
// are found again from the root before each read instead of being kept by pointer.
struct Step
{
  std::string name; // empty: an element
  std::size_t index = 0;
};

SmallConf *walk(SmallConf &root, const std::vector<Step> &steps)
{
  SmallConf *node = &root;
  for (const Step &step : steps)
  {
    if (step.name.empty())
      node = step.index < node->elements.size() ? node->elements[step.index] : nullptr;
    else
      node = node->Access(step.name) ? &(*node)[step.name] : nullptr;
    if (node == nullptr)
      return nullptr;
  }
  return node;
}

constexpr std::size_t kReadNodes = 1024;

// Reads the value of up to kReadNodes nodes, breadth first.
void readAll(SmallConf &root)
{
  std::vector<std::vector<Step>> queue{{}};
  for (std::size_t next = 0; next < queue.size(); ++next)
  {
    SmallConf *node = walk(root, queue[next]);
    if (node == nullptr)
      continue;
    const char *text = nullptr;
    int integer = 0;
    node->GetString(text);
    node->GetInt(integer);
    // Only the nodes that will be read are queued: a path index may have made a million.
    const std::vector<Step> here = queue[next];
    for (SmallConf *child : node->children)
    {
      if (queue.size() >= kReadNodes)
        break;
      queue.push_back(here);
      queue.back().push_back({child->name, 0});
    }
    for (std::size_t i = 0; i < node->elements.size() && queue.size() < kReadNodes; ++i)
    {
      queue.push_back(here);
      queue.back().push_back({"", i});
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  char pattern[] = "/tmp/orb-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    std::abort();
  scratch = pattern;
  put("a.json", "{\"x\": 1, \"s\": {\"y\": \"two\", \"z\": x}, \"list\": [1, 2]}");
  put("b.json", "{\"w\": 1, @include \"a.json\"}");
  ::mkdir((scratch + "/dir").c_str(), 0700);
  put("dir/c.json", "[3, 4]");
  orb::config::setDirectiveSandbox(scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  SmallConf::ResetState();
  SmallConf::file_path.push_back(scratch);
  {
    SmallConf root;
    orb::config::readJson(std::string_view(reinterpret_cast<const char *>(data), size), "fuzz.json",
                          root);
    readAll(root);
  }
  SmallConf::ResetState();
  return 0;
}
