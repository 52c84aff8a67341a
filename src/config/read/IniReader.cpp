// The INI dialect: section headers and keys named by paths, values read by the data
// language's value readers up to a "," or the end of the line, expressions after "$", and
// directives. Grammar functions on a cursor, in the order of the grammar; a syntax error
// throws SyntaxFailure once reported, and readIni catches it.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "config/eval/Expression.hpp"
#include "config/read/Cursor.hpp"
#include "config/read/Directive.hpp"
#include "config/read/ExpressionReader.hpp"
#include "config/read/FormatReaders.hpp"
#include "config/read/FormatValues.hpp"
#include "config/read/Lexer.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/tree/Paths.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"

namespace orb::config
{

using enum Family;

namespace
{

using text::kAbsent;
using text::kDone;
using text::kError;

using enum SyntaxError;

// separators -> {blank | line break | "#/" ... "/#" | "#" ... line end}
void skipIni(std::string_view code, std::size_t &pos)
{
  for (;;)
  {
    text::skipSpace(code, pos);
    if (pos >= code.size() || code[pos] != '#')
      return;
    if (pos + 1 < code.size() && code[pos + 1] == '/')
    {
      const std::size_t end = code.find("/#", pos + 2);
      pos = end == std::string_view::npos ? code.size() : end + 2;
    }
    else
    {
      const std::size_t end = code.find_first_of("\r\n", pos);
      pos = end == std::string_view::npos ? code.size() : end;
    }
  }
}

// Moves what the single element of a key holds into the key, then deletes the element.
void takeSingleElement(SmallConf &key)
{
  SmallConf *only = key.elements().front();
  moveValue(*only, key);
  // What a directive loaded into the element moves along with its value.
  std::vector<SmallConf *> elements;
  only->elements().swap(elements);
  for (SmallConf *child : only->children().release())
  {
    const bool isElement = std::find(elements.begin(), elements.end(), child) != elements.end();
    child->parent = nullptr;
    if (!key.Access(child->name))
    {
      child->parent = &key;
      key.children().insert(child);
    }
    else if (!isElement)
    {
      delete child;
    }
  }
  key.Remove(0u);
  for (SmallConf *element : elements)
  {
    element->parent = &key;
    key.elements().push_back(element);
  }
}

// The cursor, the root of the tree and the path of the last section header.
struct IniReader : Cursor
{
  IniReader(std::string_view code, const char *file, SmallConf &root)
      : Cursor(code, readingFile(file)), root(root)
  {
  }

