// Edits in place: the value's bytes are found again from the line its node was read on, then
// replaced; the result is read back and compared with the original tree before it may replace
// the file. A place this cannot find, or an edit that would change anything else, is refused.
// A value changed inside one top-level entry that reads the same alone as in the file is read
// back by reading that entry alone, before and after: the bytes around it are the same, so a
// big file is parsed once, not twice.
#include "config/write/InPlaceEdit.hpp"
#include "config/write/EditSource.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "config/tree/Origin.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "base/file.h"
#include "base/log.h"

namespace orb::config
{

namespace
{

using edit::nameChar;
using edit::npos;
using edit::Source;

// Owns a loaded tree.
struct Tree
{
  SmallConf *root = nullptr;
  Tree() = default;
  explicit Tree(t_bunny_configuration *loaded) : root(asNode(loaded)) {}
  ~Tree()
  {
    if (root != nullptr)
      bunny_delete_configuration(root);
  }
  Tree(const Tree &) = delete;
  Tree &operator=(const Tree &) = delete;
  void release()
  {
    if (root != nullptr)
      bunny_delete_configuration(root);
    root = nullptr;
  }
};

bool numeric(const std::string &value)
{
  if (value.empty())
    return false;
  char *end = nullptr;
  errno = 0;
  std::strtod(value.c_str(), &end);
  if (*end == '\0' && errno == 0 && !std::isspace(static_cast<unsigned char>(value[0])))
    return true;
  std::strtoll(value.c_str(), &end, 0);
  return *end == '\0';
}

std::string quoted(const std::string &value)
{
  std::string out = "\"";
  for (const char c : value)
  {
    switch (c)
    {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += c;
    }
  }
  return out + "\"";
}

// The value as the format writes it: numbers and the words true and false bare (unless the
// old value was a quoted string, which stays one), everything else a quoted string.
std::string spelled(const std::string &value, int format, bool wasQuoted)
{
  const bool word = (value == "true" || value == "false") && format != BC_INI;
  if (!wasQuoted && (numeric(value) || word))
    return value;
  return quoted(value);
}

// The text a value written as spelled reads back as: the words true and false are 1 and 0.
std::string readsAs(const std::string &value, const std::string &spelled)
{
  if (spelled == "true")
    return "1";
  if (spelled == "false")
    return "0";
  return value;
}

// A digest of the values as stored (nothing is computed), of every node, its name, value and
// place, leaving out the value of valueSkip and the whole of absent. Two trees with the same
// digest read the same at every path; the digest lets the original tree go before the edited
// one is read, so an edit holds one tree at a time.
class Digest
{
 public:
  Digest(const SmallConf *valueSkip, const SmallConf *absent) : valueSkip(valueSkip), absent(absent)
  {
  }

  std::uint64_t of(const SmallConf &root)
  {
    node(root, 0);
    return hash;
  }

 private:
  void mix(const void *data, std::size_t size)
  {
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i)
      hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  void mix(std::string_view text)
  {
    mix(text.data(), text.size());
    const std::size_t size = text.size();
    mix(&size, sizeof(size));
  }
  void mark(char what) { mix(&what, 1); }

  void node(const SmallConf &n, unsigned depth)
  {
    if (depth > kMaxDepth)
    {
      mark('!');
      return;
    }
    if (&n != valueSkip)
    {
      const unsigned char state[] = {n.has_value, n.value_type, n.expression() != nullptr};
      mix(state, sizeof(state));
      if (n.has_value)
        mix(n.value_text);
    }
    for (const SmallConf *child : n.children())
      if (child != absent)
      {
        mark('{');
        mix(child->name);
        node(*child, depth + 1);
      }
    for (const SmallConf *element : n.elements())
      if (element != absent)
      {
        mark('[');
        node(*element, depth + 1);
      }
    mark('}');
  }

