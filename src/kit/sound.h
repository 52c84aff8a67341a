// sound.h: the kit's sounds, streamed musics and effects held in memory.
// The C-style functions are all the game sees; the audio backend stays inside the kit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

// A sound of the kit. Musics and effects are both sounds, so the play, stop and loop
// operations take either. Only the kit creates them; the game holds plain pointers.
struct s_bunny_sound
{
  virtual ~s_bunny_sound() = default;
  s_bunny_sound(const s_bunny_sound &) = delete;
  s_bunny_sound &operator=(const s_bunny_sound &) = delete;

 protected:
  s_bunny_sound() = default;
};

// A music streamed from its file while it plays.
struct s_bunny_music : s_bunny_sound
{
};

// A sound effect decoded into memory when loaded.
struct s_bunny_effect : s_bunny_sound
{
};

typedef s_bunny_sound t_bunny_sound;
typedef s_bunny_music t_bunny_music;
typedef s_bunny_effect t_bunny_effect;

typedef enum e_bunny_sound_status
{
  BSS_STOPPED,
  BSS_PAUSED,
  BSS_PLAYING
} t_bunny_sound_status;

// Longest effect, in samples over all channels, that bunny_load_effect decodes into memory
// (about 3 minutes of 44.1 kHz stereo); longer sounds belong in a streamed music.
inline constexpr std::size_t BUNNY_MAX_EFFECT_SAMPLES = std::size_t{16} << 20;

// Opens a music for streaming. Null, with errno set, when the file cannot be opened as audio.
t_bunny_music *bunny_load_music(const char *file);

// Decodes a whole sound file into memory. Null, with errno set, when the file cannot be read
// as audio (ENOENT, EISDIR, EINVAL) or is longer than BUNNY_MAX_EFFECT_SAMPLES (EFBIG).
t_bunny_effect *bunny_load_effect(const char *file);

// Starts the sound from its beginning, repeating it if its loop setting says so.
// A null sound is ignored, like in the other sound operations.
void bunny_sound_play(t_bunny_sound *sound);

// Stops the sound and rewinds it.
void bunny_sound_stop(t_bunny_sound *sound);

// Stores whether the sound repeats; a sound already playing follows the new setting at once.
void bunny_sound_loop(t_bunny_sound *sound, bool loop);

// Sets the sound's loudness in percent of its recorded level, 0 (silent) to 100; values
// outside are brought into that range. A sound playing now follows at once.
void bunny_sound_volume(t_bunny_sound *sound, double percent);

// The loudness last set, in percent; 100 for a sound never set and 0 for a null sound.
double bunny_sound_get_volume(const t_bunny_sound *sound);

// Whether the sound is playing now; a null sound is stopped.
t_bunny_sound_status bunny_sound_status(const t_bunny_sound *sound);

// Length of one play of the sound in seconds; 0 for a null sound.
double bunny_sound_duration(const t_bunny_sound *sound);

// Stops and releases a sound of either kind. Null is ignored.
void bunny_delete_sound(t_bunny_sound *sound);

namespace orb::kit
{

// True when the text of /proc/asound/cards lists at least one card.
bool soundCardListed(std::string_view cards);

// Picks OpenAL's null backend, through ALSOFT_DRIVERS, when this machine has nothing to play
// sound on: no card in the given cards listing and no sound server socket. Without a device
// OpenAL's other backends fail in ways that flood standard error, so this must run before
// the first audio object exists. A value of ALSOFT_DRIVERS set by the user is always kept.
// The sound loaders call it once with "/proc/asound/cards".
void chooseAudioBackend(const std::filesystem::path &cardsListing);

} // namespace orb::kit
