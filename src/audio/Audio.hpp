// Audio.hpp: the game's library of musics and sound effects, addressed by name.
#pragma once

#include "kit/sound.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

namespace orb
{

// Loads every file of the music and effects directories once and files each sound under its
// file stem ("deliver" for "deliver.wav"). The game then plays, loops and stops sounds by
// name; a name without a loaded sound is ignored. The library owns the kit sounds it loads.
class Audio
{
 public:
  // Directories scanned by the default constructor.
  static constexpr const char *musicDirectory = "./res/audio/music/";
  static constexpr const char *effectsDirectory = "./res/audio/effects/";
  // The fallback music of music_player: the file "og.ogg", filed under its stem.
  static constexpr const char *fallbackMusic = "og";
  // The effects the game plays by name: loaded whatever else their directory holds.
  static constexpr std::array<std::string_view, 14> playedEffects = {
      "BigKaboom",    "airRelease", "button",     "commandRoom",        "deliver",
      "deliveryGood", "explosion",  "shipMove",   "tolvane space boss", "sonar",
      "startGame",    "tankShot",   "turretRoom", "turretTurn"};
  // The effect the game loops as its music: its loudness follows the music's, not the
  // effects'.
  static constexpr std::string_view musicEffect = "tolvane space boss";
  // Names filed besides the played effects and the fallback music, over both directories.
  // Each loaded sound holds one of OpenAL's sources, of which a context has 256 by default, so
  // crowded directories must not exhaust them; what is left out is named on standard error.
  static constexpr std::size_t maxOtherSounds = 200;

  // Loads both default directories, announcing each file on standard output.
  Audio();
  // Loads the given directories, announcing each file on `announce`. A directory that cannot
  // be listed gives no sounds. Once maxOtherSounds other names are filed, files of further
  // names are left out, with one line per directory on standard error.
  Audio(const std::filesystem::path &musicDir, const std::filesystem::path &effectsDir,
        std::ostream &announce);
  ~Audio();
  Audio(const Audio &) = delete;
  Audio &operator=(const Audio &) = delete;

  // Stops the current music, then loops the named one, or the fallback music when the name
  // has none. With neither, no music plays afterwards.
  void music_player(const std::string &name);
  void stop_music();
  void SFX_player(const std::string &name);
  // Sets whether the named effect repeats; call before SFX_player to loop it.
  void SFX_player_loop(const std::string &name, bool loop);
  void SFX_player_stop(const std::string &name);

  // Loudness in percent, 0 to 100: the musics (and the music effect) at musicVolume, every
  // other effect at effectsVolume. Applies to every sound, playing or not, until the next call.
  void setVolumes(double musicVolume, double effectsVolume);

  // Sounds by name, null where the file could not be loaded.
  const std::map<std::string, t_bunny_effect *> &effectSounds() const { return effects; }
  const std::map<std::string, t_bunny_music *> &musicSounds() const { return musics; }
  // The music last started by music_player, or null.
  const t_bunny_music *playingMusic() const { return currentMusic; }

 private:
  std::map<std::string, t_bunny_effect *> effects;
  std::map<std::string, t_bunny_music *> musics;
  t_bunny_music *currentMusic = nullptr;
};

} // namespace orb
