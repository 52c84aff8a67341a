/*
** textread.h: character-level readers shared by the data-file readers, and their C-style
** wrappers for programs that parse their own texts.
** A reader takes a text and a position; it advances the position only when it succeeds.
*/
#ifndef ORB_BASE_TEXTREAD_H
#define ORB_BASE_TEXTREAD_H

#include <stdbool.h>
#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C"
{
#endif

  /* Called first by every reading wrapper below when it is set; the wrapper fails when the
  ** hook answers false. A hook typically skips what its program counts as blank. */
  typedef bool (*t_bunny_read_whitespace)(const char *code, ssize_t *i);
  extern t_bunny_read_whitespace gl_bunny_read_whitespace;

  /* token exactly at *i; the check form does not advance. */
  bool bunny_read_text(const char *code, ssize_t *i, const char *token);
  bool bunny_check_text(const char *code, ssize_t *i, const char *token);
  /* A run of one or more characters of set; the check form only tests the first one. */
  bool bunny_read_char(const char *code, ssize_t *i, const char *set);
  bool bunny_check_char(const char *code, ssize_t *i, const char *set);
  /* A name (a letter or "_", then letters, digits and "_") copied into out (len bytes,
  ** terminated); fails when it does not fit. */
  bool bunny_read_field(const char *code, ssize_t *i, char *out, size_t len);
  /* Numbers as the data files write them: 2.5, 50%, 1.5e3; 0x1F, 0b101, 0c12, xFF. */
  bool bunny_read_double(const char *code, ssize_t *i, double *out);
  bool bunny_read_integer(const char *code, ssize_t *i, int *out);
  /* A double-quoted string with its escapes, copied into out (len bytes, terminated). */
  bool bunny_read_cstring(const char *code, ssize_t *i, char *out, size_t len);
  /* Characters up to one of stop, a line break or the end, into out (len bytes). */
  bool bunny_read_rawstring(const char *code, ssize_t *i, char *out, size_t len, const char *stop);
  /* Skip blanks and comments ("'" to the end of the line, "[*" to "*]"); the inline form
  ** skips spaces and tabs only. Both always succeed unless the hook fails. */
  bool bunny_skip_rerud(const char *code, ssize_t *i);
  bool bunny_inline_skip_rerud(const char *code, ssize_t *i);
  /* Line of the position i (1 for the first line); does not call the hook. */
  int bunny_which_line(const char *code, ssize_t i);

#ifdef __cplusplus
}

#include <cstddef>
#include <string>
#include <string_view>

namespace orb::text
{

// The value reader's string capacity, and the longest texts it accepts.
inline constexpr std::size_t kStringBuffer = 524288;
inline constexpr std::size_t kMaxString = kStringBuffer - 5;
inline constexpr std::size_t kMaxRaw = kStringBuffer - 2;

inline bool isLetter(unsigned char c)
{
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool isDigit(unsigned char c)
{
  return c >= '0' && c <= '9';
}
inline bool isNameStart(unsigned char c)
{
  return isLetter(c) || c == '_';
}
inline bool isNameChar(unsigned char c)
{
  return isNameStart(c) || isDigit(c);
}

void skipInline(std::string_view code, std::size_t &pos);
void skipSpace(std::string_view code, std::size_t &pos);
// Blanks, line breaks and comments, alternating freely.
void skipSeparators(std::string_view code, std::size_t &pos);
bool readText(std::string_view code, std::size_t &pos, std::string_view token);
bool readTextCase(std::string_view code, std::size_t &pos, std::string_view token);
// The token as a whole word: not followed by a letter, a digit or "_".
bool readWord(std::string_view code, std::size_t &pos, std::string_view word);
bool readChar(std::string_view code, std::size_t &pos, std::string_view set);
// A name of any length; the caller bounds it.
bool readField(std::string_view code, std::size_t &pos, std::string_view &name);
// A real number: signs, digits, then "." with optional digits and an optional exponent, or
// "%" (divides by 100); digits followed directly by an exponent are a real too.
bool readDouble(std::string_view code, std::size_t &pos, double &out);
// wholeWordHex: the "x"/"u" hexadecimal form must not run into a name (values); string
// escapes read it without that rule.
bool readInteger(std::string_view code, std::size_t &pos, int &out, bool wholeWordHex = true);

enum Read : int
{
  kError = 0,
  kAbsent = 1,
  kDone = 2
};
// A double-quoted string. Errors (an unknown escape, a string too long or never closed)
// are printed on standard error with their line.
Read readString(std::string_view code, std::size_t &pos, std::string &out);
// Up to a stop character, a line break or the end; trailing blanks kept.
Read readRaw(std::string_view code, std::size_t &pos, std::string_view stop, std::string &out);
// 1 plus the line breaks (LF, or CR not followed by LF) before pos.
unsigned whichLine(std::string_view code, std::size_t pos);
// Where whichLine starts counting: a loader whose texts lose their start while they are read
// installs a finder that moves from (0) and line (1) on to a place at or before pos whose
// line it knows.
using LineStart = void (*)(std::string_view code, std::size_t pos, std::size_t &from,
                           unsigned &line);
void setLineStart(LineStart finder);

} // namespace orb::text
#endif

#endif
