// Directives: "@include", "@insert", "@push" and "@addpath", which pull other files into the
// tree being read, or add search directories.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/SmallConf.hpp"
#include "base/textread.h"

namespace orb::config
{

using SkipFunction = void (*)(std::string_view code, std::size_t &pos);

// Reads the directive at pos, written in node of the tree rooted at root; skip is the
// calling reader's separator reader and family the level the file-name expression starts
// at. kAbsent when no directive word is there; with recognizeOnly, kDone when one is, and
// nothing is consumed. Failures are reported and answer kError (errno 10001 for syntax,
// the loader's errno otherwise). asElement: node is the array element made for the
// directive, which "@push" replaces by the elements it loads; elsewhere they are appended
// to node (a node still being read is never deleted).
text::Read readDirective(std::string_view code, std::size_t &pos, SmallConf &node, SmallConf &root,
                         SkipFunction skip, int family, bool recognizeOnly, const char *file,
                         bool asElement = false);

// Confines the files directives open to one directory tree (empty: no confinement). Meant
// for harnesses that feed arbitrary texts to the readers.
void setDirectiveSandbox(const std::string &directory);

// Bound on files loaded inside each other through directives.
inline constexpr std::size_t kMaxIncludeDepth = 32;

} // namespace orb::config
