// DataDir.hpp: where the game's data lies, so that it runs from any working directory.
#pragma once

#include <filesystem>

namespace orb
{

// The environment variable that names the data directory, for players who keep it elsewhere.
inline constexpr const char *dataDirVariable = "ORB_DATA_DIR";

// The places a data directory is looked for. A data directory is one that holds
// "res/font.png", the picture every screen needs; the game reads its relative paths
// ("res/ships/testShip.dab", "./res/audio/effects/") from there.
struct DataDirPlaces
{
  const char *fromEnvironment;      // the variable's value, or null when unset
  std::filesystem::path executable; // the running program
  std::filesystem::path binToData;  // from the installed bin/ to the installed data, relative
  std::filesystem::path workingDir; // where the program was started
};

// The data directory: the one the variable names (and no other, when it is set), else the
// executable's own directory, else the installed data relative to the executable, else the
// working directory. Empty when none of them holds the data.
std::filesystem::path findDataDir(const DataDirPlaces &places);

// Finds the data directory of this process, makes it the working directory and confines
// the data files loaded from then on to its res/. False, with one line on standard error,
// when there is none.
bool enterDataDir();

} // namespace orb
