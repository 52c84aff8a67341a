// orbconf check --game [DIR]: reads every definition file the game reads, as the game reads
// it, and names each problem as "FILE:LINE: message" on standard output.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Commands.hpp"
#include "audio/Audio.hpp"
#include "config/load/Directives.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "base/log.h"
#include "kit/picture.h"
#include "objects/KeyCheck.hpp"
#include "objects/Keys.hpp"
#include "shell/DataDir.hpp"

namespace fs = std::filesystem;
using namespace orb::keys;

namespace orbconf
{

namespace
{

// Unknown keys closer than this to a known one get it as a suggestion.
constexpr std::size_t kSuggestDistance = 2;

// Levenshtein distance kept in one row: before row i is filled, row[j] is the distance from the
// first i-1 chars of a to the first j chars of b. For example, "Sped" against "Speed" gives 1, one
// insertion.
std::size_t editDistance(std::string_view a, std::string_view b)
{
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
  {
    // Keeps the previous row's value at column j-1 before it is overwritten, since the
    // substitution case needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j)
    {
      const std::size_t above = row[j];
      // The three choices are deletion (from above), insertion (from the left) and substitution or
      // match (diagonal).
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

struct Problem
{
  std::string file;
  // Set to 1 when the place carries no line number.
  unsigned line;
  std::string message;
};

// Splits "FILE:LINE" as whereOf gives it.
Problem at(const std::string &place, const std::string &message)
{
  const std::size_t colon = place.rfind(':');
  if (colon == std::string::npos)
    return {place, 1, message};
  return {place.substr(0, colon),
          static_cast<unsigned>(std::strtoul(place.c_str() + colon + 1, nullptr, 10)), message};
}

// Selects which field tables checkFile applies. It is also half of the key in checked, so one path
// read as two kinds is checked twice.
enum class Kind
{
  Object,
  Projectile,
  Weapon,
  Ship,
  Energy,
};

class GameChecker
{
 public:
  // Files are checked in this order and register themselves in order as they are read. Ship,
  // weapon and projectile files they name are checked from inside their parent, so this order sets
  // how the output is grouped.
  void checkAll()
  {
    checkFile(shipFile, Kind::Ship, "");
    checkFile(pingFile, Kind::Projectile, "");
    checkFile(baliseFile, Kind::Object, "");
    checkFile(rockFile, Kind::Object, "");
    for (const char *planet : planetFiles)
      checkFile(planet, Kind::Object, "");
    checkSounds();
  }

  // Problems grouped by file in the order the files were read, by line within a file.
  std::vector<Problem> sorted() const
  {
    std::vector<Problem> out = problems;
    // stable_sort keeps problems with the same file and line in the order they were added.
    std::stable_sort(out.begin(), out.end(),
                     [&](const Problem &a, const Problem &b)
                     {
                       const std::size_t fa = fileRank(a.file), fb = fileRank(b.file);
                       return fa != fb ? fa < fb : a.line < b.line;
                     });
    return out;
  }

 private:
  std::size_t fileRank(const std::string &file) const
  {
    // add registers every problem's file in order first, so find always succeeds here and the rank
    // is its index.
    const auto found = std::find(order.begin(), order.end(), file);
    return static_cast<std::size_t>(found - order.begin());
  }

  void add(const std::string &place, const std::string &message)
  {
    Problem problem = at(place, message);
    if (std::find(order.begin(), order.end(), problem.file) == order.end())
      order.push_back(problem.file);
    problems.push_back(std::move(problem));
  }

  // naming: "FILE:LINE" of the key that named the file, "" for the files the game names.
  void checkFile(const std::string &path, Kind kind, const std::string &naming,
                 const std::string &key = "")
  {
    // A path already seen with this kind is skipped. This also stops a cycle of files naming each
    // other, for example a projectile naming a projectile.
    if (!checked.insert({path, static_cast<int>(kind)}).second)
      return;
    // The file is registered before any of its problems, so it ranks ahead of the files it names,
    // which are checked while its fields are read.
    if (std::find(order.begin(), order.end(), path) == order.end())
      order.push_back(path);
    std::error_code ignored;
    if (!fs::is_regular_file(path, ignored))
    {
      if (naming.empty())
        add(path + ":1", "the game reads this file, which does not exist");
      else
        add(naming, key + " names " + path + ", which does not exist");
      return;
    }
    const CaughtLoad load(path);
    if (load.tree == nullptr)
    {
      // On a failed load, the load's own place and failure message are reported and no keys are
      // checked.
      add(load.place, load.failure);
      return;
    }
    // Gathers every key the kind's tables name, so that unknownKeys reports only the rest.
    std::set<std::string> known;
    switch (kind)
    {
    case Kind::Object:
      fields(load.tree, objFields, known);
      break;
    case Kind::Projectile:
      fields(load.tree, objFields, known);
      fields(load.tree, projFields, known);
      break;
    case Kind::Weapon:
      fields(load.tree, objFields, known);
      fields(load.tree, weaponFields, known);
      break;
    case Kind::Ship:
      fields(load.tree, objFields, known);
      fields(load.tree, shipFields, known);
      weapons(load.tree, known);
      break;
    case Kind::Energy:
      fields(load.tree, energyFields, known);
      break;
    }
    unknownKeys(load.tree, known);
    // Energy files are checked each time a ship is read. Because of checked, each one is read
    // once.
    if (kind == Kind::Ship)
      for (const char *energy : energyFiles)
        checkFile(energy, Kind::Energy, "");
  }

  // For each row, a wrong kind of value is reported alone and skips the range and naming checks
  // for that row.
  template <class Rec, std::size_t N>
  void fields(t_bunny_configuration *tree, const Field<Rec> (&rows)[N],
              std::set<std::string> &known)
  {
    for (const Field<Rec> &row : rows)
    {
      known.insert(row.key);
      const std::string problem = kindProblem(tree, row.key, row.as);
      const std::string place = placeOf(tree, row.key);
      if (!problem.empty())
      {
        add(place, problem);
        continue;
      }
      t_bunny_configuration *node = bunny_configuration_go_get_node(tree, row.key);
      double value = 0.0;
      // Only non-string rows are range-checked, and only when the node reads as a double.
      if (row.as != ReadAs::String && bunny_configuration_get_double(node, &value))
        if (std::string outside = rangeProblem(value, row.key, row.range); !outside.empty())
          add(place, outside);
      const char *text = nullptr;
      // A string value can name another file, which names() follows.
      if (row.as == ReadAs::String && bunny_configuration_get_string(node, &text))
        names(row.names, text, place, row.key);
    }
  }

  // Projectile names are checked recursively as their own files. Picture names must exist and
  // load. Any other Names value is left alone.
  void names(Names what, const std::string &path, const std::string &place, const std::string &key)
  {
    if (what == Names::Projectile)
      checkFile(path, Kind::Projectile, place, key);
    if (what != Names::Picture)
      return;
    std::error_code ignored;
    if (!fs::is_regular_file(path, ignored))
    {
      add(place, key + " names " + path + ", which does not exist");
      return;
    }
    t_bunny_picture *picture = bunny_load_picture(path.c_str());
    if (picture == nullptr)
      add(place, key + " names " + path + ", which is not a picture that loads");
    bunny_delete_clipable(picture);
  }

  void weapons(t_bunny_configuration *tree, std::set<std::string> &known)
  {
    // The weapons list counts as known, so unknownKeys never flags it itself.
    known.insert(shipWeapons);
    const ssize_t count = bunny_configuration_casesf(tree, "%s", shipWeapons);
    // Over the limit, one problem is reported and none of the listed files is checked.
    if (count > orb::ShipConf::maxWeapons)
    {
      add(placeOf(tree, shipWeapons), std::string(shipWeapons) + " lists " + std::to_string(count) +
                                          " weapons, at most " +
                                          std::to_string(orb::ShipConf::maxWeapons) + " are read");
      return;
    }
    for (ssize_t i = 0; i < count; ++i)
    {
      // Builds the indexed key, shipWeapons followed by "[i]", for each entry from 0 to count-1.
      const std::string key = std::string(shipWeapons) + "[" + std::to_string(i) + "]";
      const std::string place = placeOf(tree, key);
      if (std::string problem = kindProblem(tree, key, ReadAs::String); !problem.empty())
      {
        add(place, problem);
        continue;
      }
      const char *path = nullptr;
      bunny_configuration_go_get_string(tree, &path, key.c_str());
      checkFile(path, Kind::Weapon, place, key);
    }
  }

  // Every field the game never reads: "Scope.field" two levels deep, or a deeper scope.
  void unknownKeys(t_bunny_configuration *tree, const std::set<std::string> &known)
  {
    // Pairs of the dotted key and its node, as collect finds them.
    std::vector<std::pair<std::string, t_bunny_configuration *>> found;
    collect(tree, "", 0, known, found);
    for (const auto &[key, node] : found)
    {
      std::string message = "unknown key " + key;
      std::string best;
      // Starting one above the limit admits distances up to kSuggestDistance. The strict < keeps
      // the first candidate in the set's sorted order on ties.
      std::size_t bestDistance = kSuggestDistance + 1;
      for (const std::string &candidate : known)
        if (const std::size_t d = editDistance(key, candidate); d < bestDistance)
        {
          bestDistance = d;
          best = candidate;
        }
      if (!best.empty())
        message += " (did you mean " + best + "?)";
      std::string place = whereOf(node);
      // Falls back to the key's place when the node itself gives none.
      add(place.empty() ? placeOf(tree, key) : place, message);
    }
  }

  // At depth 0, a child whose name prefixes some known "name.field" is entered. Any other unknown
  // child, and any unknown key inside an entered scope, is reported whole. With "Ship.speed"
  // known, "Ship" is entered and "Ship.color" is reported, even if it has children.
  static void collect(t_bunny_configuration *node, const std::string &prefix, unsigned depth,
                      const std::set<std::string> &known,
                      std::vector<std::pair<std::string, t_bunny_configuration *>> &found)
  {
    for (orb::config::SmallConf *child : orb::config::asNode(node)->children())
    {
      const std::string key = prefix + child->name;
      // Names from "." on are the library's own annotations, never written by a modder.
      if (known.contains(key) || child->name.starts_with('.'))
        continue;
      const bool scopeOfKnown =
          std::any_of(known.begin(), known.end(),
                      [&](const std::string &k) { return k.starts_with(key + "."); });
      if (scopeOfKnown && depth == 0)
        collect(child, key + ".", depth + 1, known, found);
      else
        found.emplace_back(key, child);
    }
  }

  // The effects the game plays by name and its fallback music, each a file of that stem.
  void checkSounds()
  {
    // The error_code overload leaves a missing directory with no entries, so every stem in it is
    // reported missing. Comparing stems accepts any extension.
    auto findStem = [](const fs::path &dir, std::string_view stem)
    {
      std::error_code error;
      for (const fs::directory_entry &entry : fs::directory_iterator(dir, error))
        if (entry.path().stem() == stem)
          return true;
      return false;
    };
    for (std::string_view effect : orb::Audio::playedEffects)
      if (!findStem(orb::Audio::effectsDirectory, effect))
        add(fs::path(orb::Audio::effectsDirectory).lexically_normal().string() + ":1",
            "no sound file for the effect \"" + std::string(effect) + "\"");
    if (!findStem(orb::Audio::musicDirectory, orb::Audio::fallbackMusic))
      add(fs::path(orb::Audio::musicDirectory).lexically_normal().string() + ":1",
          "no sound file for the music \"" + std::string(orb::Audio::fallbackMusic) + "\"");
  }

  std::vector<Problem> problems;
  // File paths in first-seen order, giving each file its output rank.
  std::vector<std::string> order;
  // Pairs of path and Kind already checked.
  std::set<std::pair<std::string, int>> checked;
};

fs::path defaultDataDir()
{
  // Errors are ignored. A failed call leaves an empty path among the candidates.
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  const fs::path workingDir = fs::current_path(error);
  return orb::findDataDir(
      {std::getenv(orb::dataDirVariable), executable, ORB_BIN_TO_DATA, workingDir});
}

} // namespace

int checkGame(const std::vector<const char *> &args)
{
  // Takes at most one argument, the data directory. kUsage makes the caller print usage.
  if (args.size() > 1)
    return kUsage;
  const fs::path dir = args.empty() ? defaultDataDir() : fs::path(args[0]);
  std::error_code error;
  // An empty dir means no data directory was found.
  if (dir.empty() || !fs::is_directory(dir / "res", error))
  {
    std::fprintf(stderr, "orbconf: %s\n",
                 dir.empty() ? "the game's data directory was not found; name it"
                             : (dir.string() + " holds no res/ directory").c_str());
    return kUsage;
  }
  // The game reads its relative paths from its data directory, and so does the check; what
  // the files include stays inside it.
  fs::current_path(dir, error);
  if (error)
  {
    std::fprintf(stderr, "orbconf: %s: %s\n", dir.c_str(), error.message().c_str());
    return kUsage;
  }
  // After the chdir, "." is the data directory, so includes cannot leave it.
  orb::config::setDirectiveSandbox(".");
  GameChecker checker;
  checker.checkAll();
  const std::vector<Problem> problems = checker.sorted();
  for (const Problem &p : problems)
    std::printf("%s:%u: %s\n", p.file.c_str(), p.line, p.message.c_str());
  // The exit status is 1 when any problem is printed, 0 otherwise.
  return problems.empty() ? 0 : 1;
}

} // namespace orbconf
