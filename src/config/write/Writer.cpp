// Value and tree writers.
#include "config/write/Writer.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "config/eval/Expression.hpp"
#include "config/read/Lexer.hpp"
#include "config/tree/Report.hpp"
#include "base/textread.h"

namespace orb::config
{

using enum Family;

namespace
{

bool isHexDigit(unsigned char c)
{
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The shortest text of a real that reads back as the same real, with a point so that the
// reader takes it for a real.
bool realText(double value, std::string &text)
{
  if (!std::isfinite(value))
    return false;
  char buffer[40];
  for (int digits = 15; digits <= 17; ++digits)
  {
    std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value)
      break;
  }
  text = buffer;
  std::size_t exponent = text.find('e');
  if (text.find('.') == std::string::npos)
    text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
  return true;
}

// Whether text, read by the data reader, is a real (or an integer) of exactly that value.
bool rereadsAsReal(const std::string &text, double value)
{
  std::size_t pos = 0;
  double read;
  return text::readDouble(text, pos, read) && pos == text.size() && read == value;
}

bool rereadsAsInteger(const std::string &text, int value)
{
  std::size_t pos = 0;
  double real;
  if (text::readDouble(text, pos, real))
    return false;
  int read;
  return text::readInteger(text, pos, read) && pos == text.size() && read == value;
}

} // namespace

void writeString(std::string &out, std::string_view text, bool escape)
{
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
    after_hex_escape = hex_escape;
  }
  out += '"';
}

