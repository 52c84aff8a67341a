// The INI dialect: section headers and keys named by paths, values read by the data
// language's value readers up to a "," or the end of the line, expressions after "$", and
// directives. Grammar functions throw Failure once the error is reported; readIni catches
// it.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "config/Directives.hpp"
#include "config/Expression.hpp"
#include "config/FormatReaders.hpp"
#include "config/FormatValues.hpp"
#include "config/Lexer.hpp"
#include "config/Paths.hpp"
#include "config/Report.hpp"
#include "config/RivodeReader.hpp"

namespace orb::config
{

namespace
{

using text::kAbsent;
using text::kDone;
using text::kError;

struct Failure
{
};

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
      const std::size_t end = code.find('\n', pos);
      pos = end == std::string_view::npos ? code.size() : end;
    }
  }
}

// Moves the value (and the expression computing it) of one node into another.
void moveValue(SmallConf &from, SmallConf &to)
{
  to.value_text = std::move(from.value_text);
  to.value_type = from.value_type;
  to.real_cache = from.real_cache;
  to.integer_cache = from.integer_cache;
  to.real_cached = from.real_cached;
  to.has_value = from.has_value;
  to.is_reference = from.is_reference;
  to.expression = std::move(from.expression);
  from.value_text.clear();
  from.has_value = false;
  from.real_cached = false;
  from.is_reference = false;
}

