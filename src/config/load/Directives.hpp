// Directives: "@include", "@insert", "@push" and "@addpath", which pull other files into the
// tree being read, or add search directories. The readers reach them through
// config/read/Directive.hpp, where this layer installs them.
#pragma once

#include <cstddef>
#include <string>

#include "config/tree/SmallConf.hpp"

namespace orb::config
{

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
