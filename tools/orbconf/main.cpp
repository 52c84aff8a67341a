// orbconf: the configuration library from the command line, for modders and black-box tests.
//   orbconf [--log] [--complete] [--sandbox DIR] check FILE...
//   orbconf check --game [DIR]
//   orbconf [--sandbox DIR] set FILE PATH VALUE | set --delete FILE PATH
//   orbconf [--sandbox DIR] convert FILE --to dab|ini|json|lua|lisp|csv|xml
//   orbconf [--log] [--complete] [--sandbox DIR] get [--int|--double|--bool|--cases|--where]
//           FILE PATH
//   orbconf [--log] [--complete] [--sandbox DIR] dump FILE
// Files are read where they and their includes point, as a compiler reads its includes;
// --sandbox DIR refuses every file outside DIR, for files from someone else.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.hpp"
#include "config/configuration.h"
#include "base/log.h"

namespace
{

using orbconf::kUsage;

// Returns kUsage so that callers can return usage() directly.
int usage()
{
  std::fputs("usage: orbconf [--log] [--complete] [--sandbox DIR] check FILE...\n"
             "       orbconf check --game [DIR]\n"
             "       orbconf [--sandbox DIR] set FILE PATH VALUE | set --delete FILE PATH\n"
             "       orbconf [--sandbox DIR] convert FILE --to dab|ini|json|lua|lisp|csv|xml\n"
             "       orbconf [--log] [--complete] [--sandbox DIR] get "
             "[--int|--double|--bool|--cases|--where] FILE PATH\n"
             "       orbconf [--log] [--complete] [--sandbox DIR] dump FILE\n"
             "--sandbox DIR: read no file outside DIR, whatever the files include\n",
             stderr);
  return kUsage;
}

t_bunny_configuration *load(const char *file)
{
  // The format is chosen by bunny_which_format from the file name.
  return bunny_load_configuration(bunny_which_format(file), file, nullptr, "");
}

int check(const std::vector<const char *> &files)
{
  if (files.empty())
    return usage();
  // Every file is loaded even after a failure. The status becomes 1 if any fails, and the library
  // reports why through the error descriptor set in main.
  int status = 0;
  for (const char *file : files)
  {
    t_bunny_configuration *config = load(file);
    if (config == nullptr)
      status = 1;
    bunny_delete_configuration(config);
  }
  return status;
}

// Reads the value at path with the getter the mode names and prints it; false on failure.
bool printValue(t_bunny_configuration *config, std::string_view mode, const char *path)
{
  if (mode == "--cases")
  {
    // Prints the count returned for path as-is, with no failure case.
    std::printf("%zd\n", bunny_configuration_casesf(config, "%s", path));
    return true;
  }
  if (mode == "--where")
  {
    const char *file = nullptr;
    unsigned line = 0;
    t_bunny_configuration *node = bunny_configuration_go_get_node(config, path);
    // Fails both when the path names no node and when the node has no recorded origin.
    if (node == nullptr || !bunny_configuration_get_origin(node, &file, &line))
      return false;
    std::printf("%s:%u\n", file, line);
    return true;
  }
  if (mode == "--int")
  {
    int value;
    if (!bunny_configuration_go_get_int(config, &value, path))
      return false;
    std::printf("%d\n", value);
  }
  else if (mode == "--double")
  {
    double value;
    if (!bunny_configuration_go_get_double(config, &value, path))
      return false;
    // %.17g prints enough digits for the double to read back unchanged.
    std::printf("%.17g\n", value);
  }
  else if (mode == "--bool")
  {
    bool value;
    // Passing path through "%s" keeps any % in it from being read as a format.
    if (!bunny_configuration_getf_bool(config, &value, "%s", path))
      return false;
    std::printf("%s\n", value ? "true" : "false");
  }
  else
  {
    const char *value;
    if (!bunny_configuration_go_get_string(config, &value, path))
      return false;
    std::printf("%s\n", value);
  }
  return true;
}

int get(std::vector<const char *> args)
{
  // With no mode option, the value is read as a string.
  std::string_view mode = "--string";
  if (!args.empty() && std::strncmp(args[0], "--", 2) == 0)
  {
    mode = args[0];
    if (mode != "--int" && mode != "--double" && mode != "--bool" && mode != "--cases" &&
        mode != "--where")
      return usage();
    // The mode is dropped so that args holds only FILE and PATH.
    args.erase(args.begin());
  }
  if (args.size() != 2)
    return usage();
  t_bunny_configuration *config = load(args[0]);
  if (config == nullptr)
  {
    std::fprintf(stderr, "%s: %s\n", args[0], bunny_strerror(errno));
    // Exit 2 marks a file that would not load, and 1 a value that could not be read.
    return 2;
  }
  int status = 0;
  if (!printValue(config, mode, args[1]))
  {
    std::fprintf(stderr, "%s: %s\n", args[1], bunny_strerror(errno));
    status = 1;
  }
  bunny_delete_configuration(config);
  return status;
}

int dump(const std::vector<const char *> &args)
{
  if (args.size() != 1)
    return usage();
  t_bunny_configuration *config = load(args[0]);
  if (config == nullptr)
  {
    std::fprintf(stderr, "%s: %s\n", args[0], bunny_strerror(errno));
    return 2;
  }
  bool complete = false;
  // complete is set by the writer. A false value makes dump exit 1 even though the text was
  // printed.
  char *text = bunny_configuration_write(config, &complete);
  if (text == nullptr)
  {
    std::fprintf(stderr, "%s: %s\n", args[0], bunny_strerror(errno));
    bunny_delete_configuration(config);
    return 2;
  }
  std::fputs(text, stdout);
  std::free(text);
  bunny_delete_configuration(config);
  return complete ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
  int arg = 1;
  bool log = false;
  const char *sandbox = nullptr;
  // Options are read only before the command, and the loop stops at the first argument not
  // starting with "--".
  for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg)
  {
    if (std::strcmp(argv[arg], "--log") == 0)
      log = true;
    else if (std::strcmp(argv[arg], "--complete") == 0)
      bunny_set_log_mode(true);
    else if (std::strcmp(argv[arg], "--sandbox") == 0 && arg + 1 < argc)
    {
      sandbox = argv[++arg];
      // An empty DIR is refused.
      if (*sandbox == '\0')
        return usage();
    }
    else
      return usage();
  }
  if (arg >= argc)
    return usage();
  std::string_view command = argv[arg];
  std::vector<const char *> rest(argv + arg + 1, argv + argc);
  // Log output goes to standard error once options are parsed, before any file is loaded.
  if (log)
    bunny_set_log_descriptor(2);
  // The sandbox is set before any load, so every command's reads are bounded by it.
  if (sandbox != nullptr && !bunny_configuration_set_sandbox(sandbox))
  {
    std::fprintf(stderr, "orbconf: --sandbox %s: %s\n", sandbox, bunny_strerror(errno));
    return kUsage;
  }
  // The game's data is checked with its own lines, not the library's reports.
  if (command == "check" && !rest.empty() && std::strcmp(rest[0], "--game") == 0)
  {
#ifdef ORB_GAME_CHECK
    // Passes only the arguments after --game.
    const int status = orbconf::checkGame({rest.begin() + 1, rest.end()});
    return status == kUsage ? usage() : status;
#else
    std::fputs("orbconf: check --game needs the game's definitions, and this orbconf was built "
               "without the game\n",
               stderr);
    return kUsage;
#endif
  }
  // Only these commands let the library print its errors; get prints its own with errno.
  if (command == "check" || command == "dump" || command == "convert")
    bunny_set_error_descriptor(2);
  if (command == "check")
    return check(rest);
  if (command == "get")
    return get(rest);
  if (command == "dump")
    return dump(rest);
  if (command == "set" || command == "convert")
  {
    const int status = command == "set" ? orbconf::set(rest) : orbconf::convert(rest);
    // kUsage from set or convert is turned into the usage text.
    return status == kUsage ? usage() : status;
  }
  return usage();
}
