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

// Confines the files that loads open, the first one and those its directives pull in, to
// one directory tree (empty: no confinement), compared by canonical name so that neither
// "..", an absolute name nor a symbolic link leads out of it. False, with errno set, when
// the directory cannot be resolved; the former confinement then stays.
bool setDirectiveSandbox(const std::string &directory);

// Whether a canonical file name lies in the confinement (always, when there is none).
bool insideSandbox(const std::string &canonical);

// Bound on files loaded inside each other through directives.
inline constexpr std::size_t kMaxIncludeDepth = 32;

} // namespace orb::config
