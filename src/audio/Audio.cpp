// Audio.cpp: loading the sound directories and playing sounds by name.

#include "audio/Audio.hpp"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace orb
{

namespace
{

// True for the fallback music's stem and for each played effect's stem; such names are filed
// whatever the bound on other sounds.
bool played(const std::string &name)
{
  return name == Audio::fallbackMusic ||
         std::find(Audio::playedEffects.begin(), Audio::playedEffects.end(), name) !=
             Audio::playedEffects.end();
}

// The files of one directory left out for want of room, named on one line.
class Skipped
{
 public:
  void add(const fs::path &file)
  {
    if (named.size() < shown)
      named.push_back(file.filename().string());
    ++count;
  }
  void report(const fs::path &dir) const
  {
    // Prints nothing for a directory where no file was skipped.
    if (count == 0)
      return;
    std::cerr << "audio: " << count << " files of " << dir.string() << " not loaded, past "
              << Audio::maxOtherSounds << " sounds besides the game's own:";
    for (const std::string &name : named)
      std::cerr << ' ' << std::quoted(name);
    // Only the first `shown` names are kept, but every skip is counted: 13 skipped files list 10
    // names and end with "and 3 more".
    if (count > named.size())
      std::cerr << " and " << count - named.size() << " more";
    std::cerr << std::endl;
  }

 private:
  static constexpr std::size_t shown = 10;
  std::vector<std::string> named;
  std::size_t count = 0;
};

// Files every entry of `dir` under its stem, in the order the file system lists them, so a
// later file with the same stem replaces an earlier one. Names the game plays are always
// filed; other new names only while `others` is below the bound.
template <typename Sound, typename Loader>
void loadDirectory(const fs::path &dir, const char *announcement, Loader load,
                   std::map<std::string, Sound *> &sounds, std::size_t &others,
                   std::ostream &announce)
{
  Skipped skipped;
  std::error_code error;
  // With an error_code the listing does not throw: a directory that cannot be opened, or an entry
  // that fails to advance, ends the loop and keeps whatever was filed so far.
  fs::directory_iterator entry(dir, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error))
  {
    const std::string name = entry->path().stem().string();
    // A stem already in this map does not count against the bound again, because its file only
    // replaces the earlier sound.
    const bool known = sounds.count(name) != 0;
    if (!known && !played(name))
    {
      // `others` is the running total over both directories, not this directory's share.
      if (others == Audio::maxOtherSounds)
      {
        skipped.add(entry->path());
        continue;
      }
      ++others;
    }
    announce << announcement << std::quoted(name) << std::endl;
    Sound *loaded = load(entry->path().c_str());
    // try_emplace leaves an existing entry in place, so on a repeated stem the earlier sound is
    // deleted here and the newer one takes its slot, keeping one owned sound per stem.
    auto [slot, added] = sounds.try_emplace(name, loaded);
    if (!added)
    {
      bunny_delete_sound(slot->second);
      slot->second = loaded;
    }
  }
  skipped.report(dir);
}

template <typename Sound>
Sound *find(const std::map<std::string, Sound *> &sounds, const std::string &name)
{
  const auto found = sounds.find(name);
  return found == sounds.end() ? nullptr : found->second;
}

} // namespace

Audio::Audio() : Audio(musicDirectory, effectsDirectory, std::cout) {}

Audio::Audio(const fs::path &musicDir, const fs::path &effectsDir, std::ostream &announce)
{
  // One counter spans both calls: if the music directory files 150 other names, only 50 other
  // effects can follow.
  std::size_t others = 0;
  loadDirectory(musicDir, "audio construct load music ", bunny_load_music, musics, others,
                announce);
  loadDirectory(effectsDir, "audio construct load audio ", bunny_load_effect, effects, others,
                announce);
}

Audio::~Audio()
{
  // currentMusic is one of these musics, so it is deleted here too.
  for (auto &[name, music] : musics)
    bunny_delete_sound(music);
  for (auto &[name, effect] : effects)
    bunny_delete_sound(effect);
}

void Audio::setVolumes(double musicVolume, double effectsVolume)
{
  for (auto &[name, sound] : musics)
    bunny_sound_volume(sound, musicVolume);
  for (auto &[name, sound] : effects)
    bunny_sound_volume(sound, name == musicEffect ? musicVolume : effectsVolume);
}

void Audio::music_player(const std::string &name)
{
  // Stopping first means that with neither the name nor the fallback found, nothing plays and
  // currentMusic stays null.
  stop_music();
  t_bunny_music *music = find(musics, name);
  if (music == nullptr)
    music = find(musics, std::string(fallbackMusic));
  if (music == nullptr)
    return;
  bunny_sound_loop(music, true);
  bunny_sound_play(music);
  currentMusic = music;
}

void Audio::stop_music()
{
  bunny_sound_stop(currentMusic);
  currentMusic = nullptr;
}

void Audio::SFX_player(const std::string &name)
{
  // find gives null for an unknown name, and that null is passed on to the kit as it is.
  bunny_sound_play(find(effects, name));
}

void Audio::SFX_player_loop(const std::string &name, bool loop)
{
  bunny_sound_loop(find(effects, name), loop);
}

void Audio::SFX_player_stop(const std::string &name)
{
  bunny_sound_stop(find(effects, name));
}

} // namespace orb