  SmallConf &root;
  std::string sectionPath; // as written in the last section header
  bool pathTooLong = false;     // the last path failed for its number of parts
};

int shown(const IniReader &r)
{
  return static_cast<int>(std::min<std::size_t>(r.code.size(), 5));
}

// The errors of a section header, in their own line layout.
[[noreturn]] void sectionFail(IniReader &r, SyntaxError kind)
{
  const SyntaxRow &row = syntaxRow(kind);
  const unsigned line = r.line();
  errno = row.error;
  ORB_REPORT(false, row.labels, "'%.*s...' code, %p config -> %p (%s)", shown(r), r.code.data(),
             static_cast<void *>(&r.root), nullptr, syntaxMessage(kind, r.file(), line).c_str());
  throw SyntaxFailure{kind, line};
}

// The errors of a key, in their own line layout.
[[noreturn]] void keyFail(IniReader &r, SmallConf &section, SyntaxError kind)
{
  const SyntaxRow &row = syntaxRow(kind);
  const unsigned line = r.line();
  errno = row.error;
  ORB_REPORT(false, row.labels, "%p fileroot, '%.*s...' code, %d i, %p config -> %s (%s)",
             static_cast<void *>(&r.root), shown(r), r.code.data(), static_cast<int>(r.pos),
             static_cast<void *>(&section), "false", syntaxMessage(kind, r.file(), line).c_str());
  throw SyntaxFailure{kind, line};
}

// The node a path names from context, created when missing; null when it names none,
// emptyNames for an empty path. A plain name is looked up directly, without the path
// resolver. Each part of a path is a level of the tree, so paths are bounded as nesting is.
SmallConf *pathNode(IniReader &r, SmallConf &context, SmallConf *emptyNames)
{
  const std::size_t start = r.pos;
  std::string_view name;
  std::size_t p = r.pos;
  if (text::readField(r.code, p, name) && name != "_" && name.size() <= kMaxNameLength &&
      !(p < r.code.size() && (r.code[p] == '.' || r.code[p] == '[')) &&
      !r.code.substr(p).starts_with("->"))
  {
    r.pos = p;
    return context.child(name, true);
  }
  const std::string_view address = readAddress(r.code, r.pos);
  if (r.pos == start)
    return emptyNames;
  SmallConf *contexts[] = {&context};
  return resolvePath(address, contexts, &r.pathTooLong);
}

// section -> "[" path "]"
SmallConf &header(IniReader &r)
{
  ++r.pos;
  skipIni(r.code, r.pos);
  const std::size_t start = r.pos;
  SmallConf *section = pathNode(r, r.root, &r.root);
  r.sectionPath = r.code.substr(start, r.pos - start);
  if (section == nullptr)
    sectionFail(r, r.pathTooLong ? kTooDeep : kIniScopeName);
  skipIni(r.code, r.pos);
  if (!r.eat(']'))
    sectionFail(r, kIniScopeNotClosed);
  section->kind = SmallConf::kScope;
  r.stamp(*section);
  return *section;
}

// The current section found again by its path: a file that a directive loaded may have
// replaced the elements of an array that the section was one of.
SmallConf &sectionAgain(IniReader &r)
{
  SmallConf *contexts[] = {&r.root};
  SmallConf *section = r.sectionPath.empty() ? &r.root : resolvePath(r.sectionPath, contexts);
  if (section == nullptr)
    sectionFail(r, kIniScopeName);
  section->kind = SmallConf::kScope;
  return *section;
}

// directive -> "@" word ...; at the top level it must be one
text::Read directive(IniReader &r, SmallConf &node, bool asElement)
{
  const text::Read read = readDirective(r.code, r.pos, node, *node.root(), skipIni, kTernary, false,
                                        r.file().c_str(), asElement);
  if (read == kError)
    throw SyntaxFailure{kDirectiveFailed, r.line()};
  if (read == kAbsent && !asElement)
    r.fail(kDirectiveUnknown);
  return read;
}

// value -> "@" string | directive | "$" expression | stop-value
void value(IniReader &r, SmallConf &element)
{
  if (r.at('@') && r.peek(1) != '"' && directive(r, element, true) == kDone)
    return;
  if (r.eat('$'))
  {
    const text::Read read = readExpressionInto(r.code, r.pos, element, kTernary, r.file().c_str());
    if (read == kAbsent)
      r.fail(kValueExpected);
    if (read == kError)
      throw SyntaxFailure{kValueExpected, r.line()};
    return;
  }
  static constexpr StopValue rule{",", '#', false, false};
  if (readStopValue(r.code, r.pos, element, rule) != kDone)
    r.fail(kBadString);
}

SmallConf &newElement(IniReader &r, SmallConf &section, SmallConf &key)
{
  SmallConf *element = appendElement(key);
  if (element == nullptr)
    keyFail(r, section, kIniTooManyValues);
  r.stamp(*element);
  return *element;
}

// key -> path "=" value {"," value}
void key(IniReader &r, SmallConf &section)
{
  SmallConf *key = pathNode(r, section, nullptr);
  if (key == nullptr)
    keyFail(r, section, r.pathTooLong ? kTooDeep : kIniFieldName);
  r.stamp(*key);
  const std::size_t nameEnd = r.pos;
  skipIni(r.code, r.pos);
  if (!r.at('='))
  {
    r.pos = nameEnd; // the line of the name, not of what follows it
    keyFail(r, section, kIniEqualsExpected);
  }
  ++r.pos;
  key->kind = SmallConf::kArray;
  r.skipInline();
  // A key without elements takes a lone value itself, as the single-element rule would
  // leave it, without making an element for it; a directive needs its element.
  if (key->elements().empty() && !r.at('@'))
  {
    value(r, *key);
    skipIni(r.code, r.pos);
    if (!r.at(','))
      return;
    moveValue(*key, newElement(r, section, *key));
  }
  else
  {
    value(r, newElement(r, section, *key));
    skipIni(r.code, r.pos);
  }
  while (r.eat(','))
  {
    r.skipInline();
    value(r, newElement(r, section, *key));
    skipIni(r.code, r.pos);
  }
  if (key->elements().size() == 1)
    takeSingleElement(*key);
}

// text -> {section | directive | key}
void text(IniReader &r)
{
  r.root.kind = SmallConf::kScope;
  SmallConf *section = &r.root;
  for (;;)
  {
    skipIni(r.code, r.pos);
    if (r.atEnd())
      return;
    r.doneBefore();
    if (r.at('['))
    {
      section = &header(r);
    }
    else if (r.at('@'))
    {
      directive(r, *section, false);
      section = &sectionAgain(r);
    }
    else
    {
      key(r, *section);
    }
  }
}

} // namespace

bool readIni(std::string_view code, const char *file, SmallConf &root)
{
  const bool ok = guardedRead(
      [&]
      {
        IniReader r(code, file, root);
        text(r);
      });
  if (ok)
    ORB_REPORT(true, kLabelsResource, "'%.*s...' code, %p config -> %p",
               static_cast<int>(std::min<std::size_t>(code.size(), 5)), code.data(),
               static_cast<void *>(&root), static_cast<void *>(&root));
  return ok;
}

} // namespace orb::config
