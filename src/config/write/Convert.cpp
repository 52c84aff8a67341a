/*
 * Writes a configuration tree as Rivode, INI, JSON, Lua, Lisp, CSV or XML text, and finds the
 * first path where two trees differ. convertTree sends Rivode to writeTree and every other format
 * to a Converter, whose writer for that format recurses over the tree and appends to the caller's
 * string. Before each node is written, its writer checks that the format can hold it; the first
 * node it cannot hold sets why to that node's path and a reason, and the walk stops. Text appended
 * before that stop stays in out. valueOf and scalar are shared by every writer: one reads a node's
 * value and kind, the other prints it.
 */
#include "config/write/Convert.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "config/write/Writer.hpp"
#include "config/configuration.h"

namespace orb::config
{

namespace
{

// A node's value as text and kind, computed when it is an expression.
struct Value
{
  bool present = false;
  bool number = false;
  bool word = false; // a raw word, an atom of Lisp
  std::string text;
};

// An empty Value (present false) means the node has neither a stored value nor an expression, or
// GetString could not give its text. The kind is taken from the resolved node, so an expression
// that yields a number counts as a number.
Value valueOf(SmallConf &node)
{
  Value v;
  const char *text = nullptr;
  if (!node.has_value && node.expression() == nullptr)
    return v;
  if (!node.GetString(text))
    return v;
  v.present = true;
  v.text = text;
  const SmallConf *real = node.resolved();
  v.number = real != nullptr &&
             (real->value_type == SmallConf::kInteger || real->value_type == SmallConf::kReal);
  // A raw value counts as a word only when it has no blank, parenthesis, semicolon or double
  // quote; only then can Lisp print it bare and read it back as one atom.
  v.word = real != nullptr && real->value_type == SmallConf::kRaw && !v.text.empty() &&
           v.text.find_first_of(" \t\r\n\v\f();\"") == std::string::npos;
  return v;
}

// The children that are not also elements: a named element is written as an element.
std::vector<SmallConf *> namedOnly(SmallConf &node)
{
  return node.fields();
}

// Accepts an optional minus sign, then at least one digit, then an optional fraction with at least
// one digit, then an optional exponent with at least one digit. For example, "-1.5e+3" passes,
// while "1.", ".5", "+2" and "0x10" fail.
bool plainDecimal(const std::string &text)
{
  std::size_t p = text.starts_with('-') ? 1 : 0;
  const std::size_t digits = p;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])))
    ++p;
  if (p == digits)
    return false;
  if (p < text.size() && text[p] == '.')
  {
    const std::size_t after = ++p;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])))
      ++p;
    if (p == after)
      return false;
  }
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E'))
  {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
      ++p;
    const std::size_t exponent = p;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])))
      ++p;
    if (p == exponent)
      return false;
  }
  return p == text.size();
}

// A number in the form every reader here takes: as written when it is plain decimal.
std::string numberText(SmallConf &node, const std::string &text)
{
  // Plain decimal text is kept byte for byte, so "1.50" stays "1.50" instead of becoming "1.5".
  if (plainDecimal(text))
    return text;
  double real = 0.0;
  node.GetDouble(real);
  char out[64];
  // Any other spelling is rewritten from its double. Whole values below 1e15 print without a
  // fraction, so "0x10" becomes "16"; the rest use 17 significant digits so the double reads back
  // the same.
  if (real == std::trunc(real) && std::fabs(real) < 1e15)
    std::snprintf(out, sizeof(out), "%.0f", real);
  else
    std::snprintf(out, sizeof(out), "%.17g", real);
  return out;
}

std::string jsonString(std::string_view text)
{
  std::string out = "\"";
  for (const unsigned char c : text)
  {
    if (c == '"' || c == '\\')
    {
      out += '\\';
      out += static_cast<char>(c);
    }
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c < 0x20)
    {
      char code[8];
      std::snprintf(code, sizeof(code), "\\u%04x", c);
      out += code;
    }
    else
      out += static_cast<char>(c);
  }
  return out + "\"";
}

