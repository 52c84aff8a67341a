// Value and tree writers.
#include "config/Writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "config/Lexer.hpp"
#include "config/Report.hpp"
#include "kit/textread.h"

namespace orb::config
{

namespace
{

// A byte is a hex digit when it is 0-9 or, once bit 0x20 folds upper case to lower, a-f: 'B'
// (0x42) becomes 'b' (0x62).
bool isHexDigit(unsigned char c)
{
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The shortest text of a real that reads back as the same real, with a point so that the
// reader takes it for a real.
bool realText(double value, std::string &text)
{
  // Infinities and NaN have no spelling here; writeValue turns the false into a type mismatch.
  if (!std::isfinite(value))
    return false;
  char buffer[40];
  // Fewer digits are tried first so the text stays short: 0.1 reads back at 15 digits as "0.1",
  // while a value that needs every digit stops only at 17.
  for (int digits = 15; digits <= 17; ++digits)
  {
    std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value)
      break;
  }
  text = buffer;
  std::size_t exponent = text.find('e');
  // %g drops the point for whole numbers, so ".0" goes in before any exponent: 3 becomes "3.0" and
  // 1e+20 becomes "1.0e+20".
  if (text.find('.') == std::string::npos)
    text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
  return true;
}

// Whether text, read by the data reader, is a real (or an integer) of exactly that value.
bool rereadsAsReal(const std::string &text, double value)
{
  std::size_t pos = 0;
  double read;
  // The whole text must be consumed, so "1.5x" fails even though it starts with a real.
  return text::readDouble(text, pos, read) && pos == text.size() && read == value;
}

bool rereadsAsInteger(const std::string &text, int value)
{
  std::size_t pos = 0;
  double real;
  // Text that the real reader accepts is refused, so a kept integer spelling never reads back as a
  // real.
  if (text::readDouble(text, pos, real))
    return false;
  int read;
  // A spelling such as "0x10" survives when it reads back as the same integer with nothing left
  // over.
  return text::readInteger(text, pos, read) && pos == text.size() && read == value;
}

} // namespace

void writeString(std::string &out, std::string_view text, bool escape)
{
  // Bytes 7 to 13 have one-letter C escapes in this order: byte 9 takes kLetters[2] and is written
  // as "\t".
  static constexpr char kLetters[] = "abtnvfr"; // bytes 7 to 13
  out += '"';
  bool after_hex_escape = false;
  for (char c : text)
  {
    unsigned char byte = static_cast<unsigned char>(c);
    bool hex_escape = false;
    if (byte >= 7 && byte <= 13)
    {
      out += '\\';
      out += kLetters[byte - 7];
    }
    else if (c == '"' || c == '\\')
    {
      out += '\\';
      out += c;
    }
    else if (!escape && (byte < 32 || byte >= 127 || (after_hex_escape && isHexDigit(byte))))
    {
      char code[5];
      std::snprintf(code, sizeof(code), "\\x%02X", byte);
      out += code;
      hex_escape = true;
    }
    else
    {
      out += c;
    }
    // The flag covers only the next byte; any other output clears it.
    after_hex_escape = hex_escape;
  }
  out += '"';
}

bool writeValue(std::string &out, SmallConf &node, bool escape, bool asString, bool asAddress)
{
  const char *text;
  // A node whose text cannot be read cannot be written at all.
  if (!node.GetString(text))
    return false;
  SmallConf *holder = node.resolved();
  // Bound strings and one-element arrays read through other nodes; the value's text is the
  // reference form either way.
  std::string value(text);
  if (asString)
  {
    writeString(out, value, escape);
    return true;
  }
  // The type is the resolved holder's; a holder without a value is written as a string.
  switch (holder->has_value ? int(holder->value_type) : int(SmallConf::kString))
  {
  case SmallConf::kReal:
  {
    double real;
    if (!node.GetDouble(real))
      return false;
    // The text the value was read from is kept when it reads back as the same real, so "1e3" stays
    // "1e3"; otherwise the shortest round-trip spelling is written.
    if (rereadsAsReal(value, real))
    {
      out += value;
      return true;
    }
    std::string spelled;
    if (!realText(real, spelled))
    {
      errno = kTypeMismatch;
      return false;
    }
    out += spelled;
    return true;
  }
  case SmallConf::kInteger:
  {
    int integer;
    if (!node.GetInt(integer))
      return false;
    // An integer keeps its spelling when that rereads as the same integer; otherwise
    // std::to_string's decimal form replaces it.
    out += rereadsAsInteger(value, integer) ? value : std::to_string(integer);
    return true;
  }
  case SmallConf::kRaw:
    // With asAddress a raw value is written as an AddressOf(...) call around its text; without it,
    // as a quoted string.
    if (asAddress)
    {
      out += "AddressOf(";
      out += value;
      out += ')';
      return true;
    }
    writeString(out, value, escape);
    return true;
  default:
    writeString(out, value, escape);
    return true;
  }
}

bool writableName(std::string_view name)
{
  std::size_t pos = 0;
  std::string_view read;
  // The field reader must take the whole name as one field, and the name must fit in kMaxFieldName
  // bytes.
  return text::readField(name, pos, read) && pos == name.size() && name.size() <= kMaxFieldName;
}

namespace
{

class TreeWriter
{
 public:
  explicit TreeWriter(std::string &out) : out(out) {}

