// Writers of values and whole trees in the Rivode language, for dumps that read back the same.
#pragma once

#include <string>
#include <string_view>

#include "config/tree/SmallConf.hpp"

namespace orb::config
{

// A double-quoted string. Control bytes with a letter escape use it; quotes and
// backslashes are escaped. With escape set, other bytes are copied raw (UTF-8 text stays
// readable); otherwise bytes below 32 and from 127 on are written "\xHH", and a hexadecimal
// digit right after such an escape is escaped too, since the reader takes every hexadecimal
// digit that follows "\x".
void writeString(std::string &out, std::string_view text, bool escape);

// A node's value (computed when it is an expression): reals so that they read back as the
// same real, integers as written when that reads back the same, strings escaped. With
// asString every value is written as a string; with asAddress a raw word is written as
// "AddressOf(word)". False, with nothing written, when the value cannot be read or has no
// Rivode spelling (a real that is not a number).
bool writeValue(std::string &out, SmallConf &node, bool escape, bool asString, bool asAddress);

// Whether a name can be written as a Rivode field name.
bool writableName(std::string_view name);

// The whole tree as a Rivode file that reads back with the same values at every path:
// children, elements, value types and values. A lone address is written as the address; a
// text block and any other expression are computed, as a read would, and written as their
// value. What cannot be written (names the language has no spelling for, values that
// cannot be computed) is left out, never replaced, and reported on the error channel; the
// result is then false.
bool writeTree(std::string &out, SmallConf &root);

} // namespace orb::config
