// Rivode texts whose values are computed: expressions of every family, casts, built-ins,
// calls and functions, read back with the getters, executed and frozen, once with every
// function and node expression on the statement walker and once compiled, both giving the
// same. Each input gets a
// budget of statements, calls and computations, so that a program that loops for ever ends
// with a report instead of being a finding. Directives may only open files of an empty folder.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ReaderHarness.hpp"
#include "config/eval/Compiled.hpp"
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

namespace
{

// What one run of the input gives: each value read (or the errno of its failure), and what
// the execution answers.
std::string run(std::string_view code, bool walker)
{
  orb::config::resetProcessState();
  orb::config::setDirectiveSandbox(sandbox);
  orb::config::forceWalker(walker);
  std::string seen;
  {
    orb::config::setExecutionBudget(kBudget);
    SmallConf root;
    if (orb::config::readRivode(code, "fuzz.dab", root))
    {
      // A node's expression compiles at its first computation, or once the walker has
      // folded its constants: the second pass reads what the compiled forms give, and the
      // tree written out shows the nodes both made.
      orb::fuzz::readAll(root, kMaxReads, &seen);
      orb::fuzz::readAll(root, kMaxReads, &seen);
      bool complete = false;
      if (char *written = bunny_configuration_write(&root, &complete))
      {
        seen += written;
        std::free(written);
      }
      orb::config::setExecutionBudget(kBudget);
      errno = 0;
      const bool executed = bunny_configuration_execute(&root, nullptr, nullptr);
      seen += "execute " + std::to_string(executed) + " errno " + std::to_string(errno) + '\n';
      orb::config::setExecutionBudget(kBudget);
      bunny_configuration_resolve(&root);
    }
  }
  orb::config::resetProcessState();
  orb::config::forceWalker(false);
  return seen;
}

} // namespace

// Functions and node expressions run compiled must give what the statement walker gives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  const std::string_view code(reinterpret_cast<const char *>(data), size);
  const std::string walked = run(code, true);
  const std::string compiled = run(code, false);
  if (walked != compiled)
  {
    std::fprintf(stderr, "The walker read:\n%s\nThe compiled functions read:\n%s\n", walked.c_str(),
                 compiled.c_str());
    std::abort();
  }
  return 0;
}
