// orbconf convert FILE --to FORMAT: the tree in another format on standard output, only when
// it reads back with the same value at every path.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Commands.hpp"
#include "config/write/Convert.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "base/log.h"

namespace orbconf
{

namespace
{

// Pairs a --to word with the format number given to the configuration library's writer and reader.
struct Target
{
  const char *word;
  int format;
};

constexpr Target kTargets[] = {
    {"dab", BC_DABSIC}, {"ini", BC_INI},   {"json", BC_JSON}, {"lua", BC_LUA},
    {"lisp", BC_LISP},  {"csv", BC_CSV},   {"xml", BC_XML},
};

} // namespace

int convert(const std::vector<const char *> &args)
{
  // Only FILE --to FORMAT in that order is accepted; any other shape returns kUsage, 2.
  if (args.size() != 3 || std::strcmp(args[1], "--to") != 0)
    return kUsage;
  const Target *target = nullptr;
  // Words are compared exactly, and an unknown one is a usage error.
  for (const Target &t : kTargets)
    if (std::string_view(args[2]) == t.word)
      target = &t;
  if (target == nullptr)
    return kUsage;
  const char *file = args[0];
  t_bunny_configuration *tree =
      bunny_load_configuration(bunny_which_format(file), file, nullptr, "");
  if (tree == nullptr)
  {
    std::fprintf(stderr, "%s: %s\n", file, bunny_strerror(errno));
    return 1;
  }
  std::string text;
  std::string why;
  int status = 0;
  // Three checks run in turn: the tree must convert, the text must read back in the target format,
  // and the reread tree must match at every path. Any failure prints to standard error and sets
  // status to 1.
  if (!orb::config::convertTree(*orb::config::asNode(tree), target->format, text, why))
  {
    std::fprintf(stderr, "orbconf: %s cannot be written as %s: %s\n", file, target->word,
                 why.c_str());
    status = 1;
  }
  else if (t_bunny_configuration *back =
               bunny_read_configuration(target->format, text.c_str(), nullptr);
           back == nullptr)
  {
    std::fprintf(stderr, "orbconf: %s written as %s does not read back\n", file, target->word);
    status = 1;
  }
  else
  {
    const std::string differs =
        orb::config::firstDifference(*orb::config::asNode(tree), *orb::config::asNode(back));
    // back can be freed here because differs holds its own copy of the first differing path.
    bunny_delete_configuration(back);
    if (!differs.empty())
    {
      std::fprintf(stderr, "orbconf: %s written as %s would not keep %s\n", file, target->word,
                   differs.c_str());
      status = 1;
    }
  }
  // Text is written only when all three checks passed, so a failure leaves standard output empty.
  if (status == 0)
    std::fwrite(text.data(), 1, text.size(), stdout);
  // The loaded tree is freed on every path once loading succeeded.
  bunny_delete_configuration(tree);
  return status;
}

} // namespace orbconf