// Escapes the four characters that could end text or a double-quoted attribute early; apostrophes
// stay as they are.
std::string xmlText(const std::string &text)
{
  std::string out;
  for (const char c : text)
  {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Names that INI keys, Lua fields and XML markups can hold: non-empty, ASCII letters, digits and
// underscore only, and no digit first.
bool identifier(std::string_view name)
{
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
    return false;
  for (const char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      return false;
  return true;
}

std::string shown(SmallConf &node)
{
  const std::string path = node.address();
  // The root's address is empty, so errors about it name the top of the file instead.
  return path.empty() ? "the top of the file" : path;
}

// Holds the format and the output string for one conversion; why is set only when run returns
// false.
class Converter
{
 public:
  Converter(int format, std::string &out) : format(format), out(out) {}

  std::string why;

  bool run(SmallConf &root)
  {
    switch (format)
    {
    case BC_JSON:
      return json(root, 0);
    case BC_INI:
      return ini(root);
    case BC_LUA:
      return lua(root, 0);
    case BC_LISP:
      return lisp(root, 0);
    case BC_CSV:
      return csv(root);
    case BC_XML:
      return xml(root, 0);
    default:
      return refuse(root, "this format is not written");
    }
  }

 private:
  // Always returns false, so a writer can refuse and stop in one return statement.
  bool refuse(SmallConf &node, const std::string &what)
  {
    why = shown(node) + ": " + what;
    return false;
  }

  // A node that is one of: a value, a set of named children, a list of elements.
  bool oneShape(SmallConf &node, const Value &v, const char *language)
  {
    // For example, a node with value 3 and a named child is refused, and so is a node with both
    // named children and elements; a bare value, children only, or elements only passes.
    const std::vector<SmallConf *> named = namedOnly(node);
    if (v.present && (!named.empty() || !node.elements().empty()))
      return refuse(node, std::string("holds a value and children, which ") + language +
                              " cannot write together");
    if (!named.empty() && !node.elements().empty())
      return refuse(node, std::string("holds named children and elements, which ") + language +
                              " cannot write together");
    return true;
  }

  // INI values go through the Rivode writer's quoting; JSON, Lua, Lisp and CSV all use JSON string
  // quoting.
  void scalar(SmallConf &node, const Value &v, bool asJson)
  {
    if (v.number)
      out += numberText(node, v.text);
    else if (asJson)
      out += jsonString(v.text);
    else
      writeString(out, v.text, true);
  }

  bool json(SmallConf &node, unsigned depth)
  {
    // Limits recursion on deep or cyclic trees.
    if (depth > kMaxDepth)
      return refuse(node, "nests too deep");
    const Value v = valueOf(node);
    if (!oneShape(node, v, "JSON"))
      return false;
    if (v.present)
    {
      scalar(node, v, true);
      return true;
    }
    const std::vector<SmallConf *> named = namedOnly(node);
    // Named children make an object. A node with nothing is an empty object unless its kind is
    // kArray, in which case it is written as "[]".
    const bool object =
        !named.empty() || (node.elements().empty() && node.kind != SmallConf::kArray);
    out += object ? "{" : "[";
    const std::string indent(2 * (depth + 1), ' ');
    bool first = true;
    for (SmallConf *child : object ? std::span<SmallConf *const>(named) : node.elements().items())
    {
      out += first ? "\n" : ",\n";
      first = false;
      out += indent;
      if (object)
        out += jsonString(child->name) + ": ";
      if (!json(*child, depth + 1))
        return false;
    }
    // A closing bracket goes on its own line only when something was written, so an empty node
    // prints as "{}" or "[]".
    if (!first)
      out += "\n" + std::string(2 * depth, ' ');
    out += object ? "}" : "]";
    if (depth == 0)
      out += "\n";
    return true;
  }

  bool iniValue(SmallConf &node)
  {
    const Value v = valueOf(node);
    if (!oneShape(node, v, "INI"))
      return false;
    // A key's value cannot hold named children: the section it would need is already taken by its
    // parent.
    if (!namedOnly(node).empty())
      return refuse(node, "INI holds scopes two deep at most (a section and its keys)");
    out += node.name + " = ";
    if (v.present)
    {
      scalar(node, v, false);
    }
    else
    {
      // A list needs at least two values here; a node with no value and fewer than two elements is
      // refused.
      if (node.elements().size() < 2)
        return refuse(node, "INI has no spelling for a list of fewer than two values");
      bool first = true;
      for (SmallConf *element : node.elements())
      {
        const Value e = valueOf(*element);
        if (!e.present || !element->elements().empty() || !namedOnly(*element).empty())
          return refuse(*element, "an INI list holds plain values only");
        out += first ? "" : ", ";
        first = false;
        scalar(*element, e, false);
      }
    }
    out += "\n";
    return true;
  }

  // Writes keys of no section first and sections after them, because in INI a key written after a
  // section header belongs to that section.
  bool ini(SmallConf &root)
  {
    if (valueOf(root).present || !root.elements().empty())
      return refuse(root, "INI holds named keys only");
    std::vector<SmallConf *> sections;
    for (SmallConf *child : namedOnly(root))
    {
      if (!identifier(child->name))
        return refuse(*child, "INI has no spelling for this name");
      // A child becomes a section only when it holds nothing but named children; any other child
      // is written as a key of no section.
      if (!namedOnly(*child).empty() && !valueOf(*child).present && child->elements().empty())
        sections.push_back(child);
      else if (!iniValue(*child))
        return false;
    }
    for (SmallConf *section : sections)
    {
      out += "[" + section->name + "]\n";
      for (SmallConf *key : namedOnly(*section))
      {
        if (!identifier(key->name))
          return refuse(*key, "INI has no spelling for this name");
        if (!iniValue(*key))
          return false;
      }
    }
    return true;
  }

  bool lua(SmallConf &node, unsigned depth)
  {
    if (depth > kMaxDepth)
      return refuse(node, "nests too deep");
    const Value v = valueOf(node);
    if (!oneShape(node, v, "a Lua table"))
      return false;
    if (v.present)
    {
      if (depth == 0)
        return refuse(node, "a Lua table file holds a table, not a value");
      scalar(node, v, true);
      return true;
    }
    const std::vector<SmallConf *> named = namedOnly(node);
    // Named children, or no content at all, make a table of name = value pairs; a list of elements
    // is written between square brackets.
    const bool table = !named.empty() || node.elements().empty();
    out += table ? "{" : "[";
    bool first = true;
    for (SmallConf *child : table ? std::span<SmallConf *const>(named) : node.elements().items())
    {
      out += first ? "" : ", ";
      first = false;
      if (table)
      {
        if (!identifier(child->name))
          return refuse(*child, "a Lua table here names its fields with words only");
        out += child->name + " = ";
      }
      if (!lua(*child, depth + 1))
        return false;
    }
    out += table ? "}" : "]";
    if (depth == 0)
      out += "\n";
    return true;
  }

  // At the top, each element is a list on its own line with no outer parentheses; deeper lists are
  // parenthesized with space-separated items.
  bool lisp(SmallConf &node, unsigned depth)
  {
    if (depth > kMaxDepth)
      return refuse(node, "nests too deep");
    const Value v = valueOf(node);
    if (!namedOnly(node).empty())
      return refuse(*namedOnly(node).front(), "Lisp lists have no names");
    if (v.present && !node.elements().empty())
      return refuse(node, "holds a value and elements, which Lisp cannot write together");
    if (v.present)
    {
      if (depth == 0)
        return refuse(node, "a Lisp file holds lists, not a value");
      // Words print bare as atoms; every other value, numbers included, goes through scalar.
      if (v.word)
        out += v.text;
      else
        scalar(node, v, true);
      return true;
    }
    if (depth > 0)
      out += "(";
    bool first = true;
    for (SmallConf *element : node.elements())
    {
      out += first ? "" : (depth == 0 ? "\n" : " ");
      first = false;
      if (!lisp(*element, depth + 1))
        return false;
    }
    if (depth > 0)
      out += ")";
    else
      out += "\n";
    return true;
  }

  // Each element of the root is a row on its own line, its cells separated by semicolons; an empty
  // row is refused.
  bool csv(SmallConf &root)
  {
    if (!namedOnly(root).empty())
      return refuse(*namedOnly(root).front(), "CSV has no names, only rows of cells");
    if (valueOf(root).present)
      return refuse(root, "CSV holds rows, not a value");
    for (SmallConf *row : root.elements())
    {
      if (!namedOnly(*row).empty())
        return refuse(*namedOnly(*row).front(), "CSV has no names, only rows of cells");
      if (valueOf(*row).present || row->elements().empty())
        return refuse(*row, "a CSV row is a list of cells");
      bool first = true;
      for (SmallConf *cell : row->elements())
      {
        const Value v = valueOf(*cell);
        if (!v.present || !cell->elements().empty() || !namedOnly(*cell).empty())
          return refuse(*cell, "a CSV cell is a plain value");
        out += first ? "" : ";";
        first = false;
        scalar(*cell, v, true);
      }
      out += "\n";
    }
    return true;
  }

  // Elements are markups; a markup's named children are its attributes, and its unnamed value
  // elements are text between its tags.
  bool xml(SmallConf &node, unsigned depth)
  {
    if (depth > kMaxDepth)
      return refuse(node, "nests too deep");
    if (depth == 0)
    {
      if (!namedOnly(node).empty())
        return refuse(*namedOnly(node).front(),
                      "XML reaches its markups by index only, not by name");
      if (valueOf(node).present)
        return refuse(node, "an XML file holds markups, not a value");
    }
    // Two texts in a row would be read back as one: an empty comment keeps them apart.
    bool after_text = false;
    for (SmallConf *element : node.elements())
    {
      const Value text = valueOf(*element);
      // Text is taken only below the top, from an unnamed element with a value and nothing under
      // it; any other element must be a markup.
      if (text.present && depth > 0 && element->elements().empty() && namedOnly(*element).empty() &&
          !element->named)
      {
        if (after_text)
          out += "<!-- -->";
        out += xmlText(text.text);
        after_text = true;
        continue;
      }
      after_text = false;
      // A markup needs a name and cannot hold a value of its own; its text comes only from its
      // elements.
      if (!identifier(element->name) || text.present)
        return refuse(*element, "XML has no spelling for this node (a markup needs a name)");
      out += "<" + element->name;
      for (SmallConf *attribute : namedOnly(*element))
      {
        const Value a = valueOf(*attribute);
        if (!a.present || !attribute->elements().empty() || !namedOnly(*attribute).empty())
          return refuse(*attribute, "XML attributes hold plain values only");
        out += " " + attribute->name + "=\"" + xmlText(a.text) + "\"";
      }
      // A markup without elements closes itself, as in <a x="1"/>.
      if (element->elements().empty())
      {
        out += "/>";
      }
      else
      {
        out += ">";
        if (!xml(*element, depth + 1))
          return false;
        out += "</" + element->name + ">";
      }
      if (depth == 0)
        out += "\n";
    }
    return true;
  }

  int format;
  std::string &out;
};

// Walks both trees side by side and returns the path of the first mismatch: presence of a value,
// the value itself, child or element counts, a child's name in order, then the same checks
// recursively. Past the depth limit, the walk stops and returns that node's address.
std::string difference(SmallConf &a, SmallConf &b, unsigned depth)
{
  if (depth > kMaxDepth)
    return a.address();
  const Value va = valueOf(a), vb = valueOf(b);
  if (va.present != vb.present)
    return shown(a);
  if (va.present)
  {
    double ra = 0.0, rb = 0.0;
    // When both are numbers that read as doubles, "10" and "1e1" compare equal; otherwise the
    // texts must match exactly.
    const bool numbers = va.number && vb.number && a.GetDouble(ra) && b.GetDouble(rb);
    if (numbers ? ra != rb : va.text != vb.text)
      return shown(a);
  }
  const std::vector<SmallConf *> ca = namedOnly(a), cb = namedOnly(b);
  if (ca.size() != cb.size() || a.elements().size() != b.elements().size())
    return shown(a);
  for (std::size_t i = 0; i < ca.size(); ++i)
  {
    if (ca[i]->name != cb[i]->name)
      return shown(*ca[i]);
    if (std::string d = difference(*ca[i], *cb[i], depth + 1); !d.empty())
      return d;
  }
  for (std::size_t i = 0; i < a.elements().size(); ++i)
    if (std::string d = difference(*a.elements()[i], *b.elements()[i], depth + 1); !d.empty())
      return d;
  return "";
}

} // namespace

// Rivode is written by writeTree, which names the nodes it cannot spell on the error channel, so
// why here gives only a general reason.
bool convertTree(SmallConf &root, int format, std::string &out, std::string &why)
{
  if (format == BC_DABSIC)
  {
    if (writeTree(out, root))
      return true;
    why = "some names or values have no Rivode spelling (named on the error channel)";
    return false;
  }
  Converter converter(format, out);
  if (converter.run(root))
    return true;
  why = converter.why;
  return false;
}

std::string firstDifference(SmallConf &a, SmallConf &b)
{
  // Starts the walk at depth 0, so the depth limit counts from the roots.
  return difference(a, b, 0);
}

} // namespace orb::config
