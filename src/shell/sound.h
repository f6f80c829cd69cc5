// Sound effects as the game asks for them: the 15 slots, their files, a log for the tests,
// and the hand-over to the sound device (device/audio.h) when one is open.
#pragma once

enum SoundSlot {
  SOUND_SELECT_BOMBE,
  SOUND_SELECT_BARRE,
  SOUND_SELECT_BRIC,
  SOUND_POSE_BOMBE,
  SOUND_POSE_BARRE,
  SOUND_POSE_BRIC,
  SOUND_NO_BOMBE,
  SOUND_NO_BARRE,
  SOUND_NO_BRIC,
  SOUND_NO_ACTION,
  SOUND_EXPLOSE,
  SOUND_BONUS,
  SOUND_PORTE,
  SOUND_POMPE,
  SOUND_ENOUGH_WATER,
  SOUND_SLOT_COUNT
};

// File name of a slot ("sounds/SOUND_BONUS.wav"), or null for a bad slot.
const char *sound_file_name(int slot);
// Every effect the game asks for, in order, whether or not a sound device is open: the
// tests read it to check which action plays which sound. Off unless sound_log_on is set;
// effects past the capacity are not logged.
constexpr int SOUND_LOG_CAPACITY = 4096;
extern int sound_log[SOUND_LOG_CAPACITY];
extern int sound_log_count;
extern bool sound_log_on;
// Plays one effect once (on the device: channel 0, cutting off the one playing). Bad or
// empty slots play nothing; it is logged either way.
void play_sound(int slot);
// Where effects go: set by the sound device while it is open, else null (silent).
extern void (*sound_effect_output)(int slot);
// The sound device hands its player over while it is open and takes it back (null).
void set_sound_effect_output(void (*output)(int slot));