  // Cleared by refuse; writing goes on after a refusal, so ok tells whether the text is complete.
  bool ok = true;

  void root(SmallConf &node)
  {
    // The root's own value comes first, as "= ...", before its fields; a sequence wins over
    // elements, and elements win over a plain value.
    if (node.sequence)
    {
      sequenceValue(node);
    }
    else if (!node.elements.empty())
    {
      out += "= ";
      array(node, "", 0);
      out += '\n';
    }
    else if (node.has_value || node.expression || node.text_block)
    {
      out += "= ";
      value(node);
      out += '\n';
    }
    fields(node, 0);
  }

 private:
  std::string &out;

  void indent(unsigned depth) { out.append(2 * depth, ' '); }

  void refuse(SmallConf &node, const char *why)
  {
    ok = false;
    errno = kBadAddress;
    std::string where = node.address();
    ORB_REPORT(false, kLabelsResource, "%s node, %s", where.c_str(), why);
  }

  bool tooDeep(SmallConf &node, unsigned depth)
  {
    // Depth may equal kMaxDepth; only deeper nodes are refused.
    if (depth <= kMaxDepth)
      return false;
    refuse(node, "nested too deep to be written");
    return true;
  }

  void value(SmallConf &node)
  {
    if (!writeValue(out, node, false, false, false))
    {
      refuse(node, "value that cannot be computed or written");
      // A 0 takes the place of a value that fails, so the line still holds a value.
      out += "0";
    }
  }

  void sequenceValue(SmallConf &node)
  {
    out += "= [Sequence";
    out += node.sequence->code;
    out += "]\n";
  }

  static bool isElementOf(const SmallConf &child, const SmallConf &parent)
  {
    return std::find(parent.elements.begin(), parent.elements.end(), &child) !=
           parent.elements.end();
  }

  static bool annotation(const SmallConf &node)
  {
    // Names starting with '.' are annotations and are never written as fields.
    return !node.name.empty() && node.name[0] == '.';
  }

  // Children written as fields: neither annotations nor elements known by a name.
  static bool hasFields(const SmallConf &node)
  {
    for (const SmallConf *child : node.children)
      if (!annotation(*child) && !isElementOf(*child, node))
        return true;
    return false;
  }

  // Every named child of node that is not also one of its elements.
  void fields(SmallConf &node, unsigned depth)
  {
    for (SmallConf *child : node.children)
    {
      // A child that is also an element is written in its parent's array, not again as a field.
      if (annotation(*child) || isElementOf(*child, node))
        continue;
      if (!writableName(child->name))
      {
        // A child with a bad name is reported and skipped, along with its whole subtree.
        refuse(*child, "name that the data language cannot write");
        continue;
      }
      field(*child, depth);
    }
  }