  const SmallConf *valueSkip;
  const SmallConf *absent;
  std::uint64_t hash = 14695981039346656037ull;
};

SmallConf *find(SmallConf *root, const std::string &path)
{
  return asNode(bunny_configuration_go_get_node(root, path.c_str()));
}

// The deepest line of the subtree that this file wrote.
unsigned lastLine(const SmallConf &node, std::uint16_t origin, unsigned depth = 0)
{
  unsigned last = node.origin == origin ? node.line : 0;
  if (depth > kMaxDepth)
    return last;
  for (const SmallConf *child : node.children())
    last = std::max(last, lastLine(*child, origin, depth + 1));
  for (const SmallConf *element : node.elements())
    last = std::max(last, lastLine(*element, origin, depth + 1));
  return last;
}

// One candidate text for the edit, tried in turn until one reads back as asked. A value
// replaced in place also tells the bytes of the original it replaced.
struct Candidate
{
  std::string text;
  std::size_t from = npos;
  std::size_t to = npos;
};

// The bytes of a top-level entry of the original text, and its node.
struct Entry
{
  std::size_t begin = 0;
  std::size_t end = 0;
  const SmallConf *top = nullptr;
};

class Editor
{
 public:
  Editor(const std::string &file, int format, std::string_view code, SmallConf &root)
      : file(file), source(code, format), root(root)
  {
  }

  // Candidate texts for setting the value at path.
  std::vector<Candidate> set(const std::string &path, const std::string &value)
  {
    std::vector<Candidate> out;
    SmallConf *node = find(&root, path);
    if (node == nullptr)
      return add(path, value);
    target = node;
    if (!node->has_value && !node->elements().empty())
      return fail(path + " holds a list; set its elements one by one");
    if (node->origin != originOfFile())
      return fail(path + " is not written in " + file + " (a file it includes holds it)");
    const std::size_t start = source.valueStart(*node);
    if (start == npos)
      return fail("the place of " + path + " in " + file + " was not found");
    const std::size_t s = source.skipInline(start);
    const bool wasQuoted = s < source.code.size() && source.code[s] == '"';
    const std::string written = spelled(value, source.format, wasQuoted);
    expectedText = readsAs(value, written);
    for (const bool tight : {true, false})
    {
      const std::size_t e = source.valueEnd(s, tight);
      if (!out.empty() && e == lastEnd)
        continue;
      lastEnd = e;
      std::string text(source.code.substr(0, s));
      if (e == s)
        text += ' ';
      text += written;
      text += source.code.substr(e);
      out.push_back({std::move(text), s, e});
    }
    return out;
  }

  std::vector<Candidate> remove(const std::string &path)
  {
    SmallConf *node = find(&root, path);
    if (node == nullptr)
      return fail(path + " is not there");
    target = node;
    if (!node->named || node->parent == nullptr)
      return fail("only named fields can be deleted; " + path + " is not one");
    if (!node->children().empty() && source.format != BC_JSON)
      return fail(path + " is a scope; only fields are deleted");
    std::size_t valueAt = source.valueStart(*node);
    if (valueAt == npos)
      return fail("the place of " + path + " in " + file + " was not found");
    const std::string_view code = source.code;
    // The key starts the field: back from the value over the separator and the name.
    const std::size_t keyAt =
        code.rfind(source.format == BC_JSON ? "\"" + node->name + "\"" : node->name.str(), valueAt);
    if (keyAt == npos)
      return fail("the place of " + path + " in " + file + " was not found");
    std::size_t end = source.valueEnd(source.skipInline(valueAt), false);
    // The rest of a list on the field's own line or after its commas.
    for (;;)
    {
      const std::size_t comma = source.skipInline(end);
      if (node->elements().empty() || comma >= code.size() || code[comma] != ',')
        break;
      end = source.valueEnd(source.skipAll(comma + 1), false);
    }
    std::size_t comma = npos; // a JSON member's comma before it, when it is the last
    if (source.format == BC_JSON)
    {
      const std::size_t next = source.skipAll(end);
      if (next < code.size() && code[next] == ',')
      {
        end = next + 1;
      }
      else
      {
        std::size_t back = keyAt;
        while (back > 0 && std::isspace(static_cast<unsigned char>(code[back - 1])))
          --back;
        if (back > 0 && code[back - 1] == ',')
          comma = back - 1;
      }
    }
    const std::size_t keyLine = source.lineStart(source.lineOf(keyAt));
    const std::size_t rest = source.skipInline(end);
    const bool aloneBefore = code.substr(keyLine, keyAt - keyLine).find_first_not_of(" \t") == npos;
    const bool aloneAfter =
        rest >= code.size() || code[rest] == '\n' || code[rest] == '\r' || source.commentAt(rest);
    auto without = [&](std::size_t from, std::size_t to)
    { return Candidate{std::string(code.substr(0, from)) + std::string(code.substr(to))}; };
    std::vector<Candidate> out;
    // A field alone on its line (comments after it included) goes with the line.
    if (aloneBefore && aloneAfter)
    {
      const std::size_t lineEnd = source.lineEnd(rest);
      if (comma != npos)
        out.push_back(without(comma, lineEnd));
      else
        out.push_back(without(keyLine, std::min(lineEnd + 1, code.size())));
    }
    out.push_back(without(comma != npos ? comma : keyAt, end));
    return out;
  }

