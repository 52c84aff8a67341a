// Number forms of the data language.
#include "config/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace orb::config {

namespace {

// Any non-digit answers 99, which is above every base used here (at most 16), so readDigits stops
// on it.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return 99;
}

// Digits of a base from pos on, kept modulo 2^32; the count of digits read.
std::size_t readDigits(std::string_view code, std::size_t &pos, unsigned base,
                       std::uint32_t &value) {
  std::size_t start = pos;
  value = 0;
  while (pos < code.size() && static_cast<unsigned>(digitValue(code[pos])) < base) {
    // Unsigned arithmetic wraps, so only the low 32 bits survive: hex 100000001 reads as 1.
    value = value * base + static_cast<std::uint32_t>(digitValue(code[pos]));
    ++pos;
  }
  // A count of zero means no digit stood at pos, which readInteger uses to reject a prefix with
  // nothing after it.
  return pos - start;
}

std::size_t skipDigits(std::string_view code, std::size_t pos) {
  while (pos < code.size() && isDigit(code[pos]))
    ++pos;
  return pos;
}

}  // namespace

bool readReal(std::string_view code, std::size_t &pos, double &value) {
  std::size_t at = pos;
  bool negative = false;
  // Each '-' flips the sign: "--3.0" is positive, "+-3.0" negative.
  while (at < code.size() && (code[at] == '+' || code[at] == '-'))
    negative ^= code[at++] == '-';
  std::size_t digits = at;
  at = skipDigits(code, at);
  // Digits are required before the mark: "12" and ".5" fail here, leaving pos untouched.
  if (at == digits || at >= code.size() || (code[at] != '.' && code[at] != '%'))
    return false;
  bool percent = code[at] == '%';
  std::size_t end = at;
  bool tiny = false;  // an exponent below zero: out of range means underflow
  if (!percent) {
    end = skipDigits(code, at + 1);
    // The exponent belongs to the number only when a digit follows its mark and sign.
    if (end < code.size() && (code[end] == 'e' || code[end] == 'E')) {
      std::size_t exponent = end + 1;
      // Taken before the sign is skipped, so only a '-' exponent counts as tiny.
      bool below = exponent < code.size() && code[exponent] == '-';
      if (exponent < code.size() && (code[exponent] == '+' || code[exponent] == '-'))
        ++exponent;
      std::size_t last = skipDigits(code, exponent);
      // Without exponent digits the mark is left unread: "1.5e+x" reads 1.5 and stops at 'e'.
      if (last > exponent) {
        end = last;
        tiny = below;
      }
    }
  }
  double magnitude = 0;
  // Parsing starts after the signs, which are applied below; for a percent, end stops before '%',
  // so "50%" parses "50". from_chars leaves magnitude alone when out of range, so the limit is set
  // here: "1.0e-999" gives 0 and "1.0e999" gives infinity.
  if (std::from_chars(code.data() + digits, code.data() + end, magnitude).ec ==
      std::errc::result_out_of_range)
    magnitude = tiny ? 0.0 : HUGE_VAL;
  if (percent)
    magnitude /= 100;
  value = negative ? -magnitude : magnitude;
  // The '%' is consumed with the number.
  pos = percent ? end + 1 : end;
  return true;
}

bool readCInteger(std::string_view code, std::size_t &pos, int &value) {
  std::size_t at = pos;
  bool negative = false;
  if (at < code.size() && (code[at] == '+' || code[at] == '-'))
    negative = code[at++] == '-';
  if (at >= code.size() || !isDigit(code[at]))
    return false;
  std::uint32_t magnitude = 0;
  // "0x" needs a hex digit after it; "0xg" falls to the octal branch, reads 0 and leaves pos at
  // 'x'.
  if (code[at] == '0' && at + 2 < code.size() && (code[at + 1] == 'x' || code[at + 1] == 'X') &&
      digitValue(code[at + 2]) < 16) {
    at += 2;
    readDigits(code, at, 16, magnitude);
  } else {
    // A leading 0 reads octal: "017" is 15, and "09" reads only the 0, leaving the 9.
    readDigits(code, at, code[at] == '0' ? 8 : 10, magnitude);
  }
  // Negation is done on the unsigned magnitude, so "-5" becomes 2^32-5 and then -5 as an int.
  value = static_cast<int>(negative ? 0u - magnitude : magnitude);
  pos = at;
  return true;
}

bool readInteger(std::string_view code, std::size_t &pos, int &value) {
  unsigned base = 0;
  std::size_t skip = 0;
  // These forms take no sign; "0b" without a binary digit falls through to readCInteger, which
  // reads the 0 and stops at 'b'.
  if (code.substr(pos, 2) == "0b")
    base = 2, skip = 2;
  else if (code.substr(pos, 2) == "0c")
    base = 3, skip = 2;
  else if (pos < code.size() && (code[pos] == 'x' || code[pos] == 'u'))
    base = 16, skip = 1;
  if (base != 0) {
    std::size_t at = pos + skip;
    std::uint32_t magnitude = 0;
    if (readDigits(code, at, base, magnitude) > 0) {
      // The 32 bits are reinterpreted as an int: "xFFFFFFFF" gives -1.
      value = static_cast<int>(magnitude);
      pos = at;
      return true;
    }
  }
  // at was local, so pos is unchanged for this fallback.
  return readCInteger(code, pos, value);
}

bool numberPrefix(std::string_view text, double &value) {
  std::size_t pos = 0;
  int integer;
  // The real is tried first so "1.5" is not cut to the integer 1; a failed readReal leaves pos at
  // 0.
  if (readReal(text, pos, value))
    return true;
  // Text after the number is ignored and the end position is dropped.
  if (!readInteger(text, pos, integer))
    return false;
  value = integer;
  return true;
}

}  // namespace orb::config
