/*
 * Turns a failed key read or a failed file load into one line on standard error that names the
 * place and the problem. explainFailure combines kindProblem, which compares the node's value with
 * the kind being read, and placeOf, which walks up the key to the nearest node with a known
 * origin. CaughtLoad reloads a file with the library's error channel sent to a scratch file and
 * parses that report into a place and a text. Both printers end with hintOnce.
 */
#include "objects/KeyCheck.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "base/log.h"

namespace orb::keys
{

namespace
{

void hintOnce()
{
  // This function-local flag is shared by explainFailure and explainLoadFailure, so the hint
  // appears once however many reads fail.
  static bool hinted = false;
  if (hinted)
    return;
  hinted = true;
  std::fputs("orbconf check --game names every problem of the game's data with its file and line\n",
             stderr);
}

const char *readName(ReadAs as)
{
  switch (as)
  {
  case ReadAs::Int:
    return "an integer";
  case ReadAs::Double:
    return "a number";
  case ReadAs::Bool:
    return "true or false";
  case ReadAs::String:
    return "a string";
  }
  return "";
}

std::string number(double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

// The first node below the root that a reader wrote, for the name of the file it came from.
t_bunny_configuration *anyWritten(t_bunny_configuration *node, unsigned depth = 0)
{
  if (bunny_configuration_get_origin(node, nullptr, nullptr))
    return node;
  // Looks at most three levels below the root, so a deep tree is never searched whole.
  if (depth > 2)
    return nullptr;
  const size_t count = bunny_configuration_get_nbr_case(node);
  for (size_t i = 0; i < count; ++i)
    if (t_bunny_configuration *found =
            anyWritten(bunny_configuration_get_case(node, static_cast<ssize_t>(i)), depth + 1))
      return found;
  return nullptr;
}

} // namespace

std::string whereOf(t_bunny_configuration *node)
{
  const char *file = nullptr;
  unsigned line = 0;
  if (node == nullptr || !bunny_configuration_get_origin(node, &file, &line))
    return "";
  return std::string(file) + ":" + std::to_string(line);
}

std::string placeOf(t_bunny_configuration *tree, const std::string &key)
{
  std::string path = key;
  // Drops the last segment until a node has an origin: "Ship.weapon[2]" is tried, then
  // "Ship.weapon", then "Ship".
  for (;;)
  {
    t_bunny_configuration *node = bunny_configuration_go_get_node(tree, path.c_str());
    if (std::string where = whereOf(node); !where.empty())
      return where;
    const std::size_t cut = path.find_last_of(".[");
    if (cut == std::string::npos)
      break;
    path.erase(cut);
  }
  const char *file = nullptr;
  if (t_bunny_configuration *written = anyWritten(tree);
      written != nullptr && bunny_configuration_get_origin(written, &file, nullptr))
    return std::string(file) + ":1";
  return "";
}

std::string describeValue(t_bunny_configuration *node)
{
  const char *text = nullptr;
  // Reading the text computes a computed value first.
  const bool hasText = bunny_configuration_get_string(node, &text);
  switch (bunny_configuration_get_value_type(node))
  {
  case 0:
    return std::string("the integer ") + text;
  case 1:
    return std::string("the real ") + text;
  case 2:
    return std::string("the string \"") + text + "\"";
  case 3:
    return std::string("the word ") + text;
  default:
    break;
  }
  // A node of no matched value type that still yields text is shown as a string; otherwise more
  // than one child makes it a list.
  if (hasText)
    return std::string("the string \"") + text + "\"";
  if (bunny_configuration_get_nbr_case(node) > 1)
    return "a list";
  return "a scope";
}

std::string kindProblem(t_bunny_configuration *tree, const std::string &key, ReadAs as)
{
  t_bunny_configuration *node = bunny_configuration_go_get_node(tree, key.c_str());
  if (node == nullptr)
    return key + " is missing";
  const char *text = nullptr;
  double real = 0.0;
  bool fits = false;
  if (bunny_configuration_get_string(node, &text))
  {
    const int type = bunny_configuration_get_value_type(node);
    const bool numeric = (type == 0 || type == 1) && bunny_configuration_get_double(node, &real);
    switch (as)
    {
    case ReadAs::Int:
      // An int fits only when whole and within ±2147483647: 3.0 fits, 2.5 and 3e9 do not.
      fits = numeric && real == std::trunc(real) && std::fabs(real) <= 2147483647.0;
      break;
    case ReadAs::Double:
      fits = numeric;
      break;
    case ReadAs::Bool:
      fits = numeric && (real == 0.0 || real == 1.0);
      break;
    case ReadAs::String:
      fits = type == 2;
      break;
    }
  }
  if (fits)
    return "";
  return key + " is " + describeValue(node) + ", " + readName(as) + " is read here";
}

std::string rangeProblem(double value, const std::string &key, const Range &range)
{
  // The negated comparisons make NaN fail the first check; an open range with low 0 rejects 0
  // itself.
  if (range.open && !(value > range.low))
    return key + " is " + number(value) + ", it must be above " + number(range.low);
  if (!range.open && !(value >= range.low))
    return key + " is " + number(value) + ", it must be at least " + number(range.low);
  if (!(value <= range.high))
    return key + " is " + number(value) + ", it must be at most " + number(range.high);
  return "";
}

void explainFailure(t_bunny_configuration *tree, const std::string &key, ReadAs as)
{
  if (tree == nullptr)
    return;
  const std::string problem = kindProblem(tree, key, as);
  const std::string place = placeOf(tree, key);
  // When there is no problem, the place alone is not printed, but the hint still is.
  if (!problem.empty())
    std::fprintf(stderr, "%s%s%s\n", place.c_str(), place.empty() ? "" : ": ", problem.c_str());
  hintOnce();
}

CaughtLoad::CaughtLoad(const std::string &path)
{
  std::FILE *scratch = std::tmpfile();
  // The descriptor is saved first and restored right after the load, so only this load's reports
  // land in the scratch file; errno is taken before anything else can change it.
  const int saved = bunny_get_error_descriptor();
  if (scratch != nullptr)
    bunny_set_error_descriptor(fileno(scratch));
  tree = bunny_load_configuration(bunny_which_format(path.c_str()), path.c_str(), nullptr, "");
  error = errno;
  bunny_set_error_descriptor(saved);
  std::string reports;
  // Without a scratch file, reports stays empty, so a failed load falls into the path:1 branch.
  if (scratch != nullptr)
  {
    std::rewind(scratch);
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), scratch)) > 0)
      reports.append(buffer, got);
    std::fclose(scratch);
  }
  if (tree != nullptr)
    return;
  // The reader names its place as "on line FILE:LINE"; its message stands in parentheses, or
  // after the error's own text and " - ".
  const std::size_t marker = reports.find(" on line ");
  if (marker == std::string::npos)
  {
    place = path + ":1";
    failure = std::string("does not load: ") + bunny_strerror(error);
    return;
  }
  // 9 is the length of " on line "; the place ends at a newline, ')' or space, and trailing '.' or
  // ',' are cut, so " on line a.ini:12, " gives "a.ini:12".
  const std::size_t placeStart = marker + 9;
  std::size_t placeEnd = placeStart;
  while (placeEnd < reports.size() && reports[placeEnd] != '\n' && reports[placeEnd] != ')' &&
         reports[placeEnd] != ' ')
    ++placeEnd;
  place = reports.substr(placeStart, placeEnd - placeStart);
  while (!place.empty() && (place.back() == '.' || place.back() == ','))
    place.pop_back();
  const std::size_t open = reports.rfind('(', marker);
  const std::size_t lineStart = reports.rfind('\n', marker);
  const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
  // The text starts after a '(' on the marker's line, else after a " - " before the marker, else
  // at the line start, and runs up to the marker.
  std::size_t textStart = open != std::string::npos && open > from ? open + 1 : from;
  if (textStart == from)
    if (const std::size_t dash = reports.find(" - ", from); dash < marker)
      textStart = dash + 3;
  failure = std::string(error == BE_SYNTAX_ERROR ? "syntax error: " : "") +
            reports.substr(textStart, marker - textStart);
}

CaughtLoad::~CaughtLoad()
{
  bunny_delete_configuration(tree);
}

void explainLoadFailure(const std::string &path)
{
  // The file is loaded again; if it loads this time, nothing is printed, not even the hint.
  const CaughtLoad load(path);
  if (load.tree != nullptr)
    return;
  std::fprintf(stderr, "%s: %s\n", load.place.c_str(), load.failure.c_str());
  hintOnce();
}

} // namespace orb::keys
