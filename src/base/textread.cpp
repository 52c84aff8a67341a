// Character-level readers of the data-file languages and their C-style wrappers.
#include "base/textread.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Null means no hook, and enter lets every wrapper go straight to its reader.
t_bunny_read_whitespace gl_bunny_read_whitespace = nullptr;

namespace orb::text
{

namespace
{

int digitValue(unsigned char c)
{
  if (isDigit(c))
    return c - '0';
  // The OR with 0x20 folds 'A'-'F' onto 'a'-'f'.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
    return (c | 0x20) - 'a' + 10;
  // 99 is above every base used here (at most 16), so digitAt rejects a non-digit with one
  // comparison.
  return 99;
}

bool digitAt(std::string_view code, std::size_t pos, int base)
{
  // Also false past the end, so callers can probe the byte after a prefix without their own bounds
  // check.
  return pos < code.size() && digitValue(static_cast<unsigned char>(code[pos])) < base;
}

// Reads the digits of base at pos into an unsigned magnitude that saturates (as the C
// library's strtol does) instead of wrapping.
std::size_t readDigits(std::string_view code, std::size_t pos, int base, std::uint64_t &value,
                       bool &saturated)
{
  value = 0;
  saturated = false;
  while (digitAt(code, pos, base))
  {
    const int digit = digitValue(static_cast<unsigned char>(code[pos++]));
    // Tests value*base+digit > UINT64_MAX without computing it; once saturated, later digits are
    // still consumed while value stays frozen, so pos still ends after the whole digit run.
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / static_cast<unsigned>(base))
      saturated = true;
    else
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  return pos;
}

// strtol's range, then the low 32 bits as the data files expect (0xFF000000 is a colour).
int truncateToInt(std::uint64_t magnitude, bool saturated, bool negative)
{
  // The magnitude is clamped to strtol's range for long, one more on the negative side.
  const std::uint64_t limit = negative ? std::uint64_t(LONG_MAX) + 1 : std::uint64_t(LONG_MAX);
  if (saturated || magnitude > limit)
    magnitude = limit;
  // Two's-complement negation in unsigned arithmetic, so a magnitude of 5 becomes
  // 0xFFFFFFFFFFFFFFFB without signed overflow.
  const std::uint64_t bits = negative ? ~magnitude + 1 : magnitude;
  const auto low = static_cast<std::uint32_t>(bits);
  // Low bits above INT_MAX are shifted into the negative range: 0xFF000000 gives (0xFF000000 -
  // 0x80000000) + INT_MIN = -16777216, the same 32-bit pattern, without an out-of-range
  // conversion.
  return low > static_cast<std::uint32_t>(INT_MAX) ? static_cast<int>(low - 0x80000000u) + INT_MIN
                                                   : static_cast<int>(low);
}

// An exponent mark at pos: "e" or "E", an optional sign, at least one digit.
std::size_t exponentEnd(std::string_view code, std::size_t pos)
{
  if (pos >= code.size() || (code[pos] | 0x20) != 'e')
    return pos;
  std::size_t p = pos + 1;
  if (p < code.size() && (code[p] == '+' || code[p] == '-'))
    ++p;
  // A lone "e" or "e+" is not an exponent, and pos comes back unchanged; "2.e" reads as "2." and
  // stops before the "e".
  if (!digitAt(code, p, 10))
    return pos;
  while (digitAt(code, p, 10))
    ++p;
  return p;
}

double parseReal(std::string_view digits)
{
  char small[64];
  std::string large;
  const char *text = small;
  // strtod needs a terminated text while digits is a slice of a longer one; short numbers are
  // copied to the stack, longer ones into a std::string.
  if (digits.size() < sizeof(small))
  {
    std::memcpy(small, digits.data(), digits.size());
    small[digits.size()] = '\0';
  }
  else
  {
    large.assign(digits);
    text = large.c_str();
  }
  // Restoring errno hides strtod's ERANGE from callers, who get its clamped value for an
  // out-of-range number.
  const int saved = errno;
  const double value = std::strtod(text, nullptr);
  errno = saved;
  return value;
}

} // namespace

void skipInline(std::string_view code, std::size_t &pos)
{
  while (pos < code.size() && (code[pos] == ' ' || code[pos] == '\t'))
    ++pos;
}

void skipSpace(std::string_view code, std::size_t &pos)
{
  while (pos < code.size() &&
         (code[pos] == ' ' || code[pos] == '\t' || code[pos] == '\n' || code[pos] == '\r'))
    ++pos;
}

void skipSeparators(std::string_view code, std::size_t &pos)
{
  for (;;)
  {
    skipSpace(code, pos);
    if (pos >= code.size())
      return;
    // "'" comments to the end of the line; the line break is left for the next skipSpace pass.
    if (code[pos] == '\'')
    {
      const std::size_t end = code.find_first_of("\r\n", pos);
      pos = end == std::string_view::npos ? code.size() : end;
    }
    else if (code[pos] == '[' && pos + 1 < code.size() && code[pos + 1] == '*')
    {
      // An unclosed "[*" comment swallows the rest of the text instead of failing.
      const std::size_t end = code.find("*]", pos + 2);
      pos = end == std::string_view::npos ? code.size() : end + 2;
    }
    else
    {
      return;
    }
  }
}

bool readText(std::string_view code, std::size_t &pos, std::string_view token)
{
  // The bound keeps substr from throwing; at the very end only an empty token matches.
  if (pos > code.size() || !code.substr(pos).starts_with(token))
    return false;
  pos += token.size();
  return true;
}

bool readTextCase(std::string_view code, std::size_t &pos, std::string_view token)
{
  if (pos > code.size() || code.size() - pos < token.size())
    return false;
  for (std::size_t k = 0; k < token.size(); ++k)
  {
    const unsigned char a = static_cast<unsigned char>(code[pos + k]);
    const unsigned char b = static_cast<unsigned char>(token[k]);
    // Case is ignored only when the text byte is a letter, so "[" never matches "{" although they
    // differ by 0x20.
    if (a != b && !(isLetter(a) && (a | 0x20) == (b | 0x20)))
      return false;
  }
  pos += token.size();
  return true;
}

bool readWord(std::string_view code, std::size_t &pos, std::string_view word)
{
  std::size_t p = pos;
  // Matching "if" at "iffy" fails because 'f' follows, and pos is untouched since the work is done
  // on p.
  if (!readText(code, p, word) ||
      (p < code.size() && isNameChar(static_cast<unsigned char>(code[p]))))
    return false;
  pos = p;
  return true;
}

bool readChar(std::string_view code, std::size_t &pos, std::string_view set)
{
  std::size_t p = pos;
  // A NUL byte in the text ends the run even when set holds one.
  while (p < code.size() && code[p] != '\0' && set.find(code[p]) != std::string_view::npos)
    ++p;
  if (p == pos)
    return false;
  pos = p;
  return true;
}

bool readField(std::string_view code, std::size_t &pos, std::string_view &name)
{
  if (pos >= code.size() || !isNameStart(static_cast<unsigned char>(code[pos])))
    return false;
  std::size_t p = pos + 1;
  while (p < code.size() && isNameChar(static_cast<unsigned char>(code[p])))
    ++p;
  name = code.substr(pos, p - pos);
  pos = p;
  return true;
}

bool readDouble(std::string_view code, std::size_t &pos, double &out)
{
  std::size_t p = pos;
  bool negative = false;
  // Any number of signs is accepted, each '-' flipping the sign: "--2" reads as 2, "+-2" as -2.
  while (p < code.size() && (code[p] == '+' || code[p] == '-'))
    negative ^= code[p++] == '-';
  // digits marks where the text handed to strtod starts, so the signs never reach it.
  const std::size_t digits = p;
  while (digitAt(code, p, 10))
    ++p;
  // A leading digit is required: ".5" is not a number here.
  if (p == digits)
    return false;
  bool percent = false;
  if (p < code.size() && code[p] == '.')
  {
    ++p;
    while (digitAt(code, p, 10))
      ++p;
    p = exponentEnd(code, p);
  }
  else if (p < code.size() && code[p] == '%')
  {
    // "%" is not passed to strtod: p stays on it and is stepped over after the division, so "50%"
    // gives 0.5.
    percent = true;
  }
  else
  {
    const std::size_t end = exponentEnd(code, p);
    // Plain digits are a real only with an exponent: "42" fails, "15e2" gives 1500.
    if (end == p)
      return false;
    p = end;
  }
  double value = parseReal(code.substr(digits, p - digits));
  if (percent)
  {
    value /= 100;
    ++p;
  }
  out = negative ? -value : value;
  pos = p;
  return true;
}

bool readInteger(std::string_view code, std::size_t &pos, int &out, bool wholeWordHex)
{
  std::size_t p = pos;
  std::uint64_t magnitude = 0;
  bool saturated = false;
  bool negative = false;
  // The prefix tests use this view, clamped so substr cannot throw; the digit reads go on using p
  // in code.
  const std::string_view rest = code.substr(std::min(pos, code.size()));
  // Each prefix needs a digit right after it, so "0b2" falls to the last branch, which reads "0"
  // as octal zero and stops at 'b'.
  if (rest.starts_with("0b") && digitAt(code, p + 2, 2))
  {
    p = readDigits(code, p + 2, 2, magnitude, saturated);
  }
  else if (rest.starts_with("0c") && digitAt(code, p + 2, 3))
  {
    // Base 3: "0c12" gives 1*3+2 = 5.
    p = readDigits(code, p + 2, 3, magnitude, saturated);
  }
  else if (!rest.empty() && (rest[0] == 'x' || rest[0] == 'u') && digitAt(code, p + 1, 16))
  {
    // The "xFF" and "uFF" forms have no leading zero and take no sign.
    p = readDigits(code, p + 1, 16, magnitude, saturated);
    // With wholeWordHex, "xFFgame" is refused instead of read as 255 before a name; escapes pass
    // false, so "\x41z" gives "Az".
    if (wholeWordHex && p < code.size() && isNameChar(static_cast<unsigned char>(code[p])))
      return false;
  }
  else
  {
    // Only the last branch takes a single sign: "-0x10" gives -16.
    if (p < code.size() && (code[p] == '+' || code[p] == '-'))
      negative = code[p++] == '-';
    if (!digitAt(code, p, 10))
      return false;
    if (code[p] == '0' && p + 1 < code.size() && (code[p + 1] | 0x20) == 'x' &&
        digitAt(code, p + 2, 16))
      p = readDigits(code, p + 2, 16, magnitude, saturated);
    else if (code[p] == '0')
      p = readDigits(code, p, 8, magnitude, saturated);
    else
      p = readDigits(code, p, 10, magnitude, saturated);
  }
  out = truncateToInt(magnitude, saturated, negative);
  pos = p;
  return true;
}

Read readString(std::string_view code, std::size_t &pos, std::string &out)
{
  // Absent rather than an error when no quote is at pos, so callers can try other forms.
  if (pos >= code.size() || code[pos] != '"')
    return kAbsent;
  std::size_t p = pos + 1;
  out.clear();
  while (p < code.size() && code[p] != '"')
  {
    // A run of plain bytes at once; a UTF-8 lead byte takes its continuation bytes along,
    // whatever they are.
    const std::size_t run = p;
    while (p < code.size() && code[p] != '"' && code[p] != '\\')
    {
      const unsigned char c = static_cast<unsigned char>(code[p]);
      // Lead bytes 0xF0-0xF7, 0xE0-0xEF and 0xC0-0xDF jump 4, 3 or 2 bytes, so a following '"' or
      // '\\' inside that jump is not taken as a delimiter; the jump may pass the end, which the
      // next line clamps.
      p += c >= 0xF0 && c <= 0xF7 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC0 && c <= 0xDF ? 2 : 1;
    }
    p = std::min(p, code.size());
    out.append(code.substr(run, p - run));
    // Back to the outer test, which ends at the closing quote or the end of code.
    if (p >= code.size() || code[p] != '\\')
      continue;
    // A backslash as the last byte leaves the string unclosed, answered below as absent.
    if (++p >= code.size())
      break;
    // plain and meant pair by index: "\n" finds 'n' at index 6 and pushes meant[6], a line feed.
    static constexpr std::string_view plain = "\"'\\abfnrtv";
    static constexpr std::string_view meant = "\"'\\\a\b\f\n\r\t\v";
    const std::size_t k = plain.find(code[p]);
    int byte = 0;
    if (k != std::string_view::npos)
    {
      out.push_back(meant[k]);
      ++p;
    }
    else if ((code[p] == '0' || code[p] == 'x' || code[p] == 'u') &&
             readInteger(code, p, byte, false))
    {
      // Only the low byte is kept: "\x41", the octal "\0101" and "\x141" all give 'A'.
      out.push_back(static_cast<char>(byte & 0xFF));
    }
    else
    {
      std::fprintf(stderr, "Unknown escaped character. (Line %u)\n", whichLine(code, p));
      return kError;
    }
  }
  // Checked once the scan is over, with the line of the opening quote.
  if (out.size() >= kMaxString)
  {
    std::fprintf(stderr, "The litteral string is too long. Max is %zu. (Line %u)\n", kMaxString,
                 whichLine(code, pos));
    return kError;
  }
  if (p >= code.size())
    return kAbsent; // never closed: not a string, the caller reports what it expected
  // pos moves past the closing quote only on success.
  pos = p + 1;
  return kDone;
}

Read readRaw(std::string_view code, std::size_t &pos, std::string_view stop, std::string &out)
{
  std::size_t p = pos;
  while (p < code.size() && code[p] != '\n' && code[p] != '\r' &&
         stop.find(code[p]) == std::string_view::npos)
    ++p;
  // An empty run is no error: out becomes empty and kDone comes back with pos unchanged.
  if (p - pos > kMaxRaw)
  {
    std::fprintf(stderr, "The raw string is too long. (Line %u)\n", whichLine(code, pos));
    return kError;
  }
  out.assign(code.substr(pos, p - pos));
  pos = p;
  return kDone;
}

namespace
{

LineStart lineStart = nullptr;

} // namespace

void setLineStart(LineStart finder)
{
  lineStart = finder;
}

unsigned whichLine(std::string_view code, std::size_t pos)
{
  unsigned line = 1;
  const std::size_t end = std::min(pos, code.size());
  std::size_t from = 0;
  // The finder may move from and line on to a known place, so only code[from, end) is scanned.
  if (lineStart != nullptr)
    lineStart(code, end, from, line);
  for (std::size_t k = from; k < end; ++k)
    if (code[k] == '\n' || (code[k] == '\r' && (k + 1 >= code.size() || code[k + 1] != '\n')))
      ++line;
  return line;
}

} // namespace orb::text

