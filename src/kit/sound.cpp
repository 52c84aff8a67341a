// sound.cpp: the kit's sounds on SFML audio, and the choice of OpenAL backend.

#include "kit/sound.h"

#include <SFML/Audio.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{

struct Music final : s_bunny_music
{
  sf::Music stream;
};

struct Effect final : s_bunny_effect
{
  sf::SoundBuffer samples;
  sf::Sound voice;
};

// SFML explains every failed load on its error stream; a sound that cannot be loaded is
// reported to the caller through the null result and errno instead.
class QuietLoad
{
 public:
  QuietLoad() : saved(sf::err().rdbuf(nullptr)) {}
  ~QuietLoad() { sf::err().rdbuf(saved); }
  QuietLoad(const QuietLoad &) = delete;
  QuietLoad &operator=(const QuietLoad &) = delete;

 private:
  std::streambuf *saved;
};

void prepareAudio()
{
  static std::once_flag once;
  std::call_once(once, [] { orb::kit::chooseAudioBackend("/proc/asound/cards"); });
}

// errno for a path that cannot be an audio file, or 0 when it is worth decoding.
int unreadable(const char *file)
{
  if (file == nullptr)
    return EINVAL;
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (!fs::exists(status))
    return ENOENT;
  if (fs::is_directory(status))
    return EISDIR;
  return 0;
}

// The largest file an effect may come from: the longest effect in the widest sample format
// (64-bit floats), plus room for the headers.
constexpr std::uintmax_t maxEffectFileBytes = 8 * BUNNY_MAX_EFFECT_SAMPLES + (64 << 10);

bool readWhole(const char *file, std::vector<char> &bytes)
{
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error)
  {
    errno = EINVAL;
    return false;
  }
  if (size > maxEffectFileBytes)
  {
    errno = EFBIG;
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  std::ifstream in(file, std::ios::binary);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
  {
    errno = EINVAL;
    return false;
  }
  return true;
}

