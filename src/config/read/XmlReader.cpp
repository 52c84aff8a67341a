// The XML dialect, and the XML forms of Rivode files. Quoted attribute values and text are
// read as XML writes them: entities decoded, no backslash escapes, line breaks in attribute
// values turned into spaces; unquoted values are values or expressions of the Rivode
// readers. Names are Rivode names, so "xml:lang" or "mime-type" are refused.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config/eval/Expression.hpp"
#include "config/read/Dialect.hpp"
#include "config/read/DialectReaders.hpp"
#include "config/read/Directive.hpp"
#include "config/read/ExpressionReader.hpp"
#include "config/read/FormatValues.hpp"
#include "config/read/Lexer.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/tree/Origin.hpp"

namespace orb::config
{

using enum Family;

namespace
{

using enum SyntaxError;

// What the scans below look for, one table lookup a character: blanks, the characters of
// names (as text::isNameStart and text::isNameChar tell them), and the characters a quoted
// value is decoded for.
enum CharClass : std::uint8_t
{
  kBlank = 1,
  kNameStart = 2,
  kNameChar = 4,
  kDecoded = 8
};

// Made at compile time, with text::isLetter and text::isDigit written out, so that a read
// during another file's static initialisation finds it filled.
constexpr std::array<std::uint8_t, 256> kClasses = []
{
  std::array<std::uint8_t, 256> classes{};
  for (unsigned c = 0; c < 256; ++c)
  {
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    const bool digit = c >= '0' && c <= '9';
    classes[c] = static_cast<std::uint8_t>((letter || c == '_' ? kNameStart | kNameChar : 0) |
                                           (digit ? kNameChar : 0));
  }
  for (const char c : {' ', '\t', '\n', '\r'})
    classes[static_cast<unsigned char>(c)] |= kBlank;
  for (const char c : {'&', '\t', '\n', '\r'})
    classes[static_cast<unsigned char>(c)] |= kDecoded;
  return classes;
}();

bool is(char c, CharClass which)
{
  return (kClasses[static_cast<unsigned char>(c)] & which) != 0;
}

bool isBlank(char c)
{
  return is(c, kBlank);
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// 0x80 in each byte of word that is zero, 0 in the others.
std::uint64_t zeroBytes(std::uint64_t word)
{
  constexpr std::uint64_t kLow7 = 0x7F * kEveryByte;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// The first position from pos where a value quoted by quote may end or need decoding: the
// quote, '&' or a control character, tabs and line breaks among them, looked for eight
// bytes at a time, then the quote or a kDecoded character in the last bytes; the end of
// code when there is none.
std::size_t quotedStop(std::string_view code, std::size_t pos, char quote)
{
  const std::uint64_t quotes = kEveryByte * static_cast<unsigned char>(quote);
  for (; pos + 8 <= code.size(); pos += 8)
  {
    std::uint64_t word;
    std::memcpy(&word, code.data() + pos, 8);
    const std::uint64_t stops = zeroBytes(word ^ quotes) | zeroBytes(word ^ (kEveryByte * '&')) |
                                zeroBytes(word & (kEveryByte * 0xE0));
    if (stops != 0)
      return pos + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
  }
  while (pos < code.size() && code[pos] != quote && !is(code[pos], kDecoded))
    ++pos;
  return pos;
}

// The end of a name whose first character lies before pos.
std::size_t nameEnd(std::string_view code, std::size_t pos)
{
  while (pos < code.size() && is(code[pos], kNameChar))
    ++pos;
  return pos;
}

// separators -> {blank | "<!--" ... "-->"}
void skipXml(std::string_view code, std::size_t &pos)
{
  for (;;)
  {
    while (pos < code.size() && isBlank(code[pos]))
      ++pos;
    if (pos >= code.size() || code[pos] != '<' || !code.substr(pos).starts_with("<!--"))
      return;
    const std::size_t end = code.find("-->", pos + 4);
    pos = end == std::string_view::npos ? code.size() : end + 3;
  }
}

// A character reference "&#N;" or "&#xH;" at text[0]; its length, 0 when there is none.
std::size_t characterReference(std::string_view text, std::string &out)
{
  if (!text.starts_with("&#"))
    return 0;
  std::size_t p = 2;
  const bool hex = p < text.size() && text[p] == 'x';
  p += hex ? 1 : 0;
  std::uint32_t code = 0;
  const std::size_t digits = p;
  for (; p < text.size() && p - digits < 8; ++p)
  {
    const int digit = digitValue(text[p]);
    if (digit >= (hex ? 16 : 10))
      break;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  if (p == digits || p >= text.size() || text[p] != ';' || code == 0 || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  appendUtf8(out, code);
  return p + 1;
}

// Text with its entities and character references decoded; an unknown entity stays as
// written. blanksToSpace: tabs and line breaks become spaces (attribute values), a CR LF
// pair one space.
std::string decode(std::string_view text, bool blanksToSpace)
{
  static constexpr std::string_view names[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
  static constexpr char meant[] = "<>&\"'";
  std::string out;
  out.reserve(text.size());
  for (std::size_t p = 0; p < text.size();)
  {
    const char c = text[p];
    if (c == '&')
    {
      bool found = false;
      for (std::size_t k = 0; k < std::size(names) && !found; ++k)
        if (text.substr(p).starts_with(names[k]))
        {
          out += meant[k];
          p += names[k].size();
          found = true;
        }
      if (found)
        continue;
      if (const std::size_t length = characterReference(text.substr(p), out))
      {
        p += length;
        continue;
      }
    }
    if (blanksToSpace && (c == '\t' || c == '\n' || c == '\r'))
    {
      out += ' ';
      p += c == '\r' && p + 1 < text.size() && text[p + 1] == '\n' ? 2 : 1;
      continue;
    }
    out += c;
    ++p;
  }
  return out;
}

// Stores text as node's string, decoded unless plain: most texts hold nothing to decode,
// which the scan that found them tells, and are stored as they are.
void storeDecoded(SmallConf &node, std::string_view text, bool plain, bool blanksToSpace)
{
  node.SetString(plain ? text : decode(text, blanksToSpace));
}

// Where the first LF at or after from lies; the end of code when there is none.
std::size_t nextLineBreak(std::string_view code, std::size_t from)
{
  const void *found = std::memchr(code.data() + from, '\n', code.size() - from);
  return found == nullptr
             ? code.size()
             : static_cast<std::size_t>(static_cast<const char *>(found) - code.data());
}

class XmlReader
{
 public:
  explicit XmlReader(Cursor &in) : in(in) {}

  // file -> [BOM] ["<?xml" ... "?>"] content
  void readFile(SmallConf &root)
  {
    root.kind = SmallConf::kScope;
    ownLines = in.code.find('\r') == std::string_view::npos;
    if (ownLines)
      nextBreak = nextLineBreak(in.code, 0);
    in.eat("\xEF\xBB\xBF");
    skipXml(in.code, in.pos);
    if (in.ahead("<?xml"))
    {
      const std::size_t end = in.code.find("?>", in.pos);
      if (end == std::string_view::npos)
        in.fail(kXmlDeclarationNotClosed);
      in.pos = end + 2;
    }
    content(root);
    if (!in.atEnd())
      in.fail(kEndOfScopeExpected);
  }

  // section -> "<xml>" content "</xml>"
  void section(SmallConf &node)
  {
    in.pos += 5; // "<xml>"
    content(node);
    if (!in.eat("</xml>"))
      in.fail(kXmlNotClosed);
  }

  // markup -> name ["=" values] {attribute} ("/>" | ">" content "</" name ">")
  void markup(SmallConf &node, bool nameIt)
  {
    Nesting nesting(in);
    const std::size_t opened = in.pos;
    const std::string_view tag = name(kNameExpected);
    if (nameIt)
      node.name.assign(tag);
    node.kind = SmallConf::kScope;
    skip();
    if (in.at('=') && !in.ahead("=="))
    {
      ++in.pos;
      values(node);
    }
    // The attributes read so far, while they are the node's only children and no other
    // reader has run (nothing else could have added or taken children): a name not among
    // them is new, and its child is made without a lookup. The names stay where they are in
    // the text (at most kMaxFieldName bytes each); the entries past listedCount are unset.
    std::array<const char *, kListedAttributes> listedAt;
    std::array<std::uint8_t, kListedAttributes> listedSize;
    static_assert(kMaxFieldName <= UINT8_MAX);
    std::size_t listedCount = 0;
    bool listing = node.children().empty();
    const unsigned handOversBefore = handOvers;
    for (;;)
    {
      skip();
      if (in.eat("/>"))
        return;
      if (in.eat('>'))
        break;
      if (in.atEnd() || !text::isNameStart(static_cast<unsigned char>(in.code[in.pos])))
        in.fail(kXmlMarkupEndExpected);
      const std::string_view key = name(kXmlPropertyExpected);
      listing = listing && handOvers == handOversBefore && listedCount < kListedAttributes;
      bool known = !listing;
      for (std::size_t i = 0; i < listedCount && !known; ++i)
        known =
            listedSize[i] == key.size() && std::memcmp(listedAt[i], key.data(), key.size()) == 0;
      if (!known)
      {
        listedAt[listedCount] = key.data();
        listedSize[listedCount++] = static_cast<std::uint8_t>(key.size());
      }
      SmallConf &attribute = made(known ? node.child(key, true) : node.newChild(key));
      skip();
      if (in.at('=') && !in.ahead("=="))
      {
        ++in.pos;
        values(attribute);
      }
    }
    content(node);
    const std::size_t closing = in.pos + 2;
    if (!in.ahead("</") || !in.code.substr(closing).starts_with(tag) ||
        nameEnd(in.code, closing + tag.size()) != closing + tag.size())
      unclosed(tag, opened);
    in.pos = closing + tag.size();
    skip();
    if (!in.eat('>'))
      unclosed(tag, opened);
  }

 private:
  // Attributes a markup tells apart by their names alone; past them, by lookups.
  static constexpr std::size_t kListedAttributes = 16;

  Cursor &in;
  // How many times another reader went on from the position (see handOver).
  unsigned handOvers = 0;
  // The lines of a whole file without CR are counted here, on from one LF to the next,
  // rather than by the cursor, which counts them in blocks: the line breaks before
  // lineStart make lines - 1, and none lies in [lineStart, nextBreak).
  bool ownLines = false;
  std::size_t lineStart = 0;
  std::size_t nextBreak = 0;
  unsigned lines = 1;
  std::uint16_t origin = 0;
  bool originKnown = false;

  // The line of the current position.
  unsigned line()
  {
    if (!ownLines)
      return in.line();
    if (in.pos < lineStart)
    {
      lineStart = 0;
      lines = 1;
      nextBreak = nextLineBreak(in.code, 0);
    }
    while (nextBreak < in.pos)
    {
      ++lines;
      lineStart = nextBreak + 1;
      nextBreak = nextLineBreak(in.code, lineStart);
    }
    return lines;
  }

  // Records the line and the file of the current position as the place node was written.
  void stamp(SmallConf &node)
  {
    if (!ownLines)
      return in.stamp(node);
    if (!originKnown)
    {
      origin = originIndex(in.file());
      originKnown = true;
    }
    node.line = line();
    node.origin = origin;
  }

  // A node the tree made, stamped; one it could not make (past the bound on elements,
  // E2BIG, or out of memory) fails the read.
  SmallConf &made(SmallConf *node)
  {
    if (node == nullptr)
      in.fail(errno == E2BIG ? kArrayTooLong : kMemoryExhausted);
    stamp(*node);
    return *node;
  }

  // The text up to end, for another reader to go on from the position: the line there is
  // left as the count the cursors it starts go on from (they look for one on that very
  // view), so that each counts the lines from the position instead of from the start.
  std::string_view handOver(std::size_t end)
  {
    ++handOvers;
    const std::string_view code = in.code.substr(0, end);
    ProcessState &state = processState();
    state.countedLines = line();
    state.countedText = code.data();
    state.countedSize = code.size();
    state.countedTo = in.pos;
    return code;
  }

  void skip()
  {
    // Most tokens follow each other without a separator or with one space: answer those
    // without a call. Every blank lies below '!'.
    const auto token = [this](std::size_t at)
    {
      return at < in.code.size() && static_cast<unsigned char>(in.code[at]) > ' ' &&
             in.code[at] != '<';
    };
    if (token(in.pos))
      return;
    if (in.at(' ') && token(in.pos + 1))
    {
      ++in.pos;
      return;
    }
    skipXml(in.code, in.pos);
  }

  // Lines are counted only where an error needs one: every markup and string asking for
  // the line it opened at would cost a call each.
  [[noreturn]] void unclosed(std::string_view tag, std::size_t opened)
  {
    in.fail(kXmlScopeNotClosed, {.token = tag, .opened = in.lineAt(opened)});
  }

  // A name as getFieldName reads it, scanned here: markups are mostly names. A missing or
  // too long one is left to getFieldName, which tells what is wrong.
  std::string_view name(SyntaxError missing)
  {
    const std::size_t start = in.pos;
    if (start < in.code.size() && text::isNameStart(static_cast<unsigned char>(in.code[start])))
    {
      const std::size_t end = nameEnd(in.code, start + 1);
      if (end - start <= kMaxFieldName)
      {
        in.pos = end;
        return in.code.substr(start, end - start);
      }
    }
    std::string_view found;
    getFieldName(in.code, in.pos, found);
    in.fail(missing);
  }

  // content -> {text | comment | "<@" directive "/>" | "<" markup} up to "</" or the end
  void content(SmallConf &node)
  {
    for (;;)
    {
      // Markups are mostly parted by blanks alone: those are passed without a search.
      const std::size_t start = in.pos;
      std::size_t end = start;
      while (end < in.code.size() && isBlank(in.code[end]))
        ++end;
      const bool blank = end == in.code.size() || in.code[end] == '<';
      if (!blank)
        end = std::min(in.code.find('<', end), in.code.size());
      in.pos = end;
      // A run of one character is dropped.
      if (!blank && end - start > 1)
        text(node, in.code.substr(start, end - start));
      if (in.atEnd() || in.ahead("</"))
        return;
      if (in.ahead("<!--"))
      {
        skip();
        continue;
      }
      ++in.pos; // "<"
      if (in.at('@'))
      {
        directive(node);
        continue;
      }
      if (!in.atEnd() && !text::isNameStart(static_cast<unsigned char>(in.code[in.pos])))
        in.fail(kNameExpected);
      markup(markupElement(node), true);
    }
  }

  // A new last element of node for a markup, not named yet: the markup names it after its
  // tag, where an element of the tree's own making would first be named after its index.
  SmallConf &markupElement(SmallConf &node)
  {
    if (node.elements().size() > kMaxElementIndex)
      in.fail(kArrayTooLong);
    std::unique_ptr<SmallConf> element(new (std::nothrow) SmallConf);
    if (element == nullptr)
      in.fail(kMemoryExhausted);
    node.AppendElement(element.get());
    stamp(*element);
    return *element.release();
  }

  // Text between markups, trimmed; run holds more than blanks.
  void text(SmallConf &node, std::string_view run)
  {
    std::size_t first = 0, last = run.size();
    while (isBlank(run[first]))
      ++first;
    while (isBlank(run[last - 1]))
      --last;
    if (last - first > text::kMaxString)
      in.fail(kStringTooLong);
    const std::string_view trimmed = run.substr(first, last - first);
    storeDecoded(made(appendElement(node)), trimmed, trimmed.find('&') == std::string_view::npos,
                 false);
  }

  // directive -> "@" word ... "/>"
  void directive(SmallConf &node)
  {
    // The file name is an expression, which would take "/" for a division.
    const std::size_t end =
        std::min({in.code.find("/>", in.pos), in.code.find('>', in.pos), in.code.size()});
    const text::Read read = readDirective(handOver(end), in.pos, node, *node.root(), skipXml,
                                          kTernary, false, in.file().c_str());
    if (read == text::kError)
      in.fail(kDirectiveFailed); // reported by the directive or expression reader
    if (read == text::kAbsent)
      in.fail(kNameExpected);
    skip();
    if (!in.eat("/>"))
      in.fail(kXmlMarkupEndExpected);
  }

  // values -> value {"," value}; one value is the node's own, several its elements
  void values(SmallConf &node)
  {
    if (!node.elements().empty())
      clearElements(node);
    skip();
    value(node, false);
    skip();
    if (!in.at(','))
      return;
    moveValue(node, made(appendElement(node)));
    node.kind = SmallConf::kArray;
    while (in.eat(','))
    {
      skip();
      value(made(appendElement(node)), true);
      skip();
    }
  }

  // value -> quoted | directive | constant | expression
  void value(SmallConf &node, bool asElement)
  {
    if (in.at('"') || in.at('\''))
    {
      node.setExpression(nullptr);
      bool plain;
      const std::string_view raw = quoted(plain);
      storeDecoded(node, raw, plain, true);
      return;
    }
    unquoted(node, asElement);
  }

  // The values other than quoted ones, apart: most values are quoted, and are read without
  // the setting up these readers need.
  [[gnu::noinline]] void unquoted(SmallConf &node, bool asElement)
  {
    if (in.at('@'))
    {
      const text::Read read = readDirective(handOver(expressionEnd()), in.pos, node, *node.root(),
                                            skipXml, kTernary, false, in.file().c_str(), asElement);
      if (read == text::kError)
        in.fail(kDirectiveFailed); // reported by the directive or expression reader
      if (read == text::kDone)
        return;
    }
    std::size_t p = in.pos;
    if (readValue(in.code, p, node) == text::kDone && constantEnds(p))
    {
      node.setExpression(nullptr);
      widenInteger(node, false);
      in.pos = p;
      return;
    }
    const text::Read read =
        readExpressionInto(handOver(expressionEnd()), in.pos, node, kTernary, in.file().c_str());
    if (read == text::kError)
      in.fail(kDirectiveFailed); // reported by the directive or expression reader
    if (read == text::kAbsent)
      in.fail(kXmlValueExpected);
    widenInteger(node, false);
  }

  // Whether a value read up to p stands alone: the markup goes on with a separator, the
  // next attribute or its end, rather than with an operator.
  bool constantEnds(std::size_t p) const
  {
    skipXml(in.code, p);
    return p >= in.code.size() || in.code[p] == ',' || in.code[p] == '>' ||
           in.code.substr(p).starts_with("/>") ||
           text::isNameStart(static_cast<unsigned char>(in.code[p]));
  }

  // quoted -> '"' chars '"' | "'" chars "'"; the text between the quotes, and whether it
  // holds nothing to decode (no entity, tab or line break).
  std::string_view quoted(bool &plain)
  {
    const char quote = in.code[in.pos];
    plain = true;
    std::size_t end = in.pos + 1;
    for (;; ++end)
    {
      end = quotedStop(in.code, end, quote);
      if (end >= in.code.size() || in.code[end] == quote)
        break;
      if (is(in.code[end], kDecoded))
      {
        plain = false;
        end = in.code.find(quote, end);
        break;
      }
    }
    if (end >= in.code.size())
    {
      const unsigned opened = in.line();
      in.failAt(kStringNotClosed, in.lineAt(in.code.size()), {.token = {}, .opened = opened});
    }
    const std::string_view raw = in.code.substr(in.pos + 1, end - in.pos - 1);
    if (raw.size() > text::kMaxString)
      in.failAt(kStringTooLong, in.line());
    in.pos = end + 1;
    return raw;
  }

  // Where an unquoted expression must stop: the markup's own tokens, and the quote that
  // the expression reader would take for a comment.
  std::size_t expressionEnd() const
  {
    return dialect::expressionEnd(
        in.code, in.pos, "([", ")]",
        [](std::string_view code, std::size_t p, unsigned nested)
        {
          const char c = code[p];
          return nested == 0 && (c == '\'' || c == ',' || c == '<' || c == '>' ||
                                 (c == '/' && p + 1 < code.size() && code[p + 1] == '>'));
        });
  }
};

} // namespace

bool readXml(std::string_view code, const char *file, SmallConf &root)
{
  return dialect::run(code, root,
                      [&]
                      {
                        Cursor cursor(code, readingFile(file));
                        XmlReader(cursor).readFile(root);
                      });
}

void readXmlSection(Cursor &cursor, SmallConf &node)
{
  XmlReader(cursor).section(node);
}

void readXmlMarkup(Cursor &cursor, SmallConf &node)
{
  XmlReader(cursor).markup(node, false);
}

} // namespace orb::config
