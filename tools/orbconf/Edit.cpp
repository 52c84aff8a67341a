// orbconf set FILE PATH VALUE and orbconf set --delete FILE PATH: one value changed in place.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Commands.hpp"
#include "config/write/InPlaceEdit.hpp"

namespace orbconf
{

int set(const std::vector<const char *> &args)
{
  const bool remove = !args.empty() && std::strcmp(args[0], "--delete") == 0;
  if (args.size() != 3 || (!remove && std::strncmp(args[0], "--", 2) == 0))
    return kUsage;
  const std::optional<std::string> value =
      remove ? std::nullopt : std::optional<std::string>(args[2]);
  const char *file = remove ? args[1] : args[0];
  const char *path = remove ? args[2] : args[1];
  const orb::config::EditOutcome outcome = orb::config::editFile(file, path, value);
  if (outcome.ok)
    return 0;
  std::fprintf(stderr, "orbconf: %s\n", outcome.error.c_str());
  return 1;
}

} // namespace orbconf