// Moves what the single element of a key holds into the key, then deletes the element.
void takeSingleElement(SmallConf &key)
{
  SmallConf *only = key.elements.front();
  moveValue(*only, key);
  // What a directive loaded into the element moves along with its value.
  std::vector<SmallConf *> elements;
  elements.swap(only->elements);
  for (SmallConf *child : only->children.release())
  {
    const bool isElement = std::find(elements.begin(), elements.end(), child) != elements.end();
    child->parent = nullptr;
    if (!key.Access(child->name))
    {
      child->parent = &key;
      key.children.insert(child);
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
    key.elements.push_back(element);
  }
}

class IniReader
{
 public:
  IniReader(std::string_view code, const char *file, SmallConf &root)
      : code(code), root(root), file(file                           ? file
                                     : SmallConf::file_read.empty() ? ""
                                                                    : SmallConf::file_read.back())
  {
  }

  // text -> {section | directive | key}
  void readText()
  {
    root.kind = SmallConf::kScope;
    SmallConf *section = &root;
    for (;;)
    {
      skipIni(code, pos);
      if (pos >= code.size())
        return;
      if (code[pos] == '[')
      {
        section = &header();
      }
      else if (code[pos] == '@')
      {
        directive(*section, false);
        section = &sectionAgain();
      }
      else
        key(*section);
    }
  }

 private:
  std::string_view code;
  SmallConf &root;
  std::string file;
  std::string_view sectionPath; // as written in the last section header
  std::size_t pos = 0;
  std::size_t linePos = 0;
  unsigned lineCount = 1;

  unsigned line()
  {
    const std::size_t end = std::min(pos, code.size());
    if (end < linePos)
    {
      linePos = 0;
      lineCount = 1;
    }
    for (std::size_t k = linePos; k < end; ++k)
      if (code[k] == '\n' || (code[k] == '\r' && (k + 1 >= code.size() || code[k + 1] != '\n')))
        ++lineCount;
    linePos = end;
    return lineCount;
  }

  bool at(char c) const { return pos < code.size() && code[pos] == c; }

  int shown() const { return static_cast<int>(std::min<std::size_t>(code.size(), 5)); }

  [[noreturn]] void sectionError(const char *message)
  {
    char text[256];
    std::snprintf(text, sizeof(text), message, file.c_str(), line());
    ORB_REPORT_SYNTAX(kLabelsSyntax, "'%.*s...' code, %p config -> %p (%s)", shown(), code.data(),
                      static_cast<void *>(&root), nullptr, text);
    throw Failure{};
  }

  [[noreturn]] void keyError(SmallConf &section, const char *message)
  {
    char text[256];
    std::snprintf(text, sizeof(text), message, file.c_str(), line());
    ORB_REPORT_SYNTAX(kLabelsSyntax, "%p fileroot, '%.*s...' code, %d i, %p config -> %s (%s)",
                      static_cast<void *>(&root), shown(), code.data(), static_cast<int>(pos),
                      static_cast<void *>(&section), "false", text);
    throw Failure{};
  }

  // The node a path names from context, created when missing; null when it names none,
  // emptyNames for an empty path. A plain name is looked up directly, without the path
  // resolver.
  SmallConf *pathNode(SmallConf &context, SmallConf *emptyNames)
  {
    const std::size_t start = pos;
    std::string_view name;
    std::size_t p = pos;
    if (text::readField(code, p, name) && name != "_" && name.size() <= kMaxNameLength &&
        !(p < code.size() && (code[p] == '.' || code[p] == '[')) &&
        !code.substr(p).starts_with("->"))
    {
      pos = p;
      return context.child(name, true);
    }
    const std::string_view address = readAddress(code, pos);
    if (pos == start)
      return emptyNames;
    SmallConf *contexts[] = {&context};
    return resolvePath(address, contexts);
  }

  // section -> "[" path "]"
  SmallConf &header()
  {
    ++pos;
    skipIni(code, pos);
    const std::size_t start = pos;
    SmallConf *section = pathNode(root, &root);
    sectionPath = code.substr(start, pos - start);
    if (section == nullptr)
      sectionError("Error while getting scope name or scope address on line %s:%u");
    skipIni(code, pos);
    if (!at(']'))
      sectionError("The ']' token was expected after scope name on line %s:%u");
    ++pos;
    section->kind = SmallConf::kScope;
    return *section;
  }

  // The current section found again by its path: a file that a directive loaded may have
  // replaced the elements of an array that the section was one of.
  SmallConf &sectionAgain()
  {
    SmallConf *contexts[] = {&root};
    SmallConf *section = sectionPath.empty() ? &root : resolvePath(sectionPath, contexts);
    if (section == nullptr)
      sectionError("Error while getting scope name or scope address on line %s:%u");
    section->kind = SmallConf::kScope;
    return *section;
  }

  text::Read directive(SmallConf &node, bool asElement)
  {
    const text::Read read = readDirective(code, pos, node, *node.root(), skipIni, kTernary, false,
                                          file.c_str(), asElement);
    if (read == kError || (read == kAbsent && !asElement))
    {
      if (read == kAbsent)
        ORB_REPORT_SYNTAX(kLabelsSyntax, "Cannot resolve directive on line %s:%u", file.c_str(),
                          line());
      throw Failure{};
    }
    return read;
  }

  // key -> path "=" value {"," value}
  void key(SmallConf &section)
  {
    SmallConf *key = pathNode(section, nullptr);
    if (key == nullptr)
      keyError(section, "Error while getting field name on line %s:%u");
    const std::size_t nameEnd = pos;
    skipIni(code, pos);
    if (!at('='))
    {
      pos = nameEnd; // the line of the name, not of what follows it
      keyError(section, "The '=' token was expected after the field name on line %s:%u");
    }
    ++pos;
    key->kind = SmallConf::kArray;
    text::skipInline(code, pos);
    // A key without elements takes a lone value itself, as the single-element rule would
    // leave it, without making an element for it; a directive needs its element.
    if (key->elements.empty() && !at('@'))
    {
      value(*key);
      skipIni(code, pos);
      if (!at(','))
        return;
      moveValue(*key, newElement(section, *key));
    }
    else
    {
      value(newElement(section, *key));
      skipIni(code, pos);
    }
    while (at(','))
    {
      ++pos;
      text::skipInline(code, pos);
      value(newElement(section, *key));
      skipIni(code, pos);
    }
    if (key->elements.size() == 1)
      takeSingleElement(*key);
  }

  SmallConf &newElement(SmallConf &section, SmallConf &key)
  {
    SmallConf *element = appendElement(key);
    if (element == nullptr)
      keyError(section, "The field has too many values on line %s:%u");
    return *element;
  }

  // value -> "@" string | directive | "$" expression | stop-value
  void value(SmallConf &element)
  {
    if (at('@') && !(pos + 1 < code.size() && code[pos + 1] == '"') &&
        directive(element, true) == kDone)
      return;
    if (at('$'))
    {
      ++pos;
      const text::Read read = readExpressionInto(code, pos, element, kTernary, file.c_str());
      if (read == kAbsent)
        ORB_REPORT_SYNTAX(kLabelsResourceSyntax, "A value was expected on line %s:%u", file.c_str(),
                          line());
      if (read != kDone)
        throw Failure{};
      return;
    }
    static constexpr StopValue rule{",", '#', false, false};
    if (readStopValue(code, pos, element, rule) != kDone)
    {
      errno = kSyntaxError;
      throw Failure{};
    }
  }
};

} // namespace

bool readIni(std::string_view code, const char *file, SmallConf &root)
{
  CreateModeOn createMode;
  bool ok = false;
  try
  {
    IniReader(code, file, root).readText();
    ok = true;
  }
  catch (const Failure &)
  {
  }
  catch (const std::bad_alloc &)
  {
    errno = ENOMEM;
  }
  if (ok)
    ORB_REPORT(true, kLabelsResource, "'%.*s...' code, %p config -> %p",
               static_cast<int>(std::min<std::size_t>(code.size(), 5)), code.data(),
               static_cast<void *>(&root), static_cast<void *>(&root));
  return ok;
}

} // namespace orb::config
