#include "device/audio.h"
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
  music_enabled = 1;
  load_sounds();
  for (int slot : {-5, 0, 11, 14, 15, 1000}) play_sound(slot);
  change_music("Sounds/wait.mod");
  change_music(nullptr);
  EXPECT_EQ(current_music, nullptr);
  toggle_music();
  EXPECT_EQ(music_enabled, 0);
  toggle_music();
  EXPECT_EQ(music_enabled, 1);
  start_menu_music();
  shutdown_audio();
}

}  // namespace

#include <SDL/SDL.h>
#include <sys/stat.h>

#include <cstdlib>

#include "shell/paths.h"
#include "test_util.h"

namespace {

// A short 16-bit stereo WAV file of silence.
Bytes wav_file() {
  const uint32_t samples = 441, data_size = samples * 4;
  Bytes f;
  auto put = [&f](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back((unsigned char)(v >> (8 * i)));
  };
  f.insert(f.end(), {'R', 'I', 'F', 'F'});
  put(36 + data_size, 4);
  f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4), put(1, 2), put(2, 2), put(44100, 4), put(44100 * 4, 4), put(4, 2), put(16, 2);
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  put(data_size, 4);
  f.resize(f.size() + data_size, 0);
  return f;
}

// With the dummy audio driver the device opens; effects load from the data folder whatever
// the letter case of their names, and missing music leaves no track.
TEST(Sound, EffectsAndMusicThroughTheDataFolder) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  ASSERT_TRUE(open_audio());
  std::string root = make_temp_dir();
  mkdir((root + "/Sounds").c_str(), 0755);
  write_file(root + "/Sounds/sound_bonus.WAV", wav_file());
  set_data_dir(root.c_str());
  load_sounds();
  EXPECT_TRUE(sound_slot_loaded(SOUND_BONUS));
  EXPECT_FALSE(sound_slot_loaded(SOUND_PORTE));
  EXPECT_FALSE(sound_slot_loaded(99));
  play_sound(SOUND_BONUS);
  play_sound(SOUND_PORTE);  // missing: silent
  music_enabled = 1;
  change_music("sounds\\level3.mod");
  EXPECT_EQ(current_music, nullptr);
  change_music("Sounds/wait.mod");
  shutdown_audio();
  EXPECT_FALSE(audio_available);
  // Everything loaded was freed with the device.
  EXPECT_FALSE(sound_slot_loaded(SOUND_BONUS));
  EXPECT_EQ(current_music, nullptr);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  set_data_dir(nullptr);
  remove_tree(root);
}

}  // namespace