bool writeValue(std::string &out, SmallConf &node, bool escape, bool asString, bool asAddress)
{
  const char *text;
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
  switch (holder->has_value ? int(holder->value_type) : int(SmallConf::kString))
  {
  case SmallConf::kReal:
  {
    double real;
    if (!node.GetDouble(real))
      return false;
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
    // A computed real reads as six digits ("1", "6.66667") that no literal reads as with the
    // same value and type: the cast computes it again, its text and its value alike.
    if (value == realValueText(real))
    {
      out += "real(" + spelled + ")";
      return true;
    }
    out += spelled;
    return true;
  }
  case SmallConf::kInteger:
  {
    int integer;
    if (!node.GetInt(integer))
      return false;
    out += rereadsAsInteger(value, integer) ? value : std::to_string(integer);
    return true;
  }
  case SmallConf::kRaw:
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
  return text::readField(name, pos, read) && pos == name.size() && name.size() <= kMaxFieldName;
}

namespace
{

// A node's own value as the writer spells it.
struct OwnValue
{
  std::string text; // empty: the node has none to write
};

// An array element as written, and whether it is an expression (a value or an address),
// which parentheses can separate from what precedes it.
struct Written
{
  std::string text;
  bool expression = false;
};

bool isLoneAddress(const SmallConf &node)
{
  return node.expression() && node.expression()->family == kLeaf &&
         node.expression()->value.is_reference;
}

// Whether text, written right after the name of an array ("{name"), leaves the name read
// as a name; the reader takes it for the first element otherwise.
bool followsArrayName(std::string_view text)
{
  return !text.empty() && std::string_view(",}])([.").find(text[0]) == std::string_view::npos &&
         matchOperator(text, 0, kTernary).family == kLeaf;
}

// Whether text, written after an own value, starts an element instead of continuing the
// value's expression.
bool followsOwnValue(const std::string &text)
{
  return matchOperator(text, 0, kTernary).family == kLeaf;
}

class TreeWriter
{
 public:
  explicit TreeWriter(std::string &out) : out(out) {}

  bool ok = true;

  // root -> ["=" value-form] fields
  void root(SmallConf &node)
  {
    const OwnValue own = ownValue(node);
    const std::string form = valueForm(node, own, 0);
    if (!form.empty())
    {
      out += "= ";
      out += form;
      out += '\n';
    }
    fields(fieldsOf(node), 0);
  }

 private:
  std::string &out;

  static void indent(std::string &text, unsigned depth) { text.append(2 * depth, ' '); }

  void refuse(SmallConf &node, const char *why)
  {
    ok = false;
    errno = kBadAddress;
    std::string where = node.address();
    ORB_REPORT(false, kLabelsResource, "%s node, %s", where.c_str(), why);
  }

  bool tooDeep(SmallConf &node, unsigned depth)
  {
    if (depth <= kMaxDepth)
      return false;
    refuse(node, "nested too deep to be written");
    return true;
  }

  // Joins a text block, computes an expression other than a lone address, and spells the
  // value. A lone address is written as the address, so that it still names what it named
  // (a scope or a list as well as a value). A value that cannot be computed or read back is
  // reported and left out, never replaced by another.
  OwnValue ownValue(SmallConf &node)
  {
    OwnValue own;
    if (isLoneAddress(node))
    {
      // A point ends an address only before "]" or "[": "a.[* note *]" reads as "a.".
      const std::string address = node.expression()->value.value_text.str();
      const std::string followed = address + "\n";
      std::size_t end = 0;
      readAddress(followed, end);
      if (end != address.size())
      {
        refuse(node, "address that does not read back alone");
        return own;
      }
      // At the start of a value "@" may begin a directive and "[" a block or a scope
      // element; in parentheses the address is read as one.
      own.text = address[0] == '@' || address[0] == '[' ? "(" + address + ")" : address;
      return own;
    }
    if (!node.has_value && !node.expression() && !node.text_block)
      return own;
    const char *text;
    if (!node.GetString(text))
    {
      refuse(node, "value that cannot be computed");
      return own;
    }
    if (std::strlen(text) >= text::kMaxString)
    {
      refuse(node, "string too long for the data language");
      return own;
    }
    if (!writeValue(own.text, node, false, false, false))
      refuse(node, "value that the data language cannot write");
    return own;
  }

  // An unresolved text block keeps its pieces as elements: they are not the node's.
  static bool hasElements(const SmallConf &node)
  {
    return !node.elements().empty() && !node.text_block;
  }

  static bool annotation(const SmallConf &node)
  {
    return !node.name.empty() && node.name[0] == '.';
  }

  // Children written as fields: neither the system's annotations nor elements also known
  // by a name, which are written with their array.
  static std::vector<SmallConf *> fieldsOf(const SmallConf &node)
  {
    std::vector<SmallConf *> fields = node.fields();
    std::erase_if(fields, [](const SmallConf *child) { return annotation(*child); });
    return fields;
  }

  static void modifiers(std::string &text, const SmallConf &node)
  {
    for (auto [word, state] :
         {std::pair{" const", node.const_state}, std::pair{" solid", node.solid_state},
          std::pair{" eternal", node.eternal_state}})
    {
      if (state == 0)
        continue;
      text += word;
      if (state == 3)
        text += '!';
    }
  }

  // The elements of node as written, each once.
  std::vector<Written> elementsOf(SmallConf &node, unsigned depth)
  {
    std::vector<Written> items;
    if (hasElements(node))
      for (SmallConf *item : node.elements())
        items.push_back(element(*item, depth + 1));
    return items;
  }

  // array -> "{" [name] ["=" value] elements "}"
  static std::string arrayForm(const std::vector<Written> &items, const OwnValue &own,
                               unsigned depth, std::string_view name)
  {
    std::string form = "{";
    form += name;
    if (!own.text.empty())
    {
      form += name.empty() ? "= " : " = ";
      form += own.text;
    }
    form += '\n';
    for (std::size_t i = 0; i < items.size(); ++i)
    {
      indent(form, depth + 1);
      // Parentheses end the own value's expression before an element that would go on it.
      const bool separate =
          i == 0 && !own.text.empty() && items[i].expression && !followsOwnValue(items[i].text);
      form += separate ? "(" + items[i].text + ")" : items[i].text;
      form += i + 1 < items.size() ? ",\n" : "\n";
    }
    indent(form, depth);
    form += '}';
    return form;
  }

  // What follows "=" for the node: a sequence, an array, or the value; empty when there is
  // nothing.
  std::string valueForm(SmallConf &node, const OwnValue &own, unsigned depth)
  {
    if (node.sequence())
      return "[Sequence" + node.sequence()->code + "]";
    if (xmlContent(node) && !valued(node))
    {
      std::string form;
      std::swap(form, out);
      xmlSection(node, depth);
      std::swap(form, out);
      return form;
    }
    if (!hasElements(node))
      return own.text;
    return arrayForm(elementsOf(node, depth), own, depth, {});
  }

  static bool valued(const SmallConf &node)
  {
    return node.has_value || node.expression() || node.text_block;
  }

  // An element an XML markup made: it keeps its tag as its name, where other elements are
  // named after their array ("list[2]", which is no name of the language).
  static bool isMarkup(const SmallConf &node)
  {
    return !node.named && node.parent != nullptr && node.kind == SmallConf::kScope &&
           writableName(node.name);
  }

  static bool isText(const SmallConf &node)
  {
    return !isMarkup(node) && node.has_value && !node.expression() && node.elements().empty() &&
           node.children().empty() &&
           (node.value_type == SmallConf::kString || node.value_type == SmallConf::kRaw);
  }

  // Elements that are markups and texts, at least one markup: what an "<xml>" section
  // reads back.
  static bool xmlContent(const SmallConf &node)
  {
    bool markup = false;
    for (const SmallConf *element : node.elements())
    {
      if (!isMarkup(*element) && !isText(*element))
        return false;
      markup = markup || isMarkup(*element);
    }
    return markup;
  }

  void xmlSection(SmallConf &node, unsigned depth)
  {
    out += "<xml>\n";
    xmlElements(node, depth + 1);
    indent(out, depth);
    out += "</xml>";
  }

  // Texts in a row would read back as one: a comment parts them.
  void xmlElements(SmallConf &node, unsigned depth)
  {
    bool afterText = false;
    for (SmallConf *element : node.elements())
    {
      indent(out, depth);
      const bool text = !isMarkup(*element);
      if (text && afterText)
      {
        out += "<!-- -->\n";
        indent(out, depth);
      }
      if (text)
        xmlText(element->value_text, false);
      else
        markup(*element, depth);
      afterText = text;
      out += '\n';
    }
  }

  // Texts as XML writes them; attribute values keep their line breaks as references,
  // since the reader turns a written line break into a space.
  void xmlText(std::string_view text, bool attribute)
  {
    for (char c : text)
    {
      switch (c)
      {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\n':
      case '\r':
      case '\t':
        if (attribute)
        {
          out += "&#" + std::to_string(static_cast<int>(c)) + ";";
          break;
        }
        [[fallthrough]];
      default:
        out += c;
      }
    }
  }

  // A value inside a markup: numbers as the language writes them, texts quoted as XML
  // quotes them. A value that cannot be computed is reported and left out.
  void xmlValue(SmallConf &node)
  {
    const char *text;
    if (!node.GetString(text))
    {
      refuse(node, "value that cannot be computed");
      out += "\"\"";
      return;
    }
    const SmallConf *holder = node.resolved();
    if (holder->has_value &&
        (holder->value_type == SmallConf::kInteger || holder->value_type == SmallConf::kReal))
    {
      out += ownValue(node).text;
      return;
    }
    const std::string copy(text);
    out += '"';
    xmlText(copy, true);
    out += '"';
  }

  // markup -> "<" tag ["=" value] {attribute} ("/>" | ">" content "</" tag ">")
  void markup(SmallConf &node, unsigned depth)
  {
    if (tooDeep(node, depth))
      return;
    out += '<';
    out += node.name;
    if (valued(node))
    {
      out += " = ";
      xmlValue(node);
    }
    for (SmallConf *attribute : node.children())
    {
      if (annotation(*attribute))
        continue;
      if (!writableName(attribute->name) || !attribute->children().empty() ||
          (valued(*attribute) && !attribute->elements().empty()))
      {
        refuse(*attribute, "attribute that a markup cannot write");
        continue;
      }
      out += ' ';
      out += attribute->name;
      if (valued(*attribute))
      {
        out += '=';
        xmlValue(*attribute);
      }
      for (std::size_t i = 0; i < attribute->elements().size(); ++i)
      {
        SmallConf &item = *attribute->elements()[i];
        if (!item.children().empty() || !item.elements().empty())
          refuse(item, "attribute that a markup cannot write");
        out += i == 0 ? "=" : ", ";
        xmlValue(item);
      }
    }
    if (node.elements().empty())
    {
      out += "/>";
      return;
    }
    out += ">\n";
    for (SmallConf *element : node.elements())
      if (!isMarkup(*element) && !isText(*element))
        refuse(*element, "element that XML content cannot write");
    xmlElements(node, depth + 1);
    indent(out, depth);
    out += "</";
    out += node.name;
    out += '>';
  }

  void fields(const std::vector<SmallConf *> &children, unsigned depth)
  {
    for (SmallConf *child : children)
    {
      if (!writableName(child->name))
      {
        refuse(*child, "name that the data language cannot write");
        continue;
      }
      field(*child, depth);
    }
  }

  // field -> name [modifiers] "=" value-form | "[" name [modifiers] ["=" value-form] fields "]"
  void field(SmallConf &node, unsigned depth)
  {
    if (tooDeep(node, depth))
      return;
    const OwnValue own = ownValue(node);
    const std::string form = valueForm(node, own, depth);
    const std::vector<SmallConf *> children = fieldsOf(node);
    indent(out, depth);
    if (!form.empty() && children.empty())
    {
      out += node.name;
      modifiers(out, node);
      out += " = ";
      out += form;
      out += '\n';
      return;
    }
    out += '[';
    out += node.name;
    modifiers(out, node);
    if (!form.empty())
    {
      out += " = ";
      out += form;
    }
    out += '\n';
    fields(children, depth + 1);
    indent(out, depth);
    out += "]\n";
  }

  // element -> sequence | value | address | "{" [name] ["=" value] elements "}"
  //          | "[" [name | "=" value-form] fields "]"
  Written element(SmallConf &node, unsigned depth)
  {
    if (tooDeep(node, depth))
      return {"{}", false};
    if (node.sequence())
      return {"[Sequence" + node.sequence()->code + "]", false};
    const OwnValue own = ownValue(node);
    const bool valued = !own.text.empty();
    const std::vector<Written> items = elementsOf(node, depth);
    std::string name = node.named ? node.name.str() : std::string();
    if (!name.empty() && !writableName(name))
    {
      refuse(node, "element name that the data language cannot write");
      name.clear();
    }
    // "{true" and "{false" begin an array holding the boolean, and a first element that
    // looks like an operand or an operator makes the name an operand.
    if (!name.empty() && (valued || !items.empty()) &&
        (name == "true" || name == "false" || (!valued && !followsArrayName(items[0].text))))
    {
      refuse(node, "named element whose name would be read as a value");
      name.clear();
    }
    std::string form;
    if (!items.empty() || (valued && !name.empty()))
      form = arrayForm(items, own, depth, name);
    else if (valued)
      form = own.text;
    const std::vector<SmallConf *> children = fieldsOf(node);
    if (children.empty())
    {
      if (!form.empty())
        return {form, name.empty() && items.empty()};
      if (name.empty())
        return {"{}", false};
    }
    std::string text = "[";
    if (form.empty())
      text += name;
    else
      text += "= " + form;
    text += '\n';
    std::swap(text, out);
    fields(children, depth + 1);
    std::swap(text, out);
    indent(text, depth);
    text += ']';
    return {text, false};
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
  if (config == nullptr)
  {
    errno = EINVAL;
    return nullptr;
  }
  std::string text;
  bool ok;
  try
  {
    ok = orb::config::writeTree(text, *orb::config::asNode(config));
  }
  catch (const std::bad_alloc &)
  {
    errno = ENOMEM;
    return nullptr;
  }
  char *out = static_cast<char *>(std::malloc(text.size() + 1));
  if (out == nullptr)
  {
    errno = ENOMEM;
    return nullptr;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  if (complete != nullptr)
    *complete = ok;
  return out;
}