  // The top-level entry that holds the node being set, when it can be read alone: in Rivode
  // and INI, an entry that begins on a line of its own, in a file of entries it wrote itself,
  // with no directive in it.
  std::optional<Entry> entry() const
  {
    if ((source.format != BC_DABSIC && source.format != BC_INI) || target == nullptr ||
        !root.elements().empty())
      return std::nullopt;
    const SmallConf *top = target;
    while (top->parent != nullptr && top->parent != &root)
      top = top->parent;
    if (top->parent != &root)
      return std::nullopt;
    unsigned next = 0;
    for (const SmallConf *child : root.children())
    {
      if (child->origin != originOfFile() || (child != top && child->line == top->line))
        return std::nullopt;
      if (child->line > top->line && (next == 0 || child->line < next))
        next = child->line;
    }
    const Entry found{source.lineStart(top->line),
                      next == 0 ? source.code.size() : source.lineStart(next), top};
    if (source.code.substr(found.begin, found.end - found.begin).find('@') != npos)
      return std::nullopt;
    return found;
  }

  const std::string &problem() const { return error; }
  // The text the new value reads back as.
  const std::string &expected() const { return expectedText; }
  SmallConf *edited() const { return target; }
  bool added() const { return addedTop != nullptr; }
  // The name of the first node the addition made, under its parent.
  const std::string &addedName() const { return addedTopName; }
  SmallConf *addedParent() const { return addedTop; }

 private:
  std::uint16_t originOfFile() const { return originIndex(file); }

  std::vector<Candidate> fail(const std::string &why)
  {
    error = why;
    return {};
  }

  // A path made of plain names, split; empty when it is anything else.
  static std::vector<std::string> names(const std::string &path)
  {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;)
    {
      const std::size_t dot = path.find('.', start);
      std::string part = path.substr(start, dot == npos ? npos : dot - start);
      if (part.empty() || !std::all_of(part.begin(), part.end(), nameChar))
        return {};
      out.push_back(std::move(part));
      if (dot == npos)
        return out;
      start = dot + 1;
    }
  }

  std::vector<Candidate> add(const std::string &path, const std::string &value)
  {
    const std::vector<std::string> parts = names(path);
    if (parts.empty())
      return fail(path + " is not there, and only a path of names can be added");
    SmallConf *parent = &root;
    std::size_t have = 0;
    while (have + 1 < parts.size())
    {
      SmallConf *next = parent->child(parts[have], false);
      if (next == nullptr)
        break;
      parent = next;
      ++have;
    }
    addedTop = parent;
    addedTopName = parts[have];
    const std::string written = spelled(value, source.format, false);
    expectedText = readsAs(value, written);
    const std::string_view code = source.code;
    std::string text(code);
    if (have + 1 == parts.size() && parent != &root)
    {
      // Into an existing scope, after its last line, with that line's indentation.
      const unsigned last = lastLine(*parent, originOfFile());
      if (last == 0)
        return fail("the end of " + parent->address() + " in " + file + " was not found");
      const std::size_t lineBegin = source.lineStart(last);
      const std::size_t lineEnd = source.lineEnd(lineBegin);
      const std::string indent(code.substr(lineBegin, source.skipInline(lineBegin) - lineBegin));
      if (source.format == BC_JSON)
      {
        SmallConf *lastChild = nullptr;
        for (SmallConf *child : parent->children())
          if (lastChild == nullptr || child->line >= lastChild->line)
            lastChild = child;
        const std::size_t start = lastChild ? source.valueStart(*lastChild) : npos;
        if (start == npos)
          return fail("the end of " + parent->address() + " in " + file + " was not found");
        const std::size_t end = source.valueEnd(source.skipAll(start), false);
        text.insert(end, ",\n" + indent + quoted(parts.back()) + ": " + written);
      }
      else
      {
        const std::string line = indent + parts.back() + " = " + written + "\n";
        text.insert(std::min(lineEnd + 1, code.size()),
                    lineEnd >= code.size() ? "\n" + line : line);
      }
      return {{std::move(text)}};
    }
    // New scopes (or a new field of the root) at the end of the file.
    std::string scope = parent == &root ? "" : parent->address() + ".";
    if (source.format == BC_JSON)
    {
      std::string inner = written;
      for (std::size_t k = parts.size(); k-- > have + 1;)
        inner = "{" + quoted(parts[k]) + ": " + inner + "}";
      inner = quoted(parts[have]) + ": " + inner;
      if (parent != &root)
        return fail("a scope inside " + parent->address() + " is added only to Rivode and INI");
      const std::size_t close = code.rfind('}');
      if (close == npos)
        return fail(file + " has no object to add " + path + " to");
      std::size_t back = close;
      while (back > 0 && std::isspace(static_cast<unsigned char>(code[back - 1])))
        --back;
      const bool empty = back > 0 && code[back - 1] == '{';
      text.insert(back, (empty ? "\n  " : ",\n  ") + inner);
      return {{std::move(text)}};
    }
    if (!text.empty() && text.back() != '\n')
      text += '\n';
    if (source.format == BC_INI)
    {
      if (have + 1 == parts.size())
      {
        if (parent != &root)
          return fail("the end of " + parent->address() + " in " + file + " was not found");
        // A key of no section stands before the first section.
        text.insert(0, parts.back() + " = " + written + "\n");
        return {{std::move(text)}};
      }
      std::string section = scope;
      for (std::size_t k = have; k + 1 < parts.size(); ++k)
        section += parts[k] + (k + 2 < parts.size() ? "." : "");
      text += "[" + section + "]\n" + parts.back() + " = " + written + "\n";
      return {{std::move(text)}};
    }
    if (parent != &root)
      return fail("a scope inside " + parent->address() + " is added only at the top of " + file);
    std::string indent;
    std::string closing;
    for (std::size_t k = have; k + 1 < parts.size(); ++k)
    {
      text += indent + "[" + parts[k] + "\n";
      closing = indent + "]\n" + closing;
      indent += "  ";
    }
    text += indent + parts.back() + " = " + written + "\n" + closing;
    return {{std::move(text)}};
  }

