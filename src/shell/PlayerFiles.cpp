/*
 * Keeps the settings and the scores as small trees in the kit's BC_DABSIC data language. A load
 * checks the file's size, reads it whole, parses it, then takes each integer with a default or
 * clamps it into range, so any failure ends in defaults. A save builds a fresh tree and writes it
 * out as text. That text goes to a temporary file, which is fsynced and renamed over the target.
 * The paths come from the XDG variables, or from HOME when those are not absolute, and an empty
 * path keeps nothing.
 */
#include "shell/PlayerFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "config/configuration.h"

namespace fs = std::filesystem;

namespace orb
{
namespace
{

// Tree owns a configuration and deletes it on every return path.
struct TreeDeleter
{
  void operator()(t_bunny_configuration *tree) const { bunny_delete_configuration(tree); }
};
using Tree = std::unique_ptr<t_bunny_configuration, TreeDeleter>;

// The writer's text is a malloc'd C string, so it is released with std::free.
struct TextDeleter
{
  void operator()(char *text) const { std::free(text); }
};

// The file's tree, or null when it is missing, too large or does not read.
Tree readTree(const fs::path &file)
{
  std::error_code error;
  // A missing file fails here, and a size above 64 KiB is rejected before any buffer is made.
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || size > maxFileBytes)
    return nullptr;
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // A short read leaves the stream failed, which gives null as well.
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
    return nullptr;
  // The reader takes a C string: a file with a nul byte in it is broken anyway.
  if (text.find('\0') != std::string::npos)
    return nullptr;
  // A parse failure yields a null tree, which every reader below takes as no file at all.
  return Tree(bunny_read_configuration(BC_DABSIC, text.c_str(), nullptr));
}

// Accepts a null tree and gives nothing, which is how loadScores handles a missing file.
std::optional<int> integer(t_bunny_configuration *tree, const char *name)
{
  int value = 0;
  if (tree && bunny_configuration_go_get_int(tree, &value, name))
    return value;
  return std::nullopt;
}

int volume(t_bunny_configuration *tree, const char *name, int fallback)
{
  // A missing key gives the fallback, and a stored value is clamped: 150 becomes 100 and -5
  // becomes 0.
  return std::clamp(integer(tree, name).value_or(fallback), 0, 100);
}

// The tree as text in the data language, or nothing when it cannot be written whole.
std::optional<std::string> text(t_bunny_configuration *tree)
{
  bool complete = true;
  // The writer clears complete when it could not write everything, and half a text is never saved.
  std::unique_ptr<char, TextDeleter> written(bunny_configuration_write(tree, &complete));
  if (!written || !complete)
    return std::nullopt;
  return std::string(written.get());
}

bool save(const fs::path &file, const Tree &tree)
{
  // An empty path means nothing is kept, so the save reports false without touching the disk.
  if (file.empty() || !tree)
    return false;
  std::optional<std::string> written = text(tree.get());
  return written && writeAtomically(file, *written);
}

void set(const Tree &tree, const char *name, int value)
{
  bunny_configuration_go_set_int(tree.get(), value, name);
}

} // namespace

void Scores::record(int points)
{
  // With best 50, a game of 30 sets last to 30 and keeps best at 50, while 70 sets both to 70. An
  // equal score leaves best alone.
  last = points;
  if (!best || points > *best)
    best = points;
}

fs::path playerDir(const char *variable, const char *fallback)
{
  // With XDG_CONFIG_HOME set to "cfg" (relative) and HOME to "/home/u", the settings go under
  // /home/u/.config/orb.
  const char *chosen = std::getenv(variable);
  // Relative paths in these variables are to be ignored, as if unset.
  if (chosen && *chosen && fs::path(chosen).is_absolute())
    return fs::path(chosen) / "orb";
  const char *home = std::getenv("HOME");
  if (home && *home && fs::path(home).is_absolute())
    return fs::path(home) / fallback / "orb";
  return {};
}

fs::path settingsFile()
{
  fs::path dir = playerDir("XDG_CONFIG_HOME", ".config");
  return dir.empty() ? dir : dir / "settings.dab";
}

fs::path scoresFile()
{
  fs::path dir = playerDir("XDG_DATA_HOME", ".local/share");
  return dir.empty() ? dir : dir / "scores.dab";
}

Settings loadSettings(const fs::path &file)
{
  Settings settings;
  Tree tree = readTree(file);
  if (!tree)
    return settings;
  // A missing key counts as on, and any nonzero value is on.
  settings.sound = integer(tree.get(), "sound").value_or(1) != 0;
  settings.musicVolume = volume(tree.get(), "musicVolume", settings.musicVolume);
  settings.effectsVolume = volume(tree.get(), "effectsVolume", settings.effectsVolume);
  return settings;
}

Scores loadScores(const fs::path &file)
{
  Tree tree = readTree(file);
  // A null tree leaves both scores empty.
  return Scores{integer(tree.get(), "last"), integer(tree.get(), "best")};
}

bool saveSettings(const fs::path &file, const Settings &settings)
{
  // A fresh tree each time, so keys the file held beyond these three are dropped.
  Tree tree(bunny_new_configuration());
  if (!tree)
    return false;
  set(tree, "sound", settings.sound ? 1 : 0);
  set(tree, "musicVolume", settings.musicVolume);
  set(tree, "effectsVolume", settings.effectsVolume);
  return save(file, tree);
}

bool saveScores(const fs::path &file, const Scores &scores)
{
  Tree tree(bunny_new_configuration());
  if (!tree)
    return false;
  // An empty score is left out of the file, so the next load gives it back empty.
  if (scores.last)
    set(tree, "last", *scores.last);
  if (scores.best)
    set(tree, "best", *scores.best);
  return save(file, tree);
}

bool writeAtomically(const fs::path &file, const std::string &content)
{
  std::error_code error;
  // The parents are created first, and an existing directory is no error.
  fs::create_directories(file.parent_path(), error);
  if (error)
    return false;
  // For scores.dab this gives ".scores.dab.XXXXXX" in the same directory, so the rename stays on
  // one filesystem. mkstemp rewrites the X's in place, which needs the writable buffer below.
  std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0)
    return false;
  const char *at = content.data();
  std::size_t left = content.size();
  bool written = true;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped, and it
  // retries when a signal interrupts the call.
  while (left > 0)
  {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      written = false;
      break;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data reaches the disk before the rename makes the name point to it. close runs even after
  // a failed write, so the descriptor is always released.
  written = written && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  // On any failure the temporary file is removed and the old file stays as it was.
  if (!written || ::rename(name.data(), file.c_str()) != 0)
  {
    ::unlink(name.data());
    return false;
  }
  return true;
}

} // namespace orb
