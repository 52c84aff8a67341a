// Readers of the INI, JSON and CSV dialects: each builds the same trees as the Rivode
// reader, with the data language's values, expressions and directives.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/tree/SmallConf.hpp"
#include "base/textread.h"

namespace orb::config
{

// Whole texts (formats 0, 8 and 7), read into root. file names the text in syntax reports
// (null: the name on top of processState().fileRead). On a syntax error errno is 10001, a
// report names the file and line, and the nodes read so far stay in root.
bool readIni(std::string_view code, const char *file, SmallConf &root);
bool readJson(std::string_view code, const char *file, SmallConf &root);
bool readCsv(std::string_view code, const char *file, SmallConf &root);

// CSV content at pos into node, up to a "]" (left at pos) or the end of the text: the
// "[CSV" section of Rivode files. kError after a report.
text::Read readCsvContent(std::string_view code, std::size_t &pos, SmallConf &node,
                          const char *file);

} // namespace orb::config