  std::string file;
  Source source;
  SmallConf &root;
  SmallConf *target = nullptr;
  SmallConf *addedTop = nullptr;
  std::string addedTopName;
  std::string error;
  std::string expectedText;
  std::size_t lastEnd = npos;
};

bool readWhole(const std::string &file, std::string &out)
{
  void *bytes = nullptr;
  size_t size = 0;
  if (!bunny_load_file(file.c_str(), &bytes, &size))
    return false;
  out.assign(static_cast<const char *>(bytes), size);
  bunny_delete_file(bytes);
  return true;
}

// Writes text to a new temporary file beside file; its name, or "" with errno set.
std::string writeTemporary(const std::string &file, const std::string &text)
{
  const std::size_t slash = file.rfind('/');
  const std::string dir = slash == npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == npos ? file : file.substr(slash + 1);
  std::string name = dir + "/." + base + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0)
    return "";
  struct stat original;
  if (stat(file.c_str(), &original) == 0)
    fchmod(fd, original.st_mode & 07777);
  std::size_t done = 0;
  while (done < text.size())
  {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      break;
    done += static_cast<std::size_t>(wrote);
  }
  const int saved = errno;
  const bool ok = done == text.size() && fsync(fd) == 0;
  close(fd);
  if (!ok)
  {
    unlink(name.c_str());
    errno = saved ? saved : EIO;
    return "";
  }
  return name;
}

// The only top-level node of a tree read from text alone, when it is named name.
const SmallConf *onlyEntry(const SmallConf *root, std::string_view name)
{
  if (root == nullptr || root->has_value || !root->elements().empty() ||
      root->children().size() != 1)
    return nullptr;
  const SmallConf *top = *root->children().begin();
  return top->name == name ? top : nullptr;
}

Tree readAlone(int format, std::string_view text)
{
  const std::string code(text);
  return Tree(bunny_read_configuration(format, code.c_str(), nullptr));
}

