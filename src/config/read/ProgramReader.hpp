// The reader of Rivode programs: prototypes and function bodies, compiled into the
// statements the runner (config/eval/Program.hpp) runs.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/read/Cursor.hpp"
#include "config/tree/SmallConf.hpp"
#include "base/textread.h"

namespace orb::config
{

// A prototype at pos: "(" [type name ["=" default] {"," ...}] ")" [return type]. The
// parameters become the elements of node's child ".prototype", named after them, with
// value_type 0 integer, 1 real, 2 string, 3 node; a default goes into the element's child
// ".default"; a return type is the prototype's own integer value (0, 1 or 2). kAbsent when
// no "(" is there; kError after a syntax report.
text::Read readPrototype(std::string_view code, std::size_t &pos, const char *file,
                         SmallConf &node);

// A function body at pos, read up to a "]" (left for the caller) or the end of the text,
// compiled into node's function. kError after a syntax report (errno 10001).
text::Read readFunctionBody(std::string_view code, std::size_t &pos, const char *file,
                            SmallConf &node);

// The same two readers on the cursor of another reader: a syntax error is reported and
// thrown as SyntaxFailure; the cursor ends after what was read.
void readPrototype(Cursor &cursor, SmallConf &node);
void readFunctionBody(Cursor &cursor, SmallConf &node);

// A whole ".dabfun" text: an optional prototype, then a body up to the end, into root.
bool readRivodeFunction(std::string_view code, const char *file, SmallConf &root);

} // namespace orb::config
