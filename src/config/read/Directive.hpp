// The readers' door to directives ("@include", "@insert", "@push", "@addpath"). A directive
// loads other files into the text being read, which is the loader's work, a layer above the
// readers: the loader installs the directive reader here, and every reader calls it.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/eval/Expression.hpp"
#include "config/tree/SmallConf.hpp"
#include "base/textread.h"

namespace orb::config
{

using SkipFunction = void (*)(std::string_view code, std::size_t &pos);

using DirectiveReader = text::Read (*)(std::string_view code, std::size_t &pos, SmallConf &node,
                                       SmallConf &root, SkipFunction skip, Family family,
                                       bool recognizeOnly, const char *file, bool asElement);

void installDirectiveReader(DirectiveReader reader);

// Reads the directive at pos, written in node of the tree rooted at root; skip is the
// calling reader's separator reader and family the level the file-name expression starts
// at. kAbsent when no directive word is there; with recognizeOnly, kDone when one is, and
// nothing is consumed. Failures are reported and answer kError (errno 10001 for syntax,
// the loader's errno otherwise). asElement: node is the array element made for the
// directive, which "@push" replaces by the elements it loads; elsewhere they are appended
// to node (a node still being read is never deleted).
text::Read readDirective(std::string_view code, std::size_t &pos, SmallConf &node, SmallConf &root,
                         SkipFunction skip, Family family, bool recognizeOnly, const char *file,
                         bool asElement = false);

} // namespace orb::config
