// Directives. A directive loads files through the public loader, which pushes their names
// and directories and refuses a file that includes itself, directly or through others.
#include "config/load/Directives.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "config/eval/Evaluate.hpp"
#include "config/eval/Expression.hpp"
#include "config/read/Directive.hpp"
#include "config/read/ExpressionReader.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "config/configuration.h"

namespace orb::config
{

namespace
{

// The order matches kWords, because directiveAt casts the index of the matched word to Word.
enum Word
{
  kInclude,
  kInsert,
  kPush,
  kAddPath
};
constexpr std::array<std::string_view, 4> kWords = {"@include", "@insert", "@push", "@addpath"};
// A longer word after the directive is never tried as a format name.
constexpr std::size_t kMaxFormatWord = 30;

bool isDirectory(const std::string &file)
{
  struct stat info;
  return ::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Saves the process-wide justPushed counter and restores it when the scope ends, so the increments
// push makes for one directive do not outlive it.
class JustPushed
{
 public:
  JustPushed() : saved(processState().justPushed) {}
  ~JustPushed() { processState().justPushed = saved; }
  JustPushed(const JustPushed &) = delete;
  JustPushed &operator=(const JustPushed &) = delete;

 private:
  int saved;
};

// Holds one parsed directive. code and start are kept only for reports, tokens go to the loader,
// and node and root are the targets that insert and include write into.
struct Directive
{
  std::string_view code;
  std::size_t start;
  SmallConf &node;
  SmallConf &root;
  const char *file;
  unsigned line;
  Word word = kInclude;
  int format = -1; // from each file's name
  std::array<std::string, 3> tokens;
  bool withTokens = false;
  bool asElement = false;

  // Saves errno around the report so callers see the failure's errno, and returns ok so a caller
  // can end with return done(...). At most 20 characters of code are shown, starting at start.
  bool done(bool ok, const char *message, const std::string &name) const
  {
    const int saved = errno;
    const std::size_t shown = std::min<std::size_t>(code.size() - start, 20);
    ORB_REPORT(ok, kLabelsResourceSyntax,
               "'%.*s...' code, %zd i, %p node, %p fileroot -> %s (%s %s on line %u)",
               static_cast<int>(shown), code.data() + start, static_cast<ssize_t>(start),
               static_cast<void *>(&node), static_cast<void *>(&root), ok ? "Success" : "false",
               message, name.c_str(), line);
    errno = saved;
    return ok;
  }

  // Files of a directory, in the order the listing gives them; hidden ones left out.
  bool listDirectory(const std::string &directory, std::vector<std::string> &files) const
  {
    DIR *listing = ::opendir(directory.c_str());
    if (listing == nullptr)
      return done(false, "Error while opening directory ", directory);
    // errno is cleared before each readdir, because a null result with errno still 0 means the end
    // of the listing, while a set errno means a failure.
    errno = 0;
    while (const dirent *entry = ::readdir(listing))
    {
      // Skips every name that starts with '.', which includes "." and "..".
      if (entry->d_name[0] != '.')
        files.push_back(directory + "/" + entry->d_name);
      errno = 0;
    }
    // errno is captured before closedir can change it.
    const int failure = errno;
    ::closedir(listing);
    if (failure != 0)
    {
      errno = failure;
      return done(false, "Error while browsing directory ", directory);
    }
    return true;
  }

  bool load(const std::string &name, SmallConf &target) const
  {
    // A format fixed in the directive is used for every file; otherwise each file's format is
    // chosen from its own name.
    const int chosen = format >= 0 ? format : bunny_which_format(name.c_str());
    // With tokens given, the second one gets "]" appended; without tokens the terminator is empty.
    const std::string terminator = withTokens ? tokens[1] + "]" : std::string();
    return bunny_load_configuration(chosen, name.c_str(), &target, tokens[0].c_str(),
                                    terminator.c_str(), tokens[2].c_str()) != nullptr ||
           done(false, "Error while loading ", name);
  }

  // Loads the files into a temporary child, then puts its elements where the directive
  // stood: in place of the array element written for it, or after the node's own elements.
  bool push(const std::vector<std::string> &files) const
  {
    // Every file is loaded into this one child, so the elements of all the files are gathered in
    // listing order.
    SmallConf *temporary = node.child("_Temporary", true);
    if (temporary == nullptr)
    {
      ORB_REPORT(false, kLabelsResourceSyntax,
                 "Can't create the temporary node for the @push directive on line %s:%u", file,
                 line);
      return false;
    }
    for (const std::string &each : files)
    {
      ++processState().justPushed;
      if (!load(each, *temporary))
      {
        // On a failure the temporary child is removed with everything loaded so far, so the node
        // keeps none of it.
        node.Remove("_Temporary");
        return false;
      }
    }
    std::vector<SmallConf *> moved;
    // The elements are taken out of the temporary node's element list, and the named ones out of
    // its children too, so removing it leaves them alive.
    temporary->elements().swap(moved);
    for (SmallConf *element : moved)
      if (element->named)
        temporary->children().detach(element->name);
    node.Remove("_Temporary");
    SmallConf *array = &node;
    // The node is replaced only when it is its parent's last element, that is, the array element
    // written for the directive.
    if (asElement && node.parent && !node.parent->elements().empty() &&
        node.parent->elements().back() == &node)
    {
      array = node.parent;
      array->Remove(static_cast<unsigned>(array->elements().size() - 1)); // deletes node
    }
    for (SmallConf *element : moved)
    {
      element->parent = nullptr;
      if (!element->named)
        element->name = array->name + "[" + std::to_string(array->elements().size()) + "]";
      array->AppendElement(element);
      // A named element joins the children only if no child of that name exists already, so an
      // existing field keeps its place.
      if (element->named && !array->Access(element->name))
        array->children().insert(element);
    }
    return true;
  }

  bool run(const std::string &name) const
  {
    char found[1024];
    // A path that does not resolve, or needs more than 1024 bytes, fails with ENOENT.
    if (!bunny_configuration_resolve_path(name.c_str(), found, sizeof(found)))
    {
      errno = ENOENT;
      return done(false, "Cannot find file ", name);
    }
    std::vector<std::string> files;
    if (isDirectory(found))
    {
      // The directory joins the search path and is counted in pathsToPop.
      processState().filePath.emplace_back(found);
      ++processState().pathsToPop;
      if (!listDirectory(found, files))
        return false;
    }
    else
    {
      files.emplace_back(found);
    }
    if (word == kPush)
      return push(files) && done(true, "Success", name);
    for (const std::string &each : files)
    {
      // include loads into the root, insert into the directive's node, and addpath loads nothing.
      if (word != kAddPath)
      {
        if (!load(each, word == kInclude ? root : node))
          return false;
      }
      else if (isDirectory(each))
      {
        processState().filePath.push_back(each);
        ++processState().pathsToPop;
      }
    }
    return done(true, "Success", name);
  }
};

} // namespace

// An empty directory lifts the confinement. Otherwise the directory is stored in its canonical
// form, and a failure keeps the former sandbox.
bool setDirectiveSandbox(const std::string &directory)
{
  std::string &sandbox = processState().directiveSandbox;
  if (directory.empty())
  {
    sandbox.clear();
    return true;
  }
  // A folder that cannot be named canonically keeps the former confinement: failing open
  // would let every file through.
  char real[PATH_MAX];
  if (::realpath(directory.c_str(), real) == nullptr)
    return false;
  if (!isDirectory(real))
  {
    errno = ENOTDIR;
    return false;
  }
  sandbox = real;
  return true;
}

// With no sandbox every file is inside.
bool insideSandbox(const std::string &canonical)
{
  const std::string &sandbox = processState().directiveSandbox;
  if (sandbox.empty())
    return true;
  // The root folder holds every canonical name; any other holds itself and what lies below.
  return sandbox == "/" || canonical == sandbox || canonical.starts_with(sandbox + "/");
}

namespace
{

text::Read directiveAt(std::string_view code, std::size_t &pos, SmallConf &node, SmallConf &root,
                       SkipFunction skip, Family family, bool recognizeOnly, const char *file,
                       bool asElement)
{
  std::size_t p = pos;
  std::size_t which = 0;
  // Tries the words in kWords order; which ends at the index of the match, or at the size when
  // none matches.
  while (which < kWords.size() && !text::readWord(code, p, kWords[which]))
    ++which;
  if (which == kWords.size())
    return text::kAbsent;
  // When only recognising, pos is left unmoved.
  if (recognizeOnly)
    return text::kDone;
  JustPushed restore;
  // The file named in reports: the given file, else the file being read last, else "".
  const char *name = file                              ? file
                     : processState().fileRead.empty() ? ""
                                                       : processState().fileRead.back().c_str();
  Directive directive{code,     pos, node, root, name, text::whichLine(code, pos),
                      kInclude, -1,  {},   false};
  directive.word = static_cast<Word>(which);
  directive.asElement = asElement;
  skip(code, p);
  std::size_t q = p;
  std::string_view format;
  // An optional format word follows the directive. It is tried as the extension of "file.<word>",
  // and it is kept only if bunny_which_format gives an index below BC_CUSTOM; otherwise q is
  // dropped and the word is read as part of the file name.
  if (text::readField(code, q, format) && format.size() <= kMaxFormatWord)
  {
    const std::string probe = "file." + std::string(format);
    const int index = bunny_which_format(probe.c_str());
    if (index < BC_CUSTOM)
    {
      directive.format = index;
      p = q;
      skip(code, p);
    }
  }
  // Parenthesised tokens are allowed for every directive except addpath.
  if (directive.word != kAddPath && p < code.size() && code[p] == '(')
  {
    const text::Read read =
        readTextTokens(code, p, name, directive.tokens, SyntaxError::kDirectiveTokensNotClosed);
    if (read == text::kError)
      return text::kError;
    directive.withTokens = true;
    skip(code, p);
  }
  SmallConf fileName;
  const text::Read read = readExpressionInto(code, p, fileName, family, name);
  if (read == text::kError)
    return text::kError;
  const char *text = nullptr;
  EvalContext context{node.root(), &node, &node, nullptr};
  // The file name is parsed as an expression and, if it has one, computed in the context of the
  // directive's node.
  const bool computed =
      read == text::kDone && (!fileName.expression() || computeValue(fileName, context));
  fileName.setExpression(nullptr); // computed once here, in the directive's own context
  // A name that cannot be computed, or is not a string, fails with kSyntaxError.
  if (!computed || !fileName.GetString(text))
  {
    errno = kSyntaxError;
    directive.done(false, "Cannot resolve directive ", "");
    return text::kError;
  }
  // pos moves past the directive before the files are loaded, so it also advances when loading
  // fails.
  pos = p;
  skip(code, pos);
  return directive.run(text) ? text::kDone : text::kError;
}

// The loader's entry points use the sandbox functions above, so every program that loads a
// file links this file, and the readers it runs follow directives.
[[maybe_unused]] const bool kDirectivesInstalled = []
{
  // Runs during static initialisation, so the reader is installed before any loader entry point
  // can run.
  installDirectiveReader(&directiveAt);
  return true;
}();

} // namespace

} // namespace orb::config