// Tries the candidates of a value set inside entry by reading the entry alone, before and
// after; the candidate that reads back as asked, or nullptr when the entry does not read the
// same alone (the whole file is then read back instead).
const Candidate *checkInEntry(const std::vector<Candidate> &candidates, const Entry &entry,
                              std::string_view code, int format, const std::string &path,
                              const std::string &expected)
{
  std::uint64_t before = 0;
  {
    Tree alone = readAlone(format, code.substr(entry.begin, entry.end - entry.begin));
    const SmallConf *top = onlyEntry(alone.root, entry.top->name);
    if (top == nullptr ||
        Digest(nullptr, nullptr).of(*top) != Digest(nullptr, nullptr).of(*entry.top))
      return nullptr;
    before = Digest(find(alone.root, path), nullptr).of(*alone.root);
  }
  for (const Candidate &candidate : candidates)
  {
    if (candidate.from < entry.begin || candidate.to > entry.end)
      continue;
    const std::size_t grown = candidate.text.size() + entry.end - code.size();
    Tree alone = readAlone(
        format, std::string_view(candidate.text).substr(entry.begin, grown - entry.begin));
    SmallConf *now = alone.root ? find(alone.root, path) : nullptr;
    const char *text = nullptr;
    if (onlyEntry(alone.root, entry.top->name) != nullptr && now != nullptr &&
        now->GetString(text) && expected == text && Digest(now, nullptr).of(*alone.root) == before)
      return &candidate;
  }
  return nullptr;
}

// Replaces file with text, through a temporary file beside it.
EditOutcome replaceWith(const std::string &file, const std::string &text)
{
  const std::string temporary = writeTemporary(file, text);
  if (temporary.empty())
    return {false, file + ": " + bunny_strerror(errno)};
  if (rename(temporary.c_str(), file.c_str()) == 0)
    return {true, ""};
  const int saved = errno;
  unlink(temporary.c_str());
  return {false, file + ": " + bunny_strerror(saved)};
}

} // namespace

bool editableFormat(int format)
{
  return format == BC_DABSIC || format == BC_INI || format == BC_JSON;
}

EditOutcome editFile(const std::string &file, const std::string &path,
                     const std::optional<std::string> &value)
{
  const int format = bunny_which_format(file.c_str());
  if (!editableFormat(format))
    return {false, file + ": only Rivode, INI and JSON files are edited in place"};
  std::string code;
  if (!readWhole(file, code))
    return {false, file + ": " + bunny_strerror(errno)};
  Tree original(bunny_load_configuration(format, file.c_str(), nullptr, ""));
  if (original.root == nullptr)
    return {false, file + ": " + bunny_strerror(errno)};
  Editor editor(file, format, code, *original.root);
  const std::vector<Candidate> candidates = value ? editor.set(path, *value) : editor.remove(path);
  if (candidates.empty())
    return {false, editor.problem()};
  if (const std::optional<Entry> entry = value ? editor.entry() : std::nullopt)
    if (const Candidate *chosen =
            checkInEntry(candidates, *entry, code, format, path, editor.expected()))
      return replaceWith(file, chosen->text);
  // What the check of an edited text needs of the original, taken before the tree goes.
  const bool added = editor.added();
  const bool addedAtRoot = added && editor.addedParent() == original.root;
  const std::string addedParent = added && !addedAtRoot ? editor.addedParent()->address() : "";
  const std::uint64_t before =
      Digest(value && !added ? editor.edited() : nullptr, value ? nullptr : editor.edited())
          .of(*original.root);
  original.release();
  for (const Candidate &candidate : candidates)
  {
    const std::string temporary = writeTemporary(file, candidate.text);
    if (temporary.empty())
      return {false, file + ": " + bunny_strerror(errno)};
    bool ok = false;
    {
      Tree edited(bunny_load_configuration(format, temporary.c_str(), nullptr, ""));
      SmallConf *now = edited.root ? find(edited.root, path) : nullptr;
      const char *text = nullptr;
      if (edited.root == nullptr)
        ok = false;
      else if (!value)
        ok = now == nullptr && Digest(nullptr, nullptr).of(*edited.root) == before;
      else if (now == nullptr || !now->GetString(text) || editor.expected() != text)
        ok = false;
      else if (!added)
        ok = Digest(now, nullptr).of(*edited.root) == before;
      else if (SmallConf *parent = addedAtRoot ? edited.root : find(edited.root, addedParent))
        ok = Digest(nullptr, parent->child(editor.addedName(), false)).of(*edited.root) == before;
    }
    if (ok && rename(temporary.c_str(), file.c_str()) == 0)
      return {true, ""};
    const int saved = errno;
    unlink(temporary.c_str());
    if (ok)
      return {false, file + ": " + bunny_strerror(saved)};
  }
  return {false, "the edit of " + path + " in " + file +
                     " would change other values or not read back as asked; the file is left as "
                     "it was"};
}

} // namespace orb::config
