// Audio.cpp: loading the sound directories and playing sounds by name.

#include "audio/Audio.hpp"

#include <iomanip>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace orb
{

namespace
{

// Files every entry of `dir` under its stem, in the order the file system lists them, so a
// later file with the same stem replaces an earlier one.
template <typename Sound, typename Loader>
void loadDirectory(const fs::path &dir, const char *announcement, Loader load,
                   std::map<std::string, Sound *> &sounds, std::ostream &announce)
{
  std::error_code error;
  fs::directory_iterator entry(dir, error);
  std::size_t count = 0;
  for (; !error && entry != fs::directory_iterator(); entry.increment(error))
  {
    if (count == Audio::maxFilesPerDirectory)
    {
      std::cerr << "audio: more than " << Audio::maxFilesPerDirectory << " files in "
                << dir.string() << ", the rest are not loaded" << std::endl;
      return;
    }
    ++count;
    const std::string name = entry->path().stem().string();
    announce << announcement << std::quoted(name) << std::endl;
    Sound *loaded = load(entry->path().c_str());
    auto [slot, added] = sounds.try_emplace(name, loaded);
    if (!added)
    {
      bunny_delete_sound(slot->second);
      slot->second = loaded;
    }
  }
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
  loadDirectory(musicDir, "audio construct load music ", bunny_load_music, musics, announce);
  loadDirectory(effectsDir, "audio construct load audio ", bunny_load_effect, effects, announce);
}

Audio::~Audio()
{
  for (auto &[name, music] : musics)
    bunny_delete_sound(music);
  for (auto &[name, effect] : effects)
    bunny_delete_sound(effect);
}

void Audio::music_player(const std::string &name)
{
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