// Reads the whole file, never more than the effect limit, even past what its header claims.
// Null, with errno set, when the file is not a sound SFML can decode.
std::unique_ptr<Effect> decode(const char *file)
{
  // SFML decodes a sample at a time through its input stream; from memory that is several
  // times faster than through the C library's file calls.
  std::vector<char> bytes;
  if (!readWhole(file, bytes))
    return nullptr;
  sf::InputSoundFile input;
  if (!input.openFromMemory(bytes.data(), bytes.size()))
  {
    errno = EINVAL;
    return nullptr;
  }
  if (input.getSampleCount() > BUNNY_MAX_EFFECT_SAMPLES)
  {
    errno = EFBIG;
    return nullptr;
  }
  std::vector<sf::Int16> data;
  data.reserve(static_cast<std::size_t>(input.getSampleCount()));
  std::vector<sf::Int16> chunk(std::size_t{1} << 16);
  for (;;)
  {
    const sf::Uint64 got = input.read(chunk.data(), chunk.size());
    if (got == 0)
      break;
    if (data.size() + got > BUNNY_MAX_EFFECT_SAMPLES)
    {
      errno = EFBIG;
      return nullptr;
    }
    data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  // Only a decoded sound gets an OpenAL buffer and source.
  prepareAudio();
  auto effect = std::make_unique<Effect>();
  if (!effect->samples.loadFromSamples(data.data(), data.size(), input.getChannelCount(),
                                       input.getSampleRate()))
  {
    errno = EINVAL;
    return nullptr;
  }
  effect->voice.setBuffer(effect->samples);
  return effect;
}

sf::SoundSource *source(t_bunny_sound *sound)
{
  if (auto *music = dynamic_cast<Music *>(sound))
    return &music->stream;
  if (auto *effect = dynamic_cast<Effect *>(sound))
    return &effect->voice;
  return nullptr;
}

const sf::SoundSource *source(const t_bunny_sound *sound)
{
  return source(const_cast<t_bunny_sound *>(sound));
}

// Reads at most the first 64 KiB: the listing of even a crowded machine is far shorter.
std::string readListing(const fs::path &path)
{
  std::ifstream in(path, std::ios::binary);
  std::string text(std::size_t{64} << 10, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

bool soundServerReachable()
{
  const char *server = std::getenv("PULSE_SERVER");
  if (server != nullptr && *server != '\0')
    return true;
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0')
    return false;
  std::error_code error;
  return fs::exists(fs::path(runtime) / "pulse" / "native", error);
}

} // namespace

t_bunny_music *bunny_load_music(const char *file)
{
  if (const int error = unreadable(file))
  {
    errno = error;
    return nullptr;
  }
  prepareAudio();
  QuietLoad quiet;
  auto music = std::make_unique<Music>();
  if (!music->stream.openFromFile(file))
  {
    errno = EINVAL;
    return nullptr;
  }
  return music.release();
}

t_bunny_effect *bunny_load_effect(const char *file)
{
  if (const int error = unreadable(file))
  {
    errno = error;
    return nullptr;
  }
  QuietLoad quiet;
  return decode(file).release();
}

void bunny_sound_play(t_bunny_sound *sound)
{
  if (sf::SoundSource *playing = source(sound))
    playing->play();
}

void bunny_sound_stop(t_bunny_sound *sound)
{
  if (sf::SoundSource *playing = source(sound))
    playing->stop();
}

void bunny_sound_loop(t_bunny_sound *sound, bool loop)
{
  if (auto *music = dynamic_cast<Music *>(sound))
    music->stream.setLoop(loop);
  else if (auto *effect = dynamic_cast<Effect *>(sound))
    effect->voice.setLoop(loop);
}

void bunny_sound_volume(t_bunny_sound *sound, double percent)
{
  if (sf::SoundSource *playing = source(sound))
    playing->setVolume(static_cast<float>(std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0)));
}

double bunny_sound_get_volume(const t_bunny_sound *sound)
{
  const sf::SoundSource *playing = source(sound);
  return playing ? playing->getVolume() : 0.0;
}

t_bunny_sound_status bunny_sound_status(const t_bunny_sound *sound)
{
  const sf::SoundSource *playing = source(sound);
  if (playing == nullptr)
    return BSS_STOPPED;
  switch (playing->getStatus())
  {
  case sf::SoundSource::Playing:
    return BSS_PLAYING;
  case sf::SoundSource::Paused:
    return BSS_PAUSED;
  case sf::SoundSource::Stopped:
    break;
  }
  return BSS_STOPPED;
}

double bunny_sound_duration(const t_bunny_sound *sound)
{
  if (const auto *music = dynamic_cast<const Music *>(sound))
    return music->stream.getDuration().asSeconds();
  if (const auto *effect = dynamic_cast<const Effect *>(sound))
    return effect->samples.getDuration().asSeconds();
  return 0.0;
}

void bunny_delete_sound(t_bunny_sound *sound)
{
  bunny_sound_stop(sound);
  delete sound;
}

namespace orb::kit
{

bool soundCardListed(std::string_view cards)
{
  // Each card opens a line with its index and its bracketed id: " 0 [PCH   ]: HDA-Intel ...".
  // A machine without any lists "--- no soundcards ---" instead.
  std::size_t at = 0;
  while (at < cards.size())
  {
    std::size_t end = cards.find('\n', at);
    if (end == std::string_view::npos)
      end = cards.size();
    std::string_view line = cards.substr(at, end - at);
    at = end + 1;
    std::size_t i = line.find_first_not_of(' ');
    std::size_t digits = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
    {
      ++i;
      ++digits;
    }
    if (digits == 0 || i >= line.size() || line[i] != ' ')
      continue;
    i = line.find_first_not_of(' ', i);
    if (i != std::string_view::npos && line[i] == '[')
      return true;
  }
  return false;
}

void chooseAudioBackend(const fs::path &cardsListing)
{
  if (std::getenv("ALSOFT_DRIVERS") != nullptr)
    return;
  if (soundServerReachable() || soundCardListed(readListing(cardsListing)))
    return;
  setenv("ALSOFT_DRIVERS", "null", 0);
}

} // namespace orb::kit
