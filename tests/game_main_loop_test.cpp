/*
 * Checks the main loop's helpers without running the loop: time per frame, window to picture
 * coordinates, and what single input events do. The input tests hand made-up events straight to
 * handle_input_event and then read the globals it changes, such as game_state, the key flags and
 * scroll_position. Those globals outlive a test, so table rows reset what they depend on before
 * sending their event. The screenshot test reads the saved BMP back from a temporary folder.
 */
#include "game/main_loop.h"
#include "device/audio.h"
#include "shell/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/frame.h"
#include "records/records.h"
#include "game/game_state.h"
#include "shell/sound.h"
#include "test_util.h"
#include "video/screenshot.h"

namespace {

// The difference is 32-bit and unsigned, so a wrapped counter still gives the true distance:
// 0xFFFFFFFF - 295 is 296 ticks short of zero, and 200 more make 496. The delta is 0.06 per tick,
// so 50 ticks give 3.0.
TEST(FrameTiming, DeltaFromTicks) {
  struct Row {
    uint32_t previous, now;
    uint32_t elapsed;
    float delta;
  } rows[] = {
      {1000, 1050, 50, 3.0f},
      {1000, 1016, 16, 0.96f},
      {0xFFFFFFFFu - 295, 200, 496, 29.76f},  // the tick counter wrapped
      {5, 5, 0, 0.0f},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(elapsed_ticks(r.previous, r.now), r.elapsed);
    EXPECT_FLOAT_EQ(frame_delta_for(r.elapsed), r.delta);
  }
}

// Modes 1 and 2 take 40 off y and halve both values, so (100, 20) becomes (50, -10). Mode 3 takes
// off (32, 84) and divides by 3, dropping the fraction: x 0 gives -32 / 3 = -10. Modes 0 and 7
// change nothing. Points outside the picture are not clamped.
TEST(Pointer, MappedOntoThePictureByMode) {
  struct Row {
    int mode, wx, wy, x, y;
  } rows[] = {
      {0, 0, 0, 0, 0},       {0, 319, 199, 319, 199}, {1, 0, 40, 0, 0},     {2, 639, 439, 319, 199},
      {1, 100, 20, 50, -10}, {3, 32, 84, 0, 0},       {3, 991, 683, 319, 199}, {3, 0, 0, -10, -28},
      {7, 55, 66, 55, 66},
  };
  for (const Row &r : rows) {
    int x, y;
    map_pointer(r.mode, r.wx, r.wy, &x, &y);
    EXPECT_EQ(x, r.x) << r.mode << " " << r.wx << "," << r.wy;
    EXPECT_EQ(y, r.y) << r.mode << " " << r.wx << "," << r.wy;
  }
}

InputEvent press(int key, int ch = 0) { return {INPUT_KEY_DOWN, key, ch, 0}; }
InputEvent release(int key) { return {INPUT_KEY_UP, key, 0, 0}; }

// Leaves game_state and scroll_position alone, so a test has to set them itself. Without the
// cleared name, letters typed in one row would run on into the next.
void reset_input() {
  key_return = key_escape = key_up = key_down = key_left = key_right = 0;
  mouse_buttons = 0;
  running = 1;
  memset(entered_name, 0, sizeof entered_name);
}

TEST(Input, NameEntryEditing) {
  struct Row {
    const char *what;
    std::string typed;  // characters; '\b' is Backspace, '\r' is Return
    const char *name;
    uint8_t return_flag;
  } rows[] = {
      {"letters upper-cased, space and others dropped", "abc 12", "ABC12", 0},
      {"eleventh character ignored", "abcdefghijk", "ABCDEFGHIJ", 0},
      {"backspace on empty name", "\b", "", 0},
      {"backspace removes one", "ab\bc", "AC", 0},
      {"punctuation and accents", "a-\xe9!z", "AZ", 0},
      {"return ends the entry", "x\r", "X", 1},
  };
  game_state = 51;
  for (const Row &r : rows) {
    reset_input();
    for (char c : r.typed) {
      // Through unsigned char the accented 0xE9 arrives as 233; where char is signed it would
      // otherwise be negative.
      unsigned char u = (unsigned char)c;
      int key = c == '\b' ? (int)KEY_BACKSPACE : c == '\r' ? (int)KEY_RETURN : (int)u;
      handle_input_event(press(key, u));
    }
    EXPECT_STREQ(entered_name, r.name) << r.what;
    EXPECT_EQ(key_return, r.return_flag) << r.what;
  }
  reset_input();
  handle_input_event(press(KEY_UP));
  EXPECT_EQ(key_up, 1);  // arrows set their flags on the name-entry screen too
  game_state = 0;
}

TEST(Input, FlagsButtonsWheelAndQuit) {
  struct Row {
    const char *what;
    int state;
    InputEvent event;
    uint8_t *flag;
    int flag_after;
    float scroll_change;
    int state_after;
  } rows[] = {
      {"return press", 11, press(KEY_RETURN, 13), &key_return, 1, 0, 11},
      {"escape press", 11, press(KEY_ESCAPE, 27), &key_escape, 1, 0, 11},
      {"right press", 100, press(KEY_RIGHT), &key_right, 1, 0, 100},
      {"left press", 100, press(KEY_LEFT), &key_left, 1, 0, 100},
      {"down press", 100, press(KEY_DOWN), &key_down, 1, 0, 100},
      {"wheel up on the records page", 21, {INPUT_BUTTON_UP, 4, 0, 0}, nullptr, 0, -8, 21},
      {"wheel down on the about page", 32, {INPUT_BUTTON_UP, 5, 0, 0}, nullptr, 0, 8, 32},
      {"wheel on the menu does nothing", 11, {INPUT_BUTTON_UP, 5, 0, 0}, nullptr, 0, 0, 11},
      {"release of the left button on the intro", 1, {INPUT_BUTTON_UP, 1, 0, 0}, nullptr, 0, 0, 2},
      {"name keys are not flags elsewhere", 11, press('a', 'a'), nullptr, 0, 0, 11},
  };
  for (const Row &r : rows) {
    reset_input();
    game_state = r.state;
    scroll_position = 100;
    handle_input_event(r.event);
    if (r.flag) {
      EXPECT_EQ(*r.flag, r.flag_after) << r.what;
    }
    EXPECT_FLOAT_EQ(scroll_position, 100 + r.scroll_change) << r.what;
    EXPECT_EQ(game_state, r.state_after) << r.what;
    EXPECT_EQ(entered_name[0], 0) << r.what;
  }
  reset_input();
  game_state = 11;
  handle_input_event(press(KEY_RETURN, 13));
  handle_input_event({INPUT_BUTTON_DOWN, 1, 0, 0});
  EXPECT_EQ(mouse_buttons, 1);
  handle_input_event(release(KEY_RETURN));
  handle_input_event({INPUT_BUTTON_UP, 1, 0, 0});
  EXPECT_EQ(key_return, 0);
  EXPECT_EQ(mouse_buttons, 0);
  // Alt+Return switches the display mode and is not a confirm.
  handle_input_event({INPUT_KEY_DOWN, KEY_RETURN, 13, INPUT_MOD_ALT});
  EXPECT_EQ(key_return, 0);
  // F5 acts on its release: music off, then on again.
  int music = music_enabled;
  handle_input_event(press(KEY_F5));
  EXPECT_EQ(music_enabled, music);
  handle_input_event(release(KEY_F5));
  EXPECT_EQ(music_enabled, 1 - music);
  // A second release with no press before it switches back, so the release alone counts, and the
  // setting ends as the test found it.
  handle_input_event(release(KEY_F5));
  EXPECT_EQ(music_enabled, music);
  handle_input_event({INPUT_QUIT, 0, 0, 0});
  EXPECT_EQ(running, 0);
  game_state = 0;
  running = 1;
}

TEST(Input, F9SavesThePictureInTheColoursShown) {
  // The screen's palette is (i, 255 - i, 2i); current_palette, left over from another
  // screen, is (7, 7, 7) everywhere.
  std::vector<uint8_t> shown(768);
  for (int i = 0; i < 256; ++i) {
    shown[3 * i] = (uint8_t)i;
    shown[3 * i + 1] = (uint8_t)(255 - i);
    // Doubling wraps at 256: entry 200 gives 400 - 256 = 144, the blue expected below. At level 16
    // of 32 each channel is halved and rounded down, so 55 becomes 27.
    shown[3 * i + 2] = (uint8_t)(2 * i);
  }
  struct Row {
    const char *what;
    bool own_palette;  // the screen uploads its own palette (menu, level) or current_palette
    int level;         // fade level of the upload
    int entry;
    uint8_t blue, green, red;  // colour table entry in the file
  } rows[] = {
      {"menu or level palette, full colour", true, 32, 200, 144, 55, 200},
      {"own palette half way through a fade", true, 16, 200, 72, 27, 100},
      {"a screen drawn with current_palette", false, 32, 200, 7, 7, 7},
  };
  std::string dir = make_temp_dir();
  set_screenshot_dir(dir.c_str());
  for (const Row &r : rows) {
    // Restarting the counter makes each row write shot0.bmp again. The old file goes first, so a
    // failed save cannot pass on the previous row's picture.
    screenshot_counter = 0;
    unlink((dir + "/shot0.bmp").c_str());
    memset(current_palette, 7, sizeof current_palette);
    memset(frame_buffer, 200, sizeof frame_buffer);
    fade_palette(r.own_palette ? shown.data() : current_palette, r.level);
    handle_input_event(release(KEY_F9));
    Bytes shot = read_file(dir + "/shot0.bmp");
    ASSERT_EQ(shot.size(), BMP_FILE_SIZE) << r.what;
    // A BMP colour table follows the 14-byte and 40-byte headers, at 54, with four bytes per
    // entry: blue, green, red, unused. Its 256 entries end at 1078, where the pixels begin; all of
    // them are 200, so row order does not matter.
    EXPECT_EQ(shot[54 + 4 * r.entry], r.blue) << r.what;
    EXPECT_EQ(shot[54 + 4 * r.entry + 1], r.green) << r.what;
    EXPECT_EQ(shot[54 + 4 * r.entry + 2], r.red) << r.what;
    EXPECT_EQ(shot[1078], 200) << r.what;
  }
  set_screenshot_dir("");
  remove_tree(dir);
}

}  // namespace
