// What is wrong with the value a definition key holds, said as a modder reads it: where it was
// written and what it is, against what the game reads there. The game prints it after a failed
// load; `orbconf check --game` prints it for every key of every file.
#pragma once

#include <string>

#include "config/configuration.h"
#include "objects/Keys.hpp"

namespace orb::keys
{

// "FILE:LINE" where the node was written; "" when that is not known.
std::string whereOf(t_bunny_configuration *node);

// The place to name for a key of the tree: where it was written, else where the scope that
// should hold it was, else the file the tree was read from (line 1); "" when none is known.
std::string placeOf(t_bunny_configuration *tree, const std::string &key);

// "the string \"lots\"", "the integer 5", "the real 2.5", "the word on", "a scope", "nothing".
std::string describeValue(t_bunny_configuration *node);

// The problem of the value at key read as `as`: "KEY is missing", "KEY is the string \"lots\",
// an integer is read here", or "" when the value is of the kind read there.
std::string kindProblem(t_bunny_configuration *tree, const std::string &key, ReadAs as);

// "KEY is -3, it must be above 0" for a number outside range; "" otherwise.
std::string rangeProblem(double value, const std::string &key, const Range &range);

// Prints, after a failed read of key, "FILE:LINE: problem" on standard error, and once per
// process the hint that orbconf can check the whole of the game's data.
void explainFailure(t_bunny_configuration *tree, const std::string &key, ReadAs as);

// A file loaded with the library's error channel caught, so that a failure becomes one line
// that names its place instead of the reader's report.
class CaughtLoad
{
 public:
  explicit CaughtLoad(const std::string &path);
  ~CaughtLoad();
  CaughtLoad(const CaughtLoad &) = delete;
  CaughtLoad &operator=(const CaughtLoad &) = delete;

  t_bunny_configuration *tree = nullptr;
  // After a failed load: the errno, "FILE:LINE" where the reader stopped (line 1 of the file
  // when it names none) and what went wrong ("syntax error: ...", "does not load: ...").
  int error = 0;
  std::string place;
  std::string failure;
};

// Prints, after the game failed to load path, "FILE:LINE: what went wrong" on standard error,
// and once per process the same hint as explainFailure.
void explainLoadFailure(const std::string &path);

} // namespace orb::keys
