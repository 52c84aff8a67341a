// Values of the INI, JSON and CSV readers.
#include "config/read/FormatValues.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "config/read/Lexer.hpp"
#include "base/saturate.h"

namespace orb::config
{

namespace
{

// Digits of base from pos on, saturating instead of wrapping.
std::uint64_t digitsValue(std::string_view text, std::size_t pos, int base)
{
  // Saturates at UINT64_MAX and stays there, since every later step sees a value above limit. For
  // any base up to 16, a value at most limit times base plus a digit stays within 64 bits.
  std::uint64_t value = 0;
  const std::uint64_t limit = UINT64_MAX / 16;
  // digitValue answers 99 for a non-digit, so the loop stops at the first character that is no
  // digit of base.
  for (; pos < text.size() && digitValue(text[pos]) < base; ++pos)
    value =
        value > limit ? UINT64_MAX : value * static_cast<unsigned>(base) + digitValue(text[pos]);
  return value;
}

bool isBlank(char c)
{
  return c == ' ' || c == '\t';
}

} // namespace

// Also sets the cached real, so the number is not parsed from value_text again; a previous
// expression is dropped first.
void storeNumber(SmallConf &node, std::string_view written, SmallConf::ValueType type, double real)
{
  node.setExpression(nullptr);
  node.value_text.assign(written);
  node.value_type = type;
  node.real_cache = real;
  node.real_cached = true;
  node.has_value = true;
  node.is_reference = false;
}

void storeText(SmallConf &node, std::string_view value, SmallConf::ValueType type)
{
  node.setExpression(nullptr);
  node.value_text.assign(value);
  node.value_type = type;
  node.real_cached = false;
  node.has_value = true;
  node.is_reference = false;
}

SmallConf *appendElement(SmallConf &node)
{
  // The new index is the current count, so indices from 0 to kMaxElementIndex are handed out and
  // the next one is refused.
  const std::size_t index = node.elements().size();
  if (index > kMaxElementIndex)
  {
    errno = E2BIG;
    return nullptr;
  }
  return node.element(static_cast<long>(index), true);
}

bool wideInteger(std::string_view written, long double &value, bool &bitPattern)
{
  std::size_t p = 0;
  bool negative = false;
  int base = 10;
  // Only the sign-able forms without "0x" clear bitPattern: "-0x10" reads -16 as a bit pattern,
  // while "017" reads octal 15 as a number.
  bitPattern = true;
  // The "0b", "0c", "x" and "u" prefixes take no sign before them.
  if (written.starts_with("0b"))
  {
    base = 2;
    p = 2;
  }
  else if (written.starts_with("0c"))
  {
    base = 3;
    p = 2;
  }
  else if (written.starts_with("x") || written.starts_with("u"))
  {
    base = 16;
    p = 1;
  }
  else
  {
    if (!written.empty() && (written[0] == '+' || written[0] == '-'))
      negative = written[p++] == '-';
    if (written.substr(p).starts_with("0x") || written.substr(p).starts_with("0X"))
    {
      base = 16;
      p += 2;
    }
    else
    {
      bitPattern = false;
      // The leading 0 is read as an octal digit itself, so "0" alone reads 0.
      base = written.substr(p).starts_with("0") ? 8 : 10;
    }
  }
  // Accumulated in the widest floating type, so that a literal beyond 64 bits still reads
  // as its nearest real.
  long double magnitude = 0;
  const std::size_t first = p;
  for (; p < written.size() && digitValue(written[p]) < base; ++p)
    magnitude = magnitude * base + digitValue(written[p]);
  // A prefix with no digit after it, such as "0x", is not an integer.
  if (p == first)
    return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

void widenInteger(SmallConf &node, bool keepBitPatterns)
{
  long double value = 0;
  bool bitPattern = false;
  // Leaves the node alone unless it holds an integer literal written as text and no expression.
  if (!node.has_value || node.expression() || node.value_type != SmallConf::kInteger ||
      !wideInteger(node.value_text, value, bitPattern))
    return;
  // With bit patterns, 0xFF000000 (4278190080) fits under UINT32_MAX and stays an integer, but
  // 0x100000000 becomes a real; decimal 3000000000 exceeds INT_MAX and becomes the real 3e9, its
  // text unchanged.
  const bool fits = keepBitPatterns && bitPattern
                        ? value >= -static_cast<long double>(UINT32_MAX) &&
                              value <= static_cast<long double>(UINT32_MAX)
                        : value >= INT_MIN && value <= INT_MAX;
  if (fits)
    return;
  const double real = static_cast<double>(value);
  node.value_type = SmallConf::kReal;
  node.real_cache = real;
  node.real_cached = true;
}

bool escapesFitByte(std::string_view literal)
{
  // Starts past the opening quote; an escaped quote is stepped over with its mark, so the loop
  // ends at the closing quote.
  for (std::size_t p = 1; p < literal.size() && literal[p] != '"'; ++p)
  {
    if (literal[p] != '\\' || p + 1 >= literal.size())
      continue;
    const char mark = literal[++p];
    std::uint64_t value = 0;
    if (mark == 'x' || mark == 'u')
      value = digitsValue(literal, p + 1, 16);
    else if (mark == '0')
      value = literal.substr(p).starts_with("0x") || literal.substr(p).starts_with("0X")
                  ? digitsValue(literal, p + 2, 16)
                  : digitsValue(literal, p, 8);
    if (value > 0xFF)
      return false;
  }
  return true;
}

bool wellFormedSequences(std::string_view literal)
{
  for (std::size_t p = 1; p < literal.size() && literal[p] != '"'; ++p)
  {
    const unsigned char c = static_cast<unsigned char>(literal[p]);
    if (c == '\\')
    {
      ++p;
      continue;
    }
    // Lead bytes 0xC0 to 0xDF expect one continuation byte, 0xE0 to 0xEF two, 0xF0 to 0xF7 three;
    // other bytes are checked for none.
    const std::size_t follow = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    for (std::size_t k = 1; k <= follow; ++k)
      if (p + k >= literal.size() || (literal[p + k] & 0xC0) != 0x80)
        return false;
    p += follow;
  }
  return true;
}

text::Read readStopValue(std::string_view code, std::size_t &pos, SmallConf &node,
                         const StopValue &rule)
{
  auto endsHere = [&](std::size_t p)
  {
    while (p < code.size() && isBlank(code[p]))
      ++p;
    return p >= code.size() || code[p] == '\n' || code[p] == '\r' ||
           rule.stop.find(code[p]) != std::string_view::npos ||
           (rule.comment != '\0' && code[p] == rule.comment);
  };
  const std::size_t start = pos;
  const bool quoted =
      pos < code.size() &&
      (code[pos] == '"' || (code[pos] == '@' && pos + 1 < code.size() && code[pos + 1] == '"'));
  // Checked before readValue runs, since that reader would take a closing quote as a continuation
  // byte. The "@" before a quote is skipped.
  if (quoted && !wellFormedSequences(code.substr(start + (code[start] == '@'))))
  {
    std::fprintf(stderr, "The litteral string is not UTF-8 text. (Line %u)\n",
                 text::whichLine(code, start));
    return text::kError;
  }
  std::size_t p = pos;
  const text::Read read = readValue(code, p, node);
  if (read == text::kError)
    return text::kError;
  if (read == text::kDone && quoted && !escapesFitByte(code.substr(start + (code[start] == '@'))))
  {
    std::fprintf(stderr, "Unknown escaped character. (Line %u)\n", text::whichLine(code, start));
    return text::kError;
  }
  // A value is taken as read only when nothing but blanks or a comment follow it up to a stop;
  // here hexadecimal colours keep their bits.
  if (read == text::kDone && endsHere(p))
  {
    widenInteger(node, true);
    pos = p;
    return text::kDone;
  }
  if (quoted && rule.quotedWhole)
    return text::kError;
  // "True" or "FALSE" count only when a stop follows: "trueish" fails endsHere and is read as a
  // bare word.
  for (const auto &[word, truth] : {std::pair{"true", 1}, std::pair{"false", 0}})
  {
    p = pos;
    if (text::readTextCase(code, p, word) && endsHere(p))
    {
      storeNumber(node, truth ? "1" : "0", SmallConf::kInteger, truth);
      pos = p;
      return text::kDone;
    }
  }
  std::string word;
  p = pos;
  if (text::readRaw(code, p, rule.stop, word) == text::kError)
    return text::kError;
  // Only strings lose their trailing blanks; raw words keep them.
  if (rule.wordAsString)
    while (!word.empty() && isBlank(word.back()))
      word.pop_back();
  if (word.empty())
  {
    node.setExpression(nullptr);
    node.value_text.clear();
    node.has_value = false;
    node.real_cached = false;
    node.is_reference = false;
  }
  else
  {
    storeText(node, word, rule.wordAsString ? SmallConf::kString : SmallConf::kRaw);
  }
  pos = p;
  return text::kDone;
}

int digitValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  // OR-ing 0x20 lowercases an ASCII letter, so 'A' and 'a' both give 10.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
    return (c | 0x20) - 'a' + 10;
  return 99;
}

// U+00E9 gives 0xC3 0xA9; U+20AC gives 0xE2 0x82 0xAC.
void appendUtf8(std::string &out, std::uint32_t point)
{
  if (point < 0x80)
  {
    out += static_cast<char>(point);
  }
  else if (point < 0x800)
  {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  else if (point < 0x10000)
  {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

} // namespace orb::config
