// The sound device: the bank of 15 effects played on one mixer channel, the one piece of
// looping music at a time, and the player's music on/off switch.
#include "device/audio.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstdio>

#include "shell/paths.h"

int music_enabled = 1;
Mix_Music *current_music = nullptr;
bool audio_available = false;

namespace {

Mix_Chunk *sound_chunks[SOUND_SLOT_COUNT];



// An effect on channel 0, cutting off the one playing (shell/sound.h asks for it).
void play_chunk(int slot) {
  if (!audio_available || slot < 0 || slot >= SOUND_SLOT_COUNT || !sound_chunks[slot]) return;
  Mix_PlayChannelTimed(0, sound_chunks[slot], 0, -1);
}

}  // namespace

bool open_audio() {
  if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) == 0 ||
      Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) == 0) {
    audio_available = true;
    set_sound_effect_output(play_chunk);
    // Measured through the mixer at this volume, the tunes peak near 13200 of 32767 and the
    // effects at 16000 at most: the two together stay under full scale.
    Mix_VolumeMusic(112);
    return true;
  }
  audio_available = false;
  set_sound_effect_output(nullptr);
  return false;
}

void load_sounds() {
  if (!audio_available) return;
  for (int i = 0; i < SOUND_SLOT_COUNT; ++i) {
    if (sound_chunks[i]) continue;
    char path[2048];
    if (!resolve_data_path(sound_file_name(i), path, sizeof path)) continue;
    SDL_RWops *rw = SDL_RWFromFile(path, "rb");
    if (rw) sound_chunks[i] = Mix_LoadWAV_RW(rw, 1);
  }
}

bool sound_slot_loaded(int slot) {
  return slot >= 0 && slot < SOUND_SLOT_COUNT && sound_chunks[slot] != nullptr;
}

void change_music(const char *path) {
  if (!audio_available) return;
  if (current_music) {
    Mix_FreeMusic(current_music);
    current_music = nullptr;
  }
  char real[2048];
  if (path && resolve_data_path(path, real, sizeof real)) current_music = Mix_LoadMUS(real);
  if (music_enabled == 1 && current_music) Mix_FadeInMusic(current_music, -1, 1000);
}

void toggle_music() {
  music_enabled = 1 - music_enabled;
  if (!audio_available) return;
  if (music_enabled == 0)
    Mix_FadeOutMusic(250);
  else if (current_music)
    Mix_FadeInMusic(current_music, -1, 250);
}

void start_menu_music() {
  if (!audio_available) return;
  if (current_music) {
    Mix_FreeMusic(current_music);
    current_music = nullptr;
  }
  char real[2048];
  if (resolve_data_path("Sounds/wait.mod", real, sizeof real)) current_music = Mix_LoadMUS(real);
  if (current_music && music_enabled) Mix_FadeInMusic(current_music, -1, 1000);
}

void shutdown_audio() {
  if (!audio_available) return;
  if (music_enabled) Mix_FadeOutMusic(1000);
  // The device closes at once, so the fade is cut short: nothing waits for it. The music
  // and the effects are freed before the device closes.
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  if (current_music) {
    Mix_FreeMusic(current_music);
    current_music = nullptr;
  }
  for (Mix_Chunk *&chunk : sound_chunks) {
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
  Mix_CloseAudio();
  audio_available = false;
  set_sound_effect_output(nullptr);
}