  // A named child: its value, then its elements, then its own children.
  void field(SmallConf &node, unsigned depth)
  {
    // A node that is too deep is skipped whole, children included.
    if (tooDeep(node, depth))
      return;
    bool valued = node.has_value || node.expression || node.text_block;
    if (node.sequence)
    {
      indent(depth);
      out += node.name;
      out += ' ';
      sequenceValue(node);
    }
    else if (valued)
    {
      indent(depth);
      out += node.name;
      out += " = ";
      value(node);
      out += '\n';
    }
    if (!node.elements.empty())
    {
      indent(depth);
      out += '{';
      array(node, node.name, depth);
      out += '\n';
    }
    // A node with no value, sequence or elements still gets an empty "[name ]" scope, so its name
    // is not lost.
    if (hasFields(node) || (!valued && !node.sequence && node.elements.empty()))
    {
      indent(depth);
      out += '[';
      out += node.name;
      out += '\n';
      fields(node, depth + 1);
      indent(depth);
      out += "]\n";
    }
  }

  // The inside of an array up to its closing brace; name is written after "{" by the
  // caller's form (empty for the root and for nested arrays, which open with "{" here).
  void array(SmallConf &node, const std::string &name, unsigned depth)
  {
    // field writes "{" before the name; the root and nested arrays pass an empty name and get
    // their "{" here.
    if (name.empty())
      out += '{';
    else
      out += name;
    out += '\n';
    for (std::size_t i = 0; i < node.elements.size(); ++i)
    {
      indent(depth + 1);
      elementValue(*node.elements[i], depth + 1);
      out += i + 1 < node.elements.size() ? ",\n" : "\n";
    }
    indent(depth);
    out += '}';
  }

  void elementValue(SmallConf &node, unsigned depth)
  {
    if (tooDeep(node, depth))
    {
      // A 0 stands in for a too-deep element so the array keeps its count.
      out += "0";
      return;
    }
    bool valued = node.has_value || node.expression || node.text_block;
    bool has_children = hasFields(node);
    if (node.sequence)
    {
      out += "[Sequence";
      out += node.sequence->code;
      out += ']';
    }
    else if (has_children || node.named)
    {
      if (!node.elements.empty())
        refuse(node, "element with both children and elements");
      scopeElement(node, valued, depth);
    }
    else if (!node.elements.empty())
    {
      // A value on an element that has elements is reported and dropped; only the array is
      // written.
      if (valued)
        refuse(node, "array element with both a value and elements");
      array(node, "", depth);
    }
    else if (valued)
    {
      value(node);
    }
    else
    {
      // An element holding nothing is written as an empty array.
      out += "{}";
    }
  }

  void scopeElement(SmallConf &node, bool valued, unsigned depth)
  {
    out += '[';
    if (node.named)
    {
      // A named element is written as "[name" with no value; a value it holds is reported and
      // dropped.
      if (!writableName(node.name) || valued)
        refuse(node, "named element that the data language cannot write");
      out += node.name;
    }
    else if (valued)
    {
      out += " = ";
      value(node);
    }
    out += '\n';
    fields(node, depth + 1);
    indent(depth);
    out += ']';
  }
};

} // namespace

bool writeTree(std::string &out, SmallConf &root)
{
  TreeWriter writer(out);
  writer.root(root);
  return writer.ok;
}

} // namespace orb::config

extern "C" char *bunny_configuration_write(t_bunny_configuration *config, bool *complete)
{
  // A null configuration fails with EINVAL and a null result.
  if (config == nullptr)
  {
    errno = EINVAL;
    return nullptr;
  }
  std::string text;
  bool ok;
  try
  {
    // std::bad_alloc while the text is built becomes ENOMEM and a null result, so no exception
    // crosses the C boundary.
    ok = orb::config::writeTree(text, *orb::config::asNode(config));
  }
  catch (const std::bad_alloc &)
  {
    errno = ENOMEM;
    return nullptr;
  }
  // The text goes into malloc memory with its terminating zero; the caller owns it and releases it
  // with free.
  char *out = static_cast<char *>(std::malloc(text.size() + 1));
  if (out == nullptr)
  {
    errno = ENOMEM;
    return nullptr;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  // The text is returned even when incomplete; complete, when given, tells whether every node was
  // written.
  if (complete != nullptr)
    *complete = ok;
  return out;
}