// ---------------------------------------------------------------------------------------
// C-style wrappers: the position is an offset into code, which the caller keeps within the
// terminated text.

namespace
{

bool enter(const char *code, ssize_t *i)
{
  // A null argument or negative offset fails before the hook runs.
  if (code == nullptr || i == nullptr || *i < 0)
    return false;
  // The hook may move *i, and the reader then starts from there.
  return gl_bunny_read_whitespace == nullptr || gl_bunny_read_whitespace(code, i);
}

// Runs a reader on the text from *i and moves *i by what it consumed.
template <typename Reader>
bool run(const char *code, ssize_t *i, Reader reader)
{
  if (!enter(code, i))
    return false;
  // The view ends at the terminator and pos is relative to *i; *i moves by pos only on success,
  // though a move made by the hook stays even when the reader fails.
  const std::string_view rest(code + *i);
  std::size_t pos = 0;
  if (!reader(rest, pos))
    return false;
  *i += static_cast<ssize_t>(pos);
  return true;
}

bool copyOut(std::string_view text, char *out, size_t len)
{
  // size >= len fails so there is always room for the terminator: a 5-byte name needs len of at
  // least 6; out is untouched on failure.
  if (out == nullptr || text.size() >= len)
    return false;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

} // namespace

extern "C"
{

  bool bunny_read_text(const char *code, ssize_t *i, const char *token)
  {
    return token != nullptr && run(code, i,
                                   [&](std::string_view s, std::size_t &p)
                                   { return orb::text::readText(s, p, token); });
  }

  bool bunny_check_text(const char *code, ssize_t *i, const char *token)
  {
    // No advance from the check itself, but enter still runs the hook, which may move *i.
    return token != nullptr && enter(code, i) && std::string_view(code + *i).starts_with(token);
  }

  bool bunny_read_char(const char *code, ssize_t *i, const char *set)
  {
    return set != nullptr &&
           run(code, i,
               [&](std::string_view s, std::size_t &p) { return orb::text::readChar(s, p, set); });
  }

  bool bunny_check_char(const char *code, ssize_t *i, const char *set)
  {
    // strchr also finds the set's own terminator, so without the '\0' test the end of code would
    // match any set.
    return set != nullptr && enter(code, i) && code[*i] != '\0' && std::strchr(set, code[*i]);
  }

  bool bunny_read_field(const char *code, ssize_t *i, char *out, size_t len)
  {
    return run(code, i,
               [&](std::string_view s, std::size_t &p)
               {
                 std::string_view name;
                 std::size_t q = p;
                 // A name too long for out fails the whole read, leaving *i at the name's start,
                 // or where the hook left it.
                 if (!orb::text::readField(s, q, name) || !copyOut(name, out, len))
                   return false;
                 p = q;
                 return true;
               });
  }

  bool bunny_read_double(const char *code, ssize_t *i, double *out)
  {
    // Read into a local, so *out is written only on success.
    double value = 0;
    if (out == nullptr || !run(code, i,
                               [&](std::string_view s, std::size_t &p)
                               { return orb::text::readDouble(s, p, value); }))
      return false;
    *out = value;
    return true;
  }

  bool bunny_read_integer(const char *code, ssize_t *i, int *out)
  {
    int value = 0;
    if (out == nullptr || !run(code, i,
                               [&](std::string_view s, std::size_t &p)
                               { return orb::text::readInteger(s, p, value); }))
      return false;
    *out = value;
    return true;
  }

  bool bunny_read_cstring(const char *code, ssize_t *i, char *out, size_t len)
  {
    return run(code, i,
               [&](std::string_view s, std::size_t &p)
               {
                 std::string text;
                 std::size_t q = p;
                 // An absent string and an error both fail here; the decoded text must fit in out
                 // with its terminator.
                 if (orb::text::readString(s, q, text) != orb::text::kDone ||
                     !copyOut(text, out, len))
                   return false;
                 p = q;
                 return true;
               });
  }

  bool bunny_read_rawstring(const char *code, ssize_t *i, char *out, size_t len, const char *stop)
  {
    return run(code, i,
               [&](std::string_view s, std::size_t &p)
               {
                 std::string text;
                 std::size_t q = p;
                 // A null stop reads to a line break or the end of the text.
                 if (orb::text::readRaw(s, q, stop ? stop : "", text) != orb::text::kDone ||
                     !copyOut(text, out, len))
                   return false;
                 p = q;
                 return true;
               });
  }

  bool bunny_skip_rerud(const char *code, ssize_t *i)
  {
    return run(code, i,
               [](std::string_view s, std::size_t &p)
               {
                 // The view ends at the terminator, so an unclosed "[*" comment moves *i onto it.
                 orb::text::skipSeparators(s, p);
                 return true;
               });
  }

  bool bunny_inline_skip_rerud(const char *code, ssize_t *i)
  {
    return run(code, i,
               [](std::string_view s, std::size_t &p)
               {
                 orb::text::skipInline(s, p);
                 return true;
               });
  }

  int bunny_which_line(const char *code, ssize_t i)
  {
    if (code == nullptr || i < 0)
      return 0;
    // whichLine clamps an offset past the terminator to the text's end.
    return static_cast<int>(orb::text::whichLine(code, static_cast<std::size_t>(i)));
  }

} // extern "C"
