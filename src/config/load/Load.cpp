// Formats, loading files and texts, the search list, and the text and byte readers.
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "config/eval/Evaluate.hpp"
#include "config/load/Directives.hpp"
#include "config/read/Cursor.hpp"
#include "config/read/DialectReaders.hpp"
#include "config/read/FormatReaders.hpp"
#include "config/read/ProgramReader.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "base/file.h"
#include "base/textread.h"

using orb::config::kLabelsResource;
using orb::config::processState;
using orb::config::SmallConf;

t_bunny_my_read_configuration gl_bunny_my_read_configuration = nullptr;

namespace
{

// Bytes of a data file read one node per byte; a node costs far more than its byte.
constexpr std::size_t kMaxDataBytes = 1024 * 1024;
// What one load, with every file its directives load, may open; and what the files after
// the first may hold in all. The first is the one the caller chose, as big as a file may be.
constexpr std::size_t kMaxLoadFiles = 1024;
constexpr std::size_t kMaxLoadBytes = 16 * 1024 * 1024;
// Search directories that data files may add with directives.
constexpr std::size_t kMaxSearchPaths = 256;
constexpr std::size_t kResolvedName = 1024;

using Reader = bool (*)(std::string_view code, const char *file, SmallConf &root);

// The whole text as the root's string value.
bool readPlainText(std::string_view code, const char *, SmallConf &root)
{
  root.SetString(code);
  return true;
}

struct Format
{
  std::array<const char *, 8> endings; // null-terminated list
  Reader reader;                       // null: the reader is not part of this library yet
};

// ORDER t_bunny_configuration_type: one row per format index.
const Format kFormats[] = {
    {{".ini"}, orb::config::readIni},
    {{".dab", ".sic", ".rivode"}, orb::config::readRivode},
    {{".dabseq"}, orb::config::readRivodeSequence},
    {{".dabfun"}, orb::config::readRivodeFunction},
    {{".expr"}, orb::config::readRivodeExpression},
    {{".xml", ".tmx"}, orb::config::readXml},
    {{".lua"}, orb::config::readLua},
    {{".csv"}, orb::config::readCsv},
    {{".json"}, orb::config::readJson},
    {{".lisp", ".el"}, orb::config::readLisp},
    {{".txt", ".rtf", ".c", ".cpp", ".h", ".hh", ".hpp"}, readPlainText},
    {{".dat", ".bin"}, nullptr},
};
static_assert(std::size(kFormats) == BC_CUSTOM);

std::string directoryOf(const std::string &name)
{
  std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Canonical names of the files being loaded, to refuse a file that includes itself.
std::vector<std::string> &loading = orb::config::processState().loading;

// Each byte as an integer element of root.
bool readBytes(std::string_view data, SmallConf &root)
{
  if (data.size() > kMaxDataBytes)
  {
    errno = EFBIG;
    return false;
  }
  root.kind = SmallConf::kArray;
  for (std::size_t i = 0; i < data.size(); ++i)
  {
    SmallConf *node = root.element(static_cast<long>(i), true);
    if (node == nullptr)
      return false;
    node->SetInt(static_cast<unsigned char>(data[i]));
  }
  return true;
}

// Parses text with the reader of a format into tree; false with errno set.
bool parse(int format, std::string_view code, const char *file, SmallConf &tree)
{
  if (format >= BC_CUSTOM)
  {
    if (gl_bunny_my_read_configuration == nullptr)
    {
      errno = EINVAL;
      return false;
    }
    // The hook reads C strings: text past an embedded NUL is not seen.
    std::string text(code);
    return gl_bunny_my_read_configuration(format, text.c_str(), &tree) != nullptr;
  }
  Reader reader = kFormats[format].reader;
  if (reader == nullptr)
  {
    errno = ENOTSUP;
    ORB_REPORT(false, kLabelsResource, "%s code, %p config -> %p (no reader for this format)",
               kFormats[format].endings[0], static_cast<void *>(&tree), nullptr);
    return false;
  }
  orb::config::CreateModeScope createMode(true);
  return reader(code, file, tree);
}

// Reads into config, or into a new tree that is kept only when the read succeeds; the tree
// or null, with errno set.
template <typename Read>
SmallConf *readTree(SmallConf *config, Read read)
{
  SmallConf *tree = config ? config : new (std::nothrow) SmallConf;
  if (tree == nullptr)
  {
    errno = ENOMEM;
    return nullptr;
  }
  if (read(*tree))
    return tree;
  if (config == nullptr)
  {
    int error = errno;
    delete tree;
    errno = error;
  }
  return nullptr;
}

// Reads a text into config (a new tree when null); the tree or null.
SmallConf *readInto(int format, std::string_view code, const char *file, SmallConf *config)
{
  if (format < 0 || format == BC_DATA)
  {
    errno = EINVAL;
    return nullptr;
  }
  return readTree(config, [&](SmallConf &tree) { return parse(format, code, file, tree); });
}

// The text-file tokens that follow the configuration argument: the list stops at the first
// null or empty one, since the callee cannot count variadic arguments.
std::array<std::string, 3> textTokens(va_list args)
{
  std::array<std::string, 3> tokens;
  for (std::string &token : tokens)
  {
    const char *text = va_arg(args, const char *);
    if (text == nullptr || *text == '\0')
      break;
    token = text;
  }
  return tokens;
}

// Reads a loaded file; the tree or null.
SmallConf *readFile(int format, const std::string &name, std::string_view data, SmallConf *config,
                    const std::array<std::string, 3> &tokens)
{
  if (format != BC_DATA && format != BC_TEXT)
    return readInto(format, data, name.c_str(), config);
  return readTree(config,
                  [&](SmallConf &tree)
                  {
                    orb::config::CreateModeScope createMode(true);
                    return format == BC_DATA
                               ? readBytes(data, tree)
                               : orb::config::readTextFile(data, name.c_str(), tree, tokens[0],
                                                           tokens[1], tokens[2]);
                  });
}

// A loaded text on the list of paged texts for the scope's life. Its first page stays for
// the reports, which show the start of the text.
class PagedScope
{
 public:
  PagedScope(const char *data, std::size_t size)
      : text{.data = data,
             .size = size,
             .released = bunny_file_page_size(),
             .checkpoint = 0,
             .checkpointLine = 1,
             .nextRelease = processState().releaseStep}
  {
    orb::text::setLineStart(orb::config::pagedLineStart);
    processState().pagedTexts.push_back(&text);
  }
  ~PagedScope() { processState().pagedTexts.pop_back(); }
  PagedScope(const PagedScope &) = delete;
  PagedScope &operator=(const PagedScope &) = delete;

 private:
  orb::config::PagedText text;
};

SmallConf *load(int format, const char *file_name, SmallConf *config,
                const std::array<std::string, 3> &tokens)
{
  auto &paths = processState().filePath;
  if (std::find(paths.begin(), paths.end(), std::string()) == paths.end())
    paths.emplace_back();
  char resolved[kResolvedName];
  if (format < 0 || file_name == nullptr)
  {
    errno = EINVAL;
    return nullptr;
  }
  if (!bunny_configuration_resolve_path(file_name, resolved, sizeof(resolved)))
  {
    errno = ENOENT;
    return nullptr;
  }
  char canonical[PATH_MAX];
  if (realpath(resolved, canonical) == nullptr)
    return nullptr;
  if (!orb::config::insideSandbox(canonical))
  {
    // Said on standard error whether the error channel is open: whoever set the confinement
    // must learn which file a data file tried to reach.
    const std::string &sandbox = orb::config::processState().directiveSandbox;
    if (std::strcmp(canonical, resolved) == 0)
      std::fprintf(stderr, "The file %s is outside the folder %s and is not read.\n", canonical,
                   sandbox.c_str());
    else
      std::fprintf(stderr, "The file %s (%s) is outside the folder %s and is not read.\n",
                   resolved, canonical, sandbox.c_str());
    errno = EPERM;
    return nullptr;
  }
  if (std::find(loading.begin(), loading.end(), canonical) != loading.end() ||
      loading.size() >= orb::config::kMaxIncludeDepth)
  {
    errno = ELOOP;
    return nullptr;
  }
  // The outermost load begins the count; the files its directives load add to it.
  orb::config::EvalLevel level;
  orb::config::ProcessState &work = orb::config::processState();
  if (++work.loadedFiles > kMaxLoadFiles)
  {
    errno = EMFILE;
    ORB_REPORT(false, kLabelsResource, "%s file -> (nil) (one load opens at most %zu files)",
               file_name, kMaxLoadFiles);
    return nullptr;
  }
  void *bytes = nullptr;
  size_t size = 0;
  // The name checked is the one opened. The text is read in pages of its own, which the
  // reader gives back as it goes on: the whole of it is held only while the tree is empty.
  if (!bunny_load_file_pages(canonical, &bytes, &size))
    return nullptr;
  if (work.loadedFiles > 1)
  {
    if (size > kMaxLoadBytes - work.loadedBytes)
    {
      bunny_delete_file_pages(bytes, size);
      errno = EFBIG;
      ORB_REPORT(false, kLabelsResource,
                 "%s file -> (nil) (the files a load's directives add hold at most %zu bytes)",
                 file_name, kMaxLoadBytes);
      return nullptr;
    }
    work.loadedBytes += size;
  }

  // Directories that directives of this file add are popped with it; an including file's
  // own count is kept aside meanwhile.
  int outer_pops = std::exchange(processState().pathsToPop, 0);
  loading.emplace_back(canonical);
  processState().fileRead.emplace_back(file_name);
  std::size_t own_directory = paths.size();
  paths.push_back(directoryOf(resolved));

  SmallConf *tree = nullptr;
  {
    PagedScope paged(static_cast<const char *>(bytes), size);
    tree = readFile(format, file_name, std::string_view(static_cast<char *>(bytes), size), config,
                    tokens);
  }

  int error = errno;
  if (own_directory < paths.size())
    paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(own_directory));
  for (int i = 0; i < processState().pathsToPop && paths.size() > 1; ++i)
    paths.pop_back();
  processState().pathsToPop = outer_pops;
  processState().fileRead.pop_back();
  if (processState().fileRead.empty())
    processState().fileRead.emplace_back();
  loading.pop_back();
  bunny_delete_file_pages(bytes, size);
  errno = error;
  return tree;
}

} // namespace

