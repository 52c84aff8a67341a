// Feeds arbitrary bytes to the Rivode reader, then reads every node it built so that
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
#include "config/RivodeReader.hpp"
#include "config/SmallConf.hpp"

namespace {

using orb::config::SmallConf;

std::string scratch;

void put(const std::string &name, const char *text) {
  std::ofstream(scratch + "/" + name) << text;
}

// Reads the value of up to a bounded number of nodes, breadth first.
void readAll(SmallConf &root) {
  std::vector<SmallConf *> queue{&root};
  for (std::size_t next = 0; next < queue.size() && next < 4096; ++next) {
    SmallConf &node = *queue[next];
    const char *text = nullptr;
    int integer = 0;
    node.GetString(text);
    node.GetInt(integer);
    for (SmallConf *child : node.children)
      queue.push_back(child);
    for (SmallConf *element : node.elements)
      queue.push_back(element);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char pattern[] = "/tmp/orb-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    std::abort();
  scratch = pattern;
  put("a.dab", "x = 1 [s y = \"two\" z = x] list = {1, 2}");
  put("b.dab", "@include \"a.dab\" w = s.y");
  put("t.txt", "text $(x) END] more");
  ::mkdir((scratch + "/dir").c_str(), 0700);
  put("dir/c.dab", "= 3, 4");
  orb::config::setDirectiveSandbox(scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  SmallConf::ResetState();
  SmallConf::file_path.push_back(scratch);
  {
    SmallConf root;
    orb::config::readRivode(std::string_view(reinterpret_cast<const char *>(data), size),
                            "fuzz.dab", root);
    readAll(root);
  }
  SmallConf::ResetState();
  return 0;
}
