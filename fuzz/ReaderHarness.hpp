// What the harnesses of the readers share: a scratch folder that directives may open, a
// bounded walk that reads the value of the nodes the reader built, so that references are
// looked up too, and a budget of computations for each input.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/eval/Evaluate.hpp"
#include "config/load/Directives.hpp"
#include "config/read/DialectReaders.hpp"
#include "config/read/FormatReaders.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"

namespace orb::fuzz
{

using config::SmallConf;

inline std::string scratch;

inline void put(const std::string &name, const char *text)
{
  std::ofstream(scratch + "/" + name) << text;
}

// Files for the directives of every format, in a folder that confines them.
inline void makeScratch()
{
  char pattern[] = "/tmp/orb-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    std::abort();
  scratch = pattern;
  put("a.dab", "x = 1 [s y = \"two\" z = x] list = {1, 2}");
  put("a.lua", "{ x = 1, l = [1, 2], t = { y = \"two\" } }");
  put("a.lisp", "(a 1) (b \"two\")");
  put("a.xml", "<a x=\"1\"><b/>text</a>");
  put("a.ini", "x = 1\n[s]\ny = \"two\"\nz = $ x\nlist = 1, 2\n");
  put("a.json", "{\"x\": 1, \"s\": {\"y\": \"two\", \"z\": x}, \"list\": [1, 2]}");
  put("a.csv", "1;2\nx;\"two\"\n");
  ::mkdir((scratch + "/dir").c_str(), 0700);
  put("dir/c.dab", "= 3, 4");
}

// Each input starts from the library's start state, its directives confined to the scratch
// folder, which is also searched for the files they name.
inline void startInput()
{
  config::resetProcessState();
  config::setDirectiveSandbox(scratch);
  config::processState().filePath.push_back(scratch);
}

// A node by the way down from the root: child names and element indexes. Reading a value
// may recompute a reference and replace the children of the node it copies into, so nodes
// are found again from the root before each read instead of being kept by pointer.
struct Step
{
  std::string name; // empty: an element
  std::size_t index = 0;
};

inline SmallConf *walk(SmallConf &root, const std::vector<Step> &steps)
{
  SmallConf *node = &root;
  for (const Step &step : steps)
  {
    if (step.name.empty())
      node = step.index < node->elements().size() ? node->elements()[step.index] : nullptr;
    else
      node = node->child(step.name, false);
    if (node == nullptr)
      return nullptr;
  }
  return node;
}

constexpr std::size_t kReadNodes = 1024;
// Computations and program steps one input may run: values can be written to cost twice as
// much at each line, or to run a program for ever, which is what they say, not a finding.
constexpr std::size_t kBudget = 20000;

// Reads the value of up to limit nodes, breadth first; seen, when given, receives what each
// read answers (the text read or the errno of a failure).
inline void readAll(SmallConf &root, std::size_t limit = kReadNodes, std::string *seen = nullptr)
{
  std::vector<std::vector<Step>> queue{{}};
  for (std::size_t next = 0; next < queue.size(); ++next)
  {
    SmallConf *node = walk(root, queue[next]);
    if (node == nullptr)
      continue;
    const char *text = nullptr;
    int integer = 0;
    // A read may run a program that changes the tree: the node is found again after each.
    errno = 0;
    const bool read = node->GetString(text);
    if (seen != nullptr)
      *seen += (read ? std::string(text) : "errno " + std::to_string(errno)) + '\n';
    if ((node = walk(root, queue[next])) != nullptr)
      node->GetInt(integer);
    if ((node = walk(root, queue[next])) == nullptr)
      continue;
    // Only the nodes that will be read are queued: a path index may have made a million.
    const std::vector<Step> here = queue[next];
    for (SmallConf *child : node->children())
    {
      if (queue.size() >= limit)
        break;
      queue.push_back(here);
      queue.back().push_back({child->name.str(), 0});
    }
    for (std::size_t i = 0; i < node->elements().size() && queue.size() < limit; ++i)
    {
      queue.push_back(here);
      queue.back().push_back({"", i});
    }
  }
}

using Reader = bool (*)(std::string_view code, const char *file, SmallConf &root);

inline int readOne(Reader reader, const char *file, const std::uint8_t *data, std::size_t size)
{
  startInput();
  config::setExecutionBudget(kBudget);
  {
    SmallConf root;
    reader(std::string_view(reinterpret_cast<const char *>(data), size), file, root);
    readAll(root);
  }
  config::resetProcessState();
  return 0;
}

} // namespace orb::fuzz
