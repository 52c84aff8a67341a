// Values of the readers of the other formats: the shared value readers of the data language,
// with the two places where they would hand these formats' users a wrong value mended
// (integers that do not fit the tree's int, string escapes that do not fit a byte), and the
// digits and UTF-8 bytes their own escapes are written with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/tree/SmallConf.hpp"
#include "base/textread.h"

namespace orb::config
{

// How much of a text the report lines of these readers show: the whole text, as the line
// layout has it, would push the message out of the line.
inline int shownCode(std::string_view code)
{
  return static_cast<int>(std::min<std::size_t>(code.size(), 20));
}

// Stores a number with the text it was written with.
void storeNumber(SmallConf &node, std::string_view written, SmallConf::ValueType type, double real);
// Stores a string (or a raw word), dropping an expression the node held before.
void storeText(SmallConf &node, std::string_view value, SmallConf::ValueType type);

// The value of c as a digit of a base up to 16; 99 when it is none.
int digitValue(char c);

// Appends the UTF-8 bytes of a code point (up to U+10FFFF).
void appendUtf8(std::string &out, std::uint32_t point);

// Appends a new element to node, named after it; null past kMaxElementIndex elements
// (errno E2BIG) or when memory runs out (ENOMEM).
SmallConf *appendElement(SmallConf &node);

// The value of an integer literal as written (sign, "0b", "0c", "x"/"u", "0x", leading "0"
// octal, decimal), in a wider type than the tree's int; false when it is none.
bool wideInteger(std::string_view written, long double &value, bool &bitPattern);

// After the value reader stored an integer in node: when the literal does not fit the
// tree's int it is kept as a real with the same text, so that the number read back is the
// one written instead of its low 32 bits. With keepBitPatterns, hexadecimal, binary and
// base-3 literals up to 32 bits stay bit patterns (0xFF000000 is a colour); without, every
// literal is the number it writes.
void widenInteger(SmallConf &node, bool keepBitPatterns);

// Whether every numeric escape ("\0..", "\x..", "\u..") of the string literal at the start
// of literal fits a byte: the value reader keeps only the low byte of a wider one.
bool escapesFitByte(std::string_view literal);

// Whether every UTF-8 lead byte of the string literal at the start of literal is followed
// by its continuation bytes: the value reader copies a lead byte with whatever bytes follow
// it, a closing quote included, so a Latin-1 text would be read as another string.
bool wellFormedSequences(std::string_view literal);

// How a value followed by its stop characters is read in one format.
struct StopValue
{
  std::string_view stop;     // besides line breaks and the end of the text
  char comment = '\0';       // starts a comment that may follow a value ('\0': none)
  bool quotedWhole = false;  // a quoted value must be the whole value (otherwise: an error)
  bool wordAsString = false; // a bare word is a string (otherwise a raw word)
};

// A number, a string, a file path, true or false in any case, when it runs up to a stop
// character (blanks and a comment between them allowed); else a bare word up to the stop
// character, line break or end, whose trailing blanks are kept for raw words and dropped
// for strings. An empty bare word leaves node without value. kError after a message on
// standard error (a malformed or too long string, an escape wider than a byte, a byte
// sequence that is not UTF-8), or when
// quotedWhole refuses a quoted value followed by more text (no message).
text::Read readStopValue(std::string_view code, std::size_t &pos, SmallConf &node,
                         const StopValue &rule);

} // namespace orb::config
