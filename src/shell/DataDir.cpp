// DataDir.cpp: finding the game's data next to the program, under its install prefix, or where
// ORB_DATA_DIR points.

#include "shell/DataDir.hpp"

#include "config/configuration.h"

#include <cstdlib>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace orb
{

namespace
{

bool holdsData(const fs::path &dir)
{
  std::error_code error;
  return !dir.empty() && fs::is_regular_file(dir / "res" / "font.png", error);
}

} // namespace

fs::path findDataDir(const DataDirPlaces &places)
{
  if (places.fromEnvironment != nullptr && *places.fromEnvironment != '\0')
  {
    // A directory the player names is the one they mean: never swap in another behind it.
    const fs::path named = places.fromEnvironment;
    return holdsData(named) ? named : fs::path();
  }
  const fs::path bin = places.executable.parent_path();
  for (const fs::path &dir : {bin, (bin / places.binToData).lexically_normal(), places.workingDir})
    if (holdsData(dir))
      return dir;
  return {};
}

bool enterDataDir()
{
  const char *named = std::getenv(dataDirVariable);
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  const fs::path workingDir = fs::current_path(error);
  const fs::path dir = findDataDir({named, executable, ORB_BIN_TO_DATA, workingDir});
  if (!dir.empty())
  {
    fs::current_path(dir, error);
    // Data files are what players download: none of them may read a file outside the data.
    // The folder confined to is res/ as it resolves, since a build tree links it there.
    if (!error && bunny_configuration_set_sandbox("res"))
      return true;
  }
  if (named != nullptr && *named != '\0')
    std::cerr << "orb: " << dataDirVariable << "=" << named
              << " is not a directory that holds res/font.png" << std::endl;
  else
    std::cerr << "orb: the game's data (res/font.png) is neither next to the program, nor in "
              << (executable.parent_path() / ORB_BIN_TO_DATA).lexically_normal().string()
              << ", nor in the working directory; set " << dataDirVariable << " to where it is"
              << std::endl;
  return false;
}

} // namespace orb
