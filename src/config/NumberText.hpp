// The number forms of the data language, shared by the readers and by the numeric reads of
// a node's value text. Both readers advance pos only on success.
#pragma once

#include <cstddef>
#include <string_view>

namespace orb::config {

// A real: a run of "+" and "-" (an odd count of "-" makes it negative), at least one digit,
// then either "." with optional digits and an optional exponent (e or E, optional sign, at
// least one digit), or "%" (the value is divided by 100). "12" and ".5" are not reals.
bool readReal(std::string_view code, std::size_t &pos, double &value);

// An integer: "0b" binary, "0c" base 3, "x" or "u" hexadecimal, or a C literal (optional
// sign, "0x" hexadecimal, leading "0" octal, decimal). Only the low 32 bits are kept.
bool readInteger(std::string_view code, std::size_t &pos, int &value);

// A C integer literal only: optional sign, "0x" hexadecimal, leading "0" octal, decimal.
bool readCInteger(std::string_view code, std::size_t &pos, int &value);

// A value text read as a number from its start, a real first, then an integer; only a
// prefix has to be a number ("12abc" reads 12).
bool numberPrefix(std::string_view text, double &value);

}  // namespace orb::config
