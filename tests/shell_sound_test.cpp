/*
 * Checks which file name belongs to a sound slot, with null for slots outside the table, and that
 * the sound and music calls can be made without audio.
 */
#include "shell/sound.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sound, SlotsNameTheirFiles) {
  struct Row {
    int slot;
    const char *file;
  } rows[] = {
      {SOUND_SELECT_BOMBE, "sounds/SOUND_SELECT_BOMBE.wav"}, {SOUND_POSE_BRIC, "sounds/SOUND_POSE_BRIC.wav"},
      {SOUND_BONUS, "sounds/SOUND_BONUS.wav"},               {SOUND_ENOUGH_WATER, "sounds/SOUND_ENOUGH_WATER.wav"},
      {-1, nullptr},                                          {SOUND_SLOT_COUNT, nullptr},
  };
  for (const Row &r : rows) {
    const char *f = sound_file_name(r.slot);
    if (r.file)
      EXPECT_STREQ(f, r.file);
    else
      EXPECT_EQ(f, nullptr) << r.slot;
  }
  EXPECT_EQ(SOUND_ENOUGH_WATER, 14);
}

// Without an audio device every call does nothing; F5 still switches the setting.
TEST(Sound, WithoutAudioEverythingIsSilentAndSafe) {
  audio_available = false;
  // Starting from 1 makes the two toggles below give 0 and then 1.
  music_enabled = 1;
  load_sounds();
  for (int slot : {-5, 0, 11, 14, 15, 1000}) play_sound(slot);
  change_music("Sounds/wait.mod");
  change_music(nullptr);
  // Neither a module name nor null may leave any music set while audio is unavailable.
  EXPECT_EQ(current_music, nullptr);
  toggle_music();
  EXPECT_EQ(music_enabled, 0);
  toggle_music();
  EXPECT_EQ(music_enabled, 1);
  start_menu_music();
  shutdown_audio();
}

}  // namespace