extern "C"
{

  int bunny_which_format(const char *file_name)
  {
    if (file_name == nullptr)
      return BC_CUSTOM;
    std::string_view name(file_name);
    for (int index = 0; index < BC_CUSTOM; ++index)
      for (const char *ending : kFormats[index].endings)
      {
        if (ending == nullptr)
          break;
        if (name.ends_with(ending))
          return index;
      }
    return BC_CUSTOM;
  }

  t_bunny_configuration *bunny_load_configuration(int format, const char *file_name,
                                                  t_bunny_configuration *config, ...)
  {
    std::array<std::string, 3> tokens;
    if (format == BC_TEXT)
    {
      va_list args;
      va_start(args, config);
      tokens = textTokens(args);
      va_end(args);
    }
    SmallConf *tree = load(format, file_name, orb::config::asNode(config), tokens);
    ORB_REPORT(tree != nullptr, kLabelsResource, "%d type, %s file, %p config -> %p", format,
               file_name ? file_name : "(null)", config, static_cast<void *>(tree));
    return tree;
  }

  t_bunny_configuration *bunny_read_configuration(int format, const char *code,
                                                  t_bunny_configuration *config)
  {
    SmallConf *tree = nullptr;
    if (code == nullptr)
      errno = EINVAL;
    else
      tree = readInto(format, code, nullptr, orb::config::asNode(config));
    ORB_REPORT(tree != nullptr, kLabelsResource, "%d type, '%.5s...' code, %p config -> %p", format,
               code ? code : "", config, static_cast<void *>(tree));
    return tree;
  }

  bool bunny_configuration_resolve_path(const char *file_name, char *out, size_t len)
  {
    if (file_name == nullptr || out == nullptr || len == 0)
      return false;
    const auto &paths = processState().filePath;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
    {
      int length = it->empty() ? std::snprintf(out, len, "%s", file_name)
                               : std::snprintf(out, len, "%s/%s", it->c_str(), file_name);
      if (length >= 0 && static_cast<size_t>(length) < len && access(out, R_OK) == 0)
        return true;
    }
    return false;
  }

  bool bunny_configuration_set_sandbox(const char *directory)
  {
    const bool ok = orb::config::setDirectiveSandbox(directory ? directory : "");
    ORB_REPORT(ok, kLabelsResource, "%s directory -> %s", directory ? directory : "(null)",
               ok ? "true" : "false");
    return ok;
  }

  bool bunny_configuration_push_path(const char *directory)
  {
    bool ok = directory != nullptr && processState().filePath.size() < kMaxSearchPaths;
    if (ok)
      processState().filePath.emplace_back(directory);
    else
      errno = directory == nullptr ? EINVAL : E2BIG;
    ORB_REPORT(ok, kLabelsResource, "%s directory -> %s", directory ? directory : "(null)",
               ok ? "true" : "false");
    return ok;
  }

} // extern "C"
