// Rivode texts whose values are computed: expressions of every family, casts, built-ins,
// calls and functions, read back with the getters, executed and frozen. Each input gets a
// budget of statements, calls and computations, so that a program that loops for ever ends
// with a report instead of being a finding. Directives may only open files of an empty folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/Directives.hpp"
#include "config/Evaluate.hpp"
#include "config/RivodeReader.hpp"
#include "config/SmallConf.hpp"
#include "config/configuration.h"

namespace
{

using orb::config::SmallConf;

constexpr std::size_t kBudget = 20000;
constexpr std::size_t kMaxReads = 256;

// A node by the way down from the root. Reading a value may run a program that changes
// the tree, so nodes are found again from the root before each read.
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
      node = node->children.find(step.name);
    if (node == nullptr)
      return nullptr;
  }
  return node;
}

void readAll(SmallConf &root)
{
  std::vector<std::vector<Step>> queue{{}};
  for (std::size_t next = 0; next < queue.size(); ++next)
  {
    SmallConf *node = walk(root, queue[next]);
    if (node == nullptr)
      continue;
    const char *text = nullptr;
    double real = 0;
    node->GetDouble(real);
    if ((node = walk(root, queue[next])) != nullptr)
      node->GetString(text);
    if ((node = walk(root, queue[next])) == nullptr)
      continue;
    // Only the nodes that will be read are queued: a path index may have made a million.
    const std::vector<Step> here = queue[next];
    for (SmallConf *child : node->children)
    {
      if (queue.size() >= kMaxReads)
        break;
      queue.push_back(here);
      queue.back().push_back({child->name, 0});
    }
    for (std::size_t i = 0; i < node->elements.size() && queue.size() < kMaxReads; ++i)
    {
      queue.push_back(here);
      queue.back().push_back({"", i});
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  char pattern[] = "/tmp/orb-fuzz-expr-XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    std::abort();
  orb::config::setDirectiveSandbox(pattern);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  SmallConf::ResetState();
  const std::string_view code(reinterpret_cast<const char *>(data), size);
  {
    orb::config::setExecutionBudget(kBudget);
    SmallConf root;
    if (orb::config::readRivode(code, "fuzz.dab", root))
    {
      readAll(root);
      orb::config::setExecutionBudget(kBudget);
      bunny_configuration_execute(&root, nullptr, nullptr);
      orb::config::setExecutionBudget(kBudget);
      bunny_configuration_resolve(&root);
    }
  }
  orb::config::setExecutionBudget(0);
  SmallConf::ResetState();
  return 0;
}
