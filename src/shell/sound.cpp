// Sound effects as the game asks for them: the 15 slots and their files, the log the tests
// read, and the hand-over to the sound device (device/audio.h) when one is open.
#include "shell/sound.h"

void (*sound_effect_output)(int slot) = nullptr;

namespace {

const char *const sound_files[SOUND_SLOT_COUNT] = {
    "sounds/SOUND_SELECT_BOMBE.wav", "sounds/SOUND_SELECT_BARRE.wav",
    "sounds/SOUND_SELECT_BRIC.wav",  "sounds/SOUND_POSE_BOMBE.wav",
    "sounds/SOUND_POSE_BARRE.wav",   "sounds/SOUND_POSE_BRIC.wav",
    "sounds/SOUND_NO_BOMBE.wav",     "sounds/SOUND_NO_BARRE.wav",
    "sounds/SOUND_NO_BRIC.wav",      "sounds/SOUND_NO_ACTION.wav",
    "sounds/SOUND_EXPLOSE.wav",      "sounds/SOUND_BONUS.wav",
    "sounds/SOUND_PORTE.wav",        "sounds/SOUND_POMPE.wav",
    "sounds/SOUND_ENOUGH_WATER.wav",
};

}  // namespace

const char *sound_file_name(int slot) {
  if (slot < 0 || slot >= SOUND_SLOT_COUNT) return nullptr;
  return sound_files[slot];
}

int sound_log[SOUND_LOG_CAPACITY];
int sound_log_count = 0;
bool sound_log_on = false;

void play_sound(int slot) {
  if (sound_log_on && sound_log_count < SOUND_LOG_CAPACITY) sound_log[sound_log_count++] = slot;
  if (sound_effect_output && slot >= 0 && slot < SOUND_SLOT_COUNT) sound_effect_output(slot);
}


void set_sound_effect_output(void (*output)(int slot)) { sound_effect_output = output; }
