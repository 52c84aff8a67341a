// Text helpers shared by the registry dumps: numbers are written the way printf writes them,
// so that dumps stay comparable byte for byte from one build to the next.
#pragma once

#include <string>

namespace orb
{

// A double as "%f" writes it (six decimals; "inf" and "nan" as printf spells them).
std::string dumpDouble(double value);

} // namespace orb
