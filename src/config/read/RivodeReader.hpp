// The reader of the Rivode data language: scopes, fields, arrays, values, expressions,
// text blocks, directives; "[Sequence" blocks are stored as written.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "config/read/Cursor.hpp"
#include "config/tree/SmallConf.hpp"
#include "base/textread.h"

namespace orb::config
{

// Reads a whole Rivode text into root (format 1). file names the text in syntax reports
// (null: the name on top of processState().fileRead). On a syntax error errno is 10001, a
// report names the file and line, and the nodes read so far stay in root; failure, when
// given, receives the kind and line of the error. A "]" with no scope to close ends the
// text: what follows it, unless blanks and comments, is told in a warning.
bool readRivode(std::string_view code, const char *file, SmallConf &root);
bool readRivode(std::string_view code, const char *file, SmallConf &root, SyntaxFailure &failure);

// A whole ".dabseq" text: stored as root's sequence.
bool readRivodeSequence(std::string_view code, const char *file, SmallConf &root);

// A whole ".expr" text: one expression, stored in root as a constant value or as the
// expression to compute when root is read.
bool readRivodeExpression(std::string_view code, const char *file, SmallConf &root);
bool readRivodeExpression(std::string_view code, const char *file, SmallConf &root,
                          SyntaxFailure &failure);

// A whole text file (format 10) read as text-block content into root, then joined into
// root's string value. insertion: the mark that, followed by "(", inserts a value (empty:
// no insertion); terminator: ends the text early (empty: the whole text is read); lineMark:
// drops the rest of its line (empty: none).
bool readTextFile(std::string_view code, const char *file, SmallConf &root,
                  std::string_view insertion, std::string_view terminator,
                  std::string_view lineMark);

// A text-block token list at pos ("(" t1 "," t2 "," t3 ")"), tokens trimmed and checked.
// kAbsent when no "(" is there; kError after a syntax report (notClosed is the error of a
// list never closed by ")").
text::Read readTextTokens(std::string_view code, std::size_t &pos, const char *file,
                          std::array<std::string, 3> &tokens, SyntaxError notClosed);

} // namespace orb::config
