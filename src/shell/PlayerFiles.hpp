// What the game keeps for a player between runs: the settings (sound, volumes) under the
// configuration directory and the scores under the data directory, each a small data file in
// the game's own language, written whole or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orb
{

struct Settings
{
  static constexpr int volumeStep = 10;
  bool sound = true;
  // Percent, 0 to 100.
  int musicVolume = 80;
  int effectsVolume = 80;
};

struct Scores
{
  // Empty until a game has ended (last) or when no best score was kept (best).
  std::optional<int> last;
  std::optional<int> best;

  // The final score of a game: it becomes the last one, and the best one when it beats it.
  void record(int points);
};

// The player's directory for one kind of file: $variable/orb when the variable holds an absolute
// path, else $HOME/fallback/orb. Empty when neither is set, in which case nothing is kept.
std::filesystem::path playerDir(const char *variable, const char *fallback);
// $XDG_CONFIG_HOME/orb/settings.dab, fallback ~/.config/orb/settings.dab.
std::filesystem::path settingsFile();
// $XDG_DATA_HOME/orb/scores.dab, fallback ~/.local/share/orb/scores.dab.
std::filesystem::path scoresFile();

// A missing, unreadable or broken file gives the defaults; values out of range are brought
// into it, and a file larger than maxFileBytes is taken as broken.
inline constexpr std::size_t maxFileBytes = 64 * 1024;
Settings loadSettings(const std::filesystem::path &file);
Scores loadScores(const std::filesystem::path &file);

// Write the whole file or leave the former one as it was: false when it could not be written.
bool saveSettings(const std::filesystem::path &file, const Settings &settings);
bool saveScores(const std::filesystem::path &file, const Scores &scores);

// Writes text as the file's new content through a temporary file in the same directory
// (created with its parents), flushed to the disk and then renamed over the file, so that a
// reader sees the old content or the new, never a part.
bool writeAtomically(const std::filesystem::path &file, const std::string &text);

} // namespace orb
