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

#include "ReaderHarness.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/configuration.h"

namespace
{

using orb::config::SmallConf;
using orb::fuzz::kBudget;

// The folder directives are confined to, made once.
std::string sandbox;

// Values here are computed, so fewer of them are read than of a plain reader's tree.
constexpr std::size_t kMaxReads = 256;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  char pattern[] = "/tmp/orb-fuzz-expr-XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    std::abort();
  sandbox = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  orb::config::resetProcessState();
  orb::config::setDirectiveSandbox(sandbox);
  const std::string_view code(reinterpret_cast<const char *>(data), size);
  {
    orb::config::setExecutionBudget(kBudget);
    SmallConf root;
    if (orb::config::readRivode(code, "fuzz.dab", root))
    {
      orb::fuzz::readAll(root, kMaxReads);
      orb::config::setExecutionBudget(kBudget);
      bunny_configuration_execute(&root, nullptr, nullptr);
      orb::config::setExecutionBudget(kBudget);
      bunny_configuration_resolve(&root);
    }
  }
  orb::config::resetProcessState();
  return 0;
}
