// The sound device: the bank of 15 effects played on one mixer channel, the one piece of
// looping music at a time, and the player's music on/off switch.
#pragma once

#include "shell/sound.h"

typedef struct _Mix_Music Mix_Music;

extern int music_enabled;         // 1 at start-up; F5 toggles it
extern Mix_Music *current_music;  // the track of the current screen, or null
// False when no audio device could be opened: every call below then does nothing.
extern bool audio_available;

// Loads the 15 effects from the data folder; a missing file leaves its slot silent.
void load_sounds();
// True when the slot's effect was loaded.
bool sound_slot_loaded(int slot);
// Frees the current track, loads `path` (a game name, e.g. "Sounds/wait.mod") and, when
// music is on, fades it in over 1000 ms, looping. A missing file leaves no music.
void change_music(const char *path);
// F5: switches the music off (250 ms fade-out) or on (the current track from its start,
// 250 ms fade-in).
void toggle_music();
// Start-up: loads the menu track and starts it (1000 ms fade-in) when music is on.
void start_menu_music();
// Shutdown: fades the music out (1000 ms) when it is on, frees the music and the effects
// and closes the audio device.
void shutdown_audio();
// Opens the audio device at 44100 Hz, else 22050 Hz (S16LSB, stereo, 4096). Returns
// false when neither opens; the game then runs without sound.
bool open_audio();
