// Whole level attempts on a small level written into a temporary data folder: the steps
// from the overview to the result, Escape in each step, winning, losing, the end of the
// game, and the layers left as they were by the draw and restore passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "records/records.h"
#include "game/session.h"
#include "play/level_flow.h"
#include "play/level_map.h"
#include "level/level_setup.h"
#include "objects/brick_line.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "level/view.h"
#include "objects/tools.h"
#include "play_fixtures.h"
#include "shell/frame.h"
#include "game/game_state.h"
#include "shell/input.h"
#include "shell/paths.h"
#include "shell/random.h"
#include "shell/sound.h"
#include "shell/startup.h"
#include "shell/config.h"
#include "video/text.h"

using namespace play_fixture;

namespace {

// The shell's buffers are heap blocks (a failure report frees them), so tests allocate
// them the same way.
void ensure_shell_buffers() {
  if (!level_palette) level_palette = static_cast<uint8_t *>(std::calloc(768, 1));
  if (!qmx_palette) qmx_palette = static_cast<uint8_t *>(std::calloc(768, 1));
  if (!temp_mem1) temp_mem1 = static_cast<uint8_t *>(std::calloc(TEMP_MEM_SIZE, 1));
  if (!temp_mem2) temp_mem2 = static_cast<uint8_t *>(std::calloc(TEMP_MEM_SIZE, 1));
}

struct FlowTest : ::testing::Test {
  std::string dir;
  int frames_run = 0;
  uint32_t frame_ms = 17;
  std::vector<InputEvent> events;  // handed to the next frame

  // A key pressed and released within the next frame.
  void tap(int key) {
    events.push_back({INPUT_KEY_DOWN, key, key < 128 ? key : 0, 0});
    events.push_back({INPUT_KEY_UP, key, 0, 0});
  }

  void start(const LevelData &level, int levels) {
    dir = make_data_folder("flow", level, levels);
    set_data_dir(dir.c_str());
    make_dir(dir + "/user");
    set_user_dir((dir + "/user").c_str());
    ensure_shell_buffers();
    set_default_records();
    seed_gameplay_random(1234);
    reset_attempt_outcome();
    level_select_used = 0;
    current_player = -1;
    current_level = 1;
    level_pending = 1;
    game_state = 100;
    running = 1;
    mouse_buttons = 0;
    key_return = key_escape = key_up = key_down = key_left = key_right = 0;
    key_fast = 0;
    clear_frame_presses();
    reset_ready_blink();  // a fresh game: the ready step's cards start from the time card
    mouse_x = 128;
    mouse_y = 100;
    frame_ms = 17;
  }
  void SetUp() override { start(basin_level(), 2); }
  void TearDown() override {
    release_level();
    remove_folder(dir);
  }

  // One frame through the game's own frame function, with the pointer and buttons the
  // test has set; only the play screen is run (the menu is not part of these tests).
  void frame() {
    if (game_state == SCREEN_PLAY) {
      static ReplayFrame f;
      f.elapsed_ms = frame_ms;
      f.pointer_x = mouse_x;
      f.pointer_y = mouse_y;
      f.event_count = 0;
      for (const InputEvent &e : events) f.events[f.event_count++] = e;
      events.clear();
      run_frame(f);
    }
    ++frames_run;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void press(int x, int y) {
    mouse_x = x;
    mouse_y = y;
    mouse_buttons = 1;
  }
  void release() { mouse_buttons = 0; }
  void to_ready() {
    frame();  // load, frame picture, overview
    ASSERT_EQ(level_step, STEP_OVERVIEW);
    press(128, 100);
    frame();
    release();
    frames(20);
    ASSERT_EQ(level_step, STEP_READY);
  }
  void to_play() {
    to_ready();
    press(280, 15);  // the start button
    frame();
    ASSERT_EQ(level_step, STEP_PLAY);
    release();
    mouse_x = 128;
    mouse_y = 100;
  }
  // Below the goal the end button asks first: a press, a release, a second press ends.
  void end_below_goal(int x = 280, int y = 40) {
    press(x, y);
    frame();
    release();
    frame();
    press(x, y);
    frame();
  }
  // Runs play until the attempt ends (or a bound).
  void until_end(int bound = 2000) {
    for (int i = 0; i < bound && level_step == STEP_PLAY; ++i) frame();
  }
};

} // namespace

TEST_F(FlowTest, StartButtonHeldDoesNotEndPlayButLaterPressesDo) {
  to_ready();
  press(280, 15);
  frame();
  EXPECT_EQ(level_step, STEP_PLAY);
  EXPECT_EQ(start_click_held, 1);
  frames(10);  // the start button lies inside the end button
  EXPECT_EQ(level_step, STEP_PLAY);
  release();
  frame();
  EXPECT_EQ(start_click_held, 0);
  frames(END_BUTTON_GUARD_TICKS);  // the end button waits out the first second of play
  end_below_goal();
  EXPECT_TRUE(last_attempt.finished);
  EXPECT_GE(level_step, STEP_FADE_OUT);
  EXPECT_EQ(last_attempt.won, 0);
  EXPECT_EQ(level_result, RESULT_FAILED);
}

TEST_F(FlowTest, TimeRunsOutAfterTheLimitPlusOneTicksAndAWinAdvancesTheLevelAndKeepsTheRecord) {
  to_play();
  until_end();
  ASSERT_TRUE(last_attempt.finished);
  EXPECT_EQ(last_attempt.ticks, 5 * 72 + 1);
  EXPECT_EQ(last_attempt.total, 50);
  EXPECT_TRUE(last_attempt.won) << "arrived " << last_attempt.arrived;
  EXPECT_EQ(current_level, 2);
  EXPECT_EQ(records[0].amount, last_attempt.arrived);
  EXPECT_EQ(records[0].time, last_attempt.ticks);
  EXPECT_EQ(level_result, RESULT_RECORD);
  // Fade-out, result picture, a press, fade-out, then the next level is loaded.
  frames(40);
  EXPECT_EQ(level_step, STEP_RESULT);
  press(10, 10);
  frame();
  release();
  frames(40);
  EXPECT_EQ(level_step, STEP_OVERVIEW);
  EXPECT_EQ(level_pending, 0);
}

TEST_F(FlowTest, LostAttemptReloadsTheSameLevel) {
  LevelData hard = basin_level();
  hard.required_percent = 100;
  hard.time_limit = 1;
  TearDown();
  start(hard, 2);
  to_play();
  until_end();
  ASSERT_TRUE(last_attempt.finished);
  EXPECT_FALSE(last_attempt.won);
  EXPECT_EQ(current_level, 1);
  EXPECT_EQ(records[0].amount, -1);
  frames(40);
  press(10, 10);
  frame();
  release();
  frames(40);
  EXPECT_EQ(level_step, STEP_OVERVIEW);
  EXPECT_EQ(current_level, 1);
}

TEST_F(FlowTest, EscapeInEachStepLeavesToTheMenuStateOfThatStep) {
  struct Row {
    int step, state;
  } rows[] = {{STEP_OVERVIEW, 14}, {STEP_READY, 16}, {STEP_PLAY, 16}, {STEP_FADE_OUT, 16}, {STEP_RESULT, 14}};
  for (const Row &r : rows) {
    TearDown();
    start(basin_level(), 2);
    frame();
    if (r.step >= STEP_READY) {
      press(128, 100);
      frame();
      release();
      frames(20);
    }
    if (r.step >= STEP_PLAY) {
      press(280, 15);
      frame();
      release();
      frame();
    }
    if (r.step >= STEP_FADE_OUT) {
      frames(END_BUTTON_GUARD_TICKS);
      end_below_goal(280, 30);
      release();
    }
    if (r.step >= STEP_RESULT) frames(40);
    ASSERT_EQ(level_step, r.step);
    key_escape = 1;
    frame();
    EXPECT_EQ(game_state, r.state) << "step " << r.step;
    EXPECT_EQ(level_pending, 1);
    EXPECT_EQ(schoc, nullptr) << "the level is released";
    // Back in play later: the level of current_level is loaded again from its file.
    key_escape = 0;
    game_state = 100;
    frame();
    EXPECT_EQ(level_step, STEP_OVERVIEW);
    EXPECT_NE(schoc, nullptr);
  }
}

TEST_F(FlowTest, PressOnAToolIconStartsPlayAndChoosesThatTool) {
  to_ready();
  press(290, 130);  // the bomb icon
  frame();
  EXPECT_EQ(level_step, STEP_PLAY);
  EXPECT_EQ(start_click_held, 0);
  EXPECT_EQ(current_tool, TOOL_BOMB);
}

TEST_F(FlowTest, WinningTheLastLevelShowsTheEndAndGoesBackToTheMenu) {
  TearDown();
  start(basin_level(), 1);
  to_play();
  until_end();
  ASSERT_TRUE(last_attempt.won);
  EXPECT_EQ(game_completed, 1);
  EXPECT_EQ(current_level, 1) << "the player stays on the last level";
  frames(40);
  // The last level's own results come first, with its figures, as after any level.
  EXPECT_EQ(level_step, STEP_RESULT);
  EXPECT_EQ(frame_buffer[0], 7) << "the result picture";
  int figures = 0;
  for (int i = 144 * 320; i < 170 * 320; ++i) figures += frame_buffer[i] != 7;
  EXPECT_GT(figures, 100) << "the attempt's figures";
  press(10, 10);
  frame();
  release();
  EXPECT_EQ(game_state, SCREEN_PLAY);
  frames(40);
  ASSERT_EQ(level_step, STEP_RESULT);
  EXPECT_EQ(frame_buffer[0], 9) << "then the end of the game's own picture";
  EXPECT_EQ(frame_buffer[166 * 320 + 160], 9) << "without an attempt's figures";
  press(10, 10);
  frame();
  EXPECT_EQ(game_state, 14);
  EXPECT_EQ(level_pending, 1);
  EXPECT_EQ(records[0].amount, last_attempt.arrived);
}

TEST_F(FlowTest, DrawAndRestorePassesLeaveTheLayersAsTheyWere) {
  to_ready();
  const Layers terrain = snapshot();
  mouse_x = 10;
  mouse_y = 10;
  frame();
  // The objects are on screen: the door (level sheet cell (2, 0), colour 24) at (120, 100)
  // and the plug (cell (1, 0), colour 17) at (160, 40).
  EXPECT_EQ(frame_buffer[110 * 320 + 130], 24);
  EXPECT_EQ(frame_buffer[50 * 320 + 170], 17);
  // Ready step: pointer wandering over playfield and panel, arrows, doors, lift, bonus.
  for (int i = 0; i < 60; ++i) {
    mouse_x = (i * 37) % 330;
    mouse_y = (i * 23) % 210;
    frame();
    ASSERT_EQ(save_stack_used(), 0u) << "ready frame " << i;
    ASSERT_TRUE(decor_kinds_cover_layers()) << "ready frame " << i;
    const Layers now = snapshot();
    ASSERT_EQ(now.decor, terrain.decor) << "ready frame " << i;
    ASSERT_EQ(now.mask, terrain.mask) << "ready frame " << i;
  }
  // The pointer over the arrow, the view moved so that the arrow's marker (level pixel 280,
  // 200) is in it: the cursor drawn over the arrow comes off before the arrow does.
  centre_view_on(280, 200);
  for (int k = 0; k < 16; ++k) {
    mouse_x = 280 - view_x + 8 * (k % 4);
    mouse_y = 200 - view_y + 8 * (k / 4);
    frame();
    ASSERT_EQ(save_stack_used(), 0u) << "pointer over the arrow " << k;
    const Layers now = snapshot();
    ASSERT_EQ(now.decor, terrain.decor) << "pointer over the arrow " << k;
    ASSERT_EQ(now.mask, terrain.mask) << "pointer over the arrow " << k;
  }
  press(280, 15);
  frame();
  release();
  for (int i = 0; i < 300 && level_step == STEP_PLAY; ++i) {
    mouse_x = (i * 37) % 330;
    mouse_y = (i * 23) % 210;
    if (mouse_x >= 261 && mouse_y < 60) mouse_y += 60;  // keep off the end button
    frame();
    ASSERT_EQ(save_stack_used(), 0u) << "play frame " << i;
    ASSERT_TRUE(decor_kinds_cover_layers()) << "play frame " << i;
    const Layers now = snapshot();
    ASSERT_EQ(now.decor, terrain.decor) << "play frame " << i;
    ASSERT_EQ(now.mask, terrain.mask) << "play frame " << i;
    for (size_t k = 0; k < now.cells.size(); ++k)
      ASSERT_EQ(now.cells[k] & 0x7F, terrain.cells[k] & 0x7F) << "play frame " << i << " cell " << k;
  }
}

TEST_F(FlowTest, TheSameInputGivesTheSameFramesAndEndState) {
  uint64_t hashes[2] = {0, 0};
  AttemptOutcome outcome[2];
  for (int run = 0; run < 2; ++run) {
    TearDown();
    start(basin_level(), 2);
    ready_blink_short = ready_blink_long = 0;
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&] {
      for (uint8_t b : frame_buffer) h = (h ^ b) * 0x100000001b3ull;
    };
    frame();
    press(128, 100);
    frame();
    release();
    for (int i = 0; i < 20; ++i) {
      frame();
      mix();
    }
    press(290, 80);  // start with the bar tool
    frame();
    release();
    for (int i = 0; i < 400 && level_step == STEP_PLAY; ++i) {
      mouse_x = 40 + (i % 50);
      mouse_y = 120;
      if (i % 40 == 5) mouse_buttons = 1;
      if (i % 40 == 6) mouse_buttons = 0;
      frame();
      mix();
    }
    hashes[run] = h;
    outcome[run] = last_attempt;
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(outcome[0].arrived, outcome[1].arrived);
  EXPECT_EQ(outcome[0].ticks, outcome[1].ticks);
  EXPECT_EQ(outcome[0].map_hash, outcome[1].map_hash);
  EXPECT_TRUE(outcome[0].finished);
}

TEST_F(FlowTest, LevelReachesFullColourWhateverTheFrameTime) {
  struct Row {
    uint32_t ms;  // frame time: 16 ms is 0.96 of a 60th, 42 ms 2.52
    bool start_during_fade;
  } rows[] = {{16, false}, {16, true}, {17, false}, {17, true}, {42, false}};
  for (const Row &r : rows) {
    TearDown();
    start(basin_level(), 2);
    frame_ms = r.ms;
    frame();
    press(128, 100);
    frame();
    release();
    while (level_step == STEP_OVERVIEW) frame();
    if (r.start_during_fade) {
      press(280, 15);
      frame();
      release();
      ASSERT_EQ(level_step, STEP_PLAY);
    }
    frames(40);
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(screen_colors[i][c], qmx_palette[3 * i + c]) << "ms " << r.ms << " entry " << i;
  }
}

// The fade-out after play and the fade-in of the result picture move one level per frame:
// slow or fast frames change neither their length nor the levels shown.
TEST_F(FlowTest, FadeOutAndResultFadeStepOncePerFrameWhateverTheFrameTime) {
  auto shows = [](const uint8_t *palette, int level) {
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c)
        if (screen_colors[i][c] != ((palette[3 * i + c] * level) >> 5)) return false;
    return true;
  };
  for (uint32_t delta : {8u, 17u, 42u}) {
    TearDown();
    start(basin_level(), 2);
    to_play();
    frame();  // the start click is seen released
    frames(END_BUTTON_GUARD_TICKS);
    press(280, 40);  // the end button asks
    frame();
    release();
    frame();
    frame_ms = delta;
    press(280, 40);  // and ends
    frame();
    release();
    ASSERT_EQ(level_step, STEP_FADE_OUT) << delta;
    EXPECT_TRUE(shows(qmx_palette, 32)) << delta;
    frames(15);
    EXPECT_TRUE(shows(qmx_palette, 17)) << delta;
    frames(16);
    EXPECT_EQ(level_step, STEP_FADE_OUT) << delta << ": 33 frames from full colour to -1";
    EXPECT_TRUE(shows(qmx_palette, 1)) << delta;
    frame();
    ASSERT_EQ(level_step, STEP_RESULT) << delta;
    EXPECT_TRUE(shows(current_palette, 0)) << delta;
    frames(10);
    EXPECT_TRUE(shows(current_palette, 10)) << delta;
  }
}

TEST_F(FlowTest, ClockAndWaterKeepTimeAtOneStepPerFrameAtMost) {
  struct Row {
    std::vector<uint32_t> pattern;  // frame times in ms, repeated
    int ticks_low, ticks_high;      // clock ticks over 300 frames
  } rows[] = {
      {{17}, 300, 300},          // 1.02 per frame: one tick each frame
      {{16, 17, 17}, 298, 300},  // 60 frames a second with a millisecond timer
      {{16}, 286, 289},          // 0.96 per frame
      {{50}, 300, 300},          // slow frames: still one tick per frame, no catching up
      {{8}, 143, 145},           // fast frames: a tick every other frame or so
  };
  LevelData long_level = basin_level();
  long_level.time_limit = 100;
  for (const Row &r : rows) {
    TearDown();
    start(long_level, 2);
    to_play();
    const float ticks_before = level_ticks;
    for (int i = 0; i < 300; ++i) {
      frame_ms = r.pattern[i % r.pattern.size()];
      frame();
    }
    const int ticks = int(level_ticks - ticks_before);
    EXPECT_GE(ticks, r.ticks_low) << r.pattern[0];
    EXPECT_LE(ticks, r.ticks_high) << r.pattern[0];
  }
}

TEST_F(FlowTest, NewRecordRuleAndTheResultItShows) {
  to_play();
  until_end();
  ASSERT_TRUE(last_attempt.won);
  const int a = last_attempt.arrived, t = last_attempt.ticks;
  struct Row {
    int level_select, time, amount, result;
    bool stored;
  } rows[] = {
      {0, -1, -1, RESULT_RECORD, true},     {0, t, a, RESULT_RECORD, true},
      {0, t - 1, a, RESULT_WON, false},     {0, 0, a - 1, RESULT_RECORD, true},
      {0, 99999, a + 1, RESULT_WON, false},
      // A level-select game stores nothing, so it shows no record either.
      {1, -1, -1, RESULT_WON, false},
  };
  for (const Row &r : rows) {
    TearDown();
    start(basin_level(), 2);
    level_select_used = r.level_select;
    records[0].time = r.time;
    records[0].amount = r.amount;
    to_play();
    until_end();
    ASSERT_EQ(last_attempt.arrived, a) << "the same input gives the same attempt";
    EXPECT_EQ(level_result, r.result) << r.time << "/" << r.amount;
    EXPECT_EQ(records[0].amount, r.stored ? a : r.amount);
    EXPECT_EQ(records[0].time, r.stored ? t : r.time);
    EXPECT_EQ(current_level, 2);
  }
  level_select_used = 0;
}

TEST_F(FlowTest, MissingLevelFileEndsTheGameWithAFailureStatus) {
  game_exit_status = 0;
  current_level = 7;  // the fixture folder holds levels 1 and 2 only
  frame();
  EXPECT_EQ(running, 0);
  EXPECT_EQ(game_exit_status, 1);
  game_exit_status = 0;
}

TEST_F(FlowTest, AllocationFailureGoesBackToTheMenuAndTheNextGameLoads) {
  game_exit_status = 0;
  level_alloc_fail_at = 3;
  frame();
  level_alloc_fail_at = 0;
  EXPECT_EQ(running, 1) << "the game goes on";
  EXPECT_EQ(game_state, 14) << "back to the menu through the fade of current_palette";
  EXPECT_EQ(game_exit_status, 0);
  EXPECT_NE(level_palette, nullptr) << "the shell's buffers are there again";
  EXPECT_NE(qmx_palette, nullptr);
  EXPECT_NE(temp_mem1, nullptr);
  EXPECT_NE(temp_mem2, nullptr);
  EXPECT_EQ(level_pending, 1);

  game_state = 100;  // the player starts a game again
  frame();
  EXPECT_EQ(level_step, STEP_OVERVIEW);
  EXPECT_EQ(level_pending, 0);
}

// Which sound each action of play makes, in order: a tool chosen, a bar or bomb placed, the
// bomb's blast, bricks laid, a tool with no stock left, a click with nothing to do.
TEST_F(FlowTest, EveryActionOfPlayMakesItsOwnSound) {
  to_play();
  frame();  // the start click is seen released
  sound_log_on = true;
  auto click = [&](int x, int y) {
    press(x, y);
    frame();
    release();
    frame();
  };
  auto heard = [&]() {
    std::vector<int> slots(sound_log, sound_log + sound_log_count);
    sound_log_count = 0;
    return slots;
  };
  using V = std::vector<int>;
  sound_log_count = 0;
  click(290, 85);  // the bar icon
  EXPECT_EQ(heard(), V{SOUND_SELECT_BARRE});
  click(100, 150);
  EXPECT_EQ(heard(), V{SOUND_POSE_BARRE});
  click(290, 130);  // the bomb icon
  EXPECT_EQ(heard(), V{SOUND_SELECT_BOMBE});
  click(160, 120);
  EXPECT_EQ(heard(), V{SOUND_POSE_BOMBE});
  for (int i = 0; i < 300 && sound_log_count == 0; ++i) frame();
  frames(5);
  EXPECT_EQ(heard(), V{SOUND_EXPLOSE}) << "the blast, once, when the fuse has burnt";
  EXPECT_TRUE(decor_kinds_cover_layers()) << "the view knows the crater";
  click(290, 173);  // the brick icon
  EXPECT_EQ(heard(), V{SOUND_SELECT_BRIC});
  press(40, 60);
  frame();
  for (int i = 1; i <= 4; ++i) {
    mouse_x = 40 + 15 * i;
    frame();
    EXPECT_TRUE(decor_kinds_cover_layers()) << "the view knows the dotted line";
  }
  release();
  for (int i = 0; i < 300 && brick_line_state != -1; ++i) frame();
  EXPECT_TRUE(decor_kinds_cover_layers()) << "the view knows the bricks";
  const V bricks = heard();
  ASSERT_FALSE(bricks.empty()) << "laying bricks is heard";
  for (int s : bricks) EXPECT_EQ(s, SOUND_POSE_BRIC);
  // The last two bars: choosing the tool already in hand is silent; the stock runs out, the
  // tool is put away, and the icon then only says there is none left.
  click(290, 85);
  click(200, 150);
  click(290, 85);
  click(220, 150);
  EXPECT_EQ(heard(), (V{SOUND_SELECT_BARRE, SOUND_POSE_BARRE, SOUND_POSE_BARRE}));
  click(290, 85);
  EXPECT_EQ(heard(), V{SOUND_NO_BARRE});
  click(120, 100);  // no tool in hand
  EXPECT_EQ(heard(), V{SOUND_NO_ACTION});
  sound_log_on = false;
}

// ---- Pause, restart, fast-forward, the safe end button and the placement preview --------

namespace {

uint64_t shown_frame_hash() { return frame_hash(frame_buffer, screen_colors); }

}  // namespace

TEST_F(FlowTest, PauseStopsClockWaterAndObjectsAndShowsTheSameFrameUntilResumed) {
  struct Row {
    int key;            // 0: the window loses the focus
    bool in_ready;
  } rows[] = {{KEY_P, false}, {KEY_PAUSE, false}, {0, false}, {KEY_P, true}};
  for (const Row &r : rows) {
    TearDown();
    start(basin_level(), 2);
    if (r.in_ready) to_ready(); else to_play();
    frames(40);
    if (r.key) tap(r.key); else events.push_back({INPUT_FOCUS_LOST, 0, 0, 0});
    frame();
    ASSERT_EQ(game_paused, 1) << r.key;
    const float ticks = level_ticks, anim = anim_clock, fade = level_fade;
    const int arrived = arrived_drops, active = active_drops;
    const std::vector<Drop> water(drops, drops + active_drops);
    const uint64_t paused = shown_frame_hash();
    for (int i = 0; i < 30; ++i) {
      frame();
      ASSERT_EQ(shown_frame_hash(), paused) << "paused frame " << i;
    }
    EXPECT_EQ(level_ticks, ticks);
    EXPECT_EQ(anim_clock, anim);
    EXPECT_EQ(level_fade, fade);
    EXPECT_EQ(arrived_drops, arrived);
    ASSERT_EQ(active_drops, active);
    for (int i = 0; i < active; ++i) ASSERT_EQ(std::memcmp(&drops[i], &water[i], sizeof(Drop)), 0) << i;
    // The pointer still moves while paused.
    mouse_x = 60;
    frame();
    EXPECT_NE(shown_frame_hash(), paused);
    mouse_x = 128;
    // P goes on (also after a lost focus); the clock runs again.
    tap(KEY_P);
    frame();
    EXPECT_EQ(game_paused, 0);
    frames(5);
    if (!r.in_ready) {
      EXPECT_GT(level_ticks, ticks);
    }
  }
}

// The pause label is on the panel: the view the player plans on is the very view of the
// last frame of play, every pixel of it (the label once covered its middle).
TEST_F(FlowTest, PauseLabelIsOnThePanelAndHidesNothingOfTheView) {
  for (bool in_ready : {false, true}) {
    TearDown();
    start(basin_level(), 2);
    if (in_ready) to_ready(); else to_play();
    mouse_x = 290;  // the pointer on the panel, out of the view
    mouse_y = 180;
    frames(5);
    std::vector<uint8_t> view(frame_buffer, frame_buffer + sizeof frame_buffer);
    pause_pressed = 1;
    frame();
    ASSERT_EQ(game_paused, 1);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 256; ++x)
        ASSERT_EQ(frame_buffer[y * 320 + x], view[y * 320 + x]) << in_ready << " " << x << "," << y;
    // "PAUSE" in white on ink, between the time and the water figures of the panel.
    int white = 0, ink = 0;
    for (int y = 30; y < 41; ++y)
      for (int x = 258; x < 317; ++x) {
        white += frame_buffer[y * 320 + x] == 255;
        ink += frame_buffer[y * 320 + x] == 254;
      }
    EXPECT_GT(white, 120) << in_ready;
    EXPECT_GT(ink, 300) << in_ready;
  }
}

TEST_F(FlowTest, ToolsChosenAndPlacedDuringPauseWaitForPlay) {
  to_play();
  frame();
  pause_pressed = 1;
  frame();
  ASSERT_EQ(game_paused, 1);
  press(290, 85);  // the bar icon
  frame();
  release();
  frame();
  EXPECT_EQ(current_tool, TOOL_BAR);
  press(100, 150);
  frame();
  release();
  ASSERT_EQ(placed_tool_count, 1);
  frame();  // the bar's first row is marked as it is first drawn
  const Layers before = snapshot();
  frames(30);
  EXPECT_EQ(placed_tools[0].timer, PLACED_TOOL_TIMER) << "the bar does not grow while paused";
  EXPECT_EQ(snapshot().cells, before.cells);
  pause_pressed = 1;
  frame();
  frames(5);
  EXPECT_LT(placed_tools[0].timer, PLACED_TOOL_TIMER);
}

TEST_F(FlowTest, RestartGoesBackToTheLevelsFirstFrameAndKeepsRecordsAndLevel) {
  frame();
  const uint64_t entering = shown_frame_hash();
  ASSERT_EQ(level_step, STEP_OVERVIEW);
  for (int step : {STEP_READY, STEP_PLAY}) {
    TearDown();
    start(basin_level(), 2);
    if (step == STEP_READY) {
      to_ready();
      frames(30);
    } else {
      to_play();
      press(290, 85);
      frame();
      release();
      frame();
      press(100, 150);
      frames(60);
      release();
    }
    const int amount = records[0].amount;
    tap(KEY_R);
    frame();
    EXPECT_EQ(level_step, STEP_OVERVIEW) << step;
    EXPECT_EQ(shown_frame_hash(), entering) << step;
    EXPECT_EQ(current_level, 1);
    EXPECT_EQ(records[0].amount, amount);
    EXPECT_EQ(placed_tool_count, 0);
    EXPECT_FALSE(last_attempt.finished) << "no result: the attempt was not judged";
  }
}

// Fast-forward seen from outside: the F key held through the frame function runs three
// clock ticks (and water steps) a frame, and the frame it shows is the frame normal speed
// shows after as many steps with the same input.
TEST_F(FlowTest, FastForwardRunsThreeStepsAFrameAndShowsTheWorldAfterThem) {
  struct Row {
    bool fast;
    int frames;
    uint32_t ms;
    int ticks;  // clock ticks over the frames
  } rows[] = {
      {false, 90, 17, 90},  {true, 30, 17, 90},  {true, 90, 17, 270},
      {true, 30, 50, 90},   // slow frames: still three ticks each, no catching up
      {true, 1, 17, 3},     {false, 1, 17, 1},
  };
  LevelData long_level = basin_level();
  long_level.time_limit = 100;
  uint64_t shown_after_90_steps[2] = {0, 0};
  for (const Row &r : rows) {
    TearDown();
    start(long_level, 2);
    to_play();
    frame_ms = r.ms;
    const float ticks_before = level_ticks;
    if (r.fast) events.push_back({INPUT_KEY_DOWN, KEY_F, 'f', 0});
    frames(r.frames);
    if (r.fast) events.push_back({INPUT_KEY_UP, KEY_F, 0, 0});
    EXPECT_EQ(int(level_ticks - ticks_before), r.ticks) << (r.fast ? "fast " : "") << r.frames;
    ASSERT_EQ(level_step, STEP_PLAY);
    if (r.ticks == 90 && r.ms == 17) shown_after_90_steps[r.fast] = shown_frame_hash();
  }
  EXPECT_EQ(shown_after_90_steps[0], shown_after_90_steps[1]);
}

// A fast frame shows what the third of three normal frames with the same input shows, to
// the end of the attempt: the picture of the last step that composed the view, also when
// the frame's last step has no water step (16 ms frames) or the time runs out in the
// middle of a fast frame.
TEST_F(FlowTest, AFastFrameShowsWhatTheThirdOfThreeNormalFramesShows) {
  struct Row {
    std::vector<uint32_t> ms;  // frame times of the fast run, repeated
    int x, y;                  // the pointer, held still
    int click_at;              // the fast frame (and its three normal frames) of a click, or -1
  } rows[] = {
      {{17}, 100, 150, -1},  {{16}, 100, 150, -1}, {{16, 17, 17}, 100, 150, -1}, {{8, 17}, 100, 150, -1},
      {{16, 17, 17}, 280, 40, -1},  // over the end button: its label on every frame
      {{17}, 60, 120, 60},          // a bar under the spring: every step of a fast frame takes the press
  };
  for (const Row &r : rows) {
    std::vector<uint64_t> shown[2];
    for (int fast = 0; fast < 2; ++fast) {
      TearDown();
      start(basin_level(), 2);
      to_play();
      frame();         // the start click is seen released
      press(290, 85);  // the bar, so that the pointer and the outline follow the clock
      frame();
      release();
      mouse_x = r.x;
      mouse_y = r.y;
      if (fast) events.push_back({INPUT_KEY_DOWN, KEY_F, 'f', 0});
      for (int k = 0; level_step == STEP_PLAY && k < 1000; ++k) {
        frame_ms = r.ms[k % r.ms.size()];
        mouse_buttons = k == r.click_at ? 1 : 0;
        frames(fast ? 1 : 3);
        // The pixels only: after the attempt ends, the rest of three normal frames fades
        // the palette further than the one fast frame does.
        static const uint8_t no_colours[256][4] = {};
        shown[fast].push_back(frame_hash(frame_buffer, no_colours));
        // And the world behind it: the map and the bars' and bombs' timers.
        uint64_t world = level_step == STEP_PLAY ? collision_map_hash() : 0;
        for (int i = 0; level_step == STEP_PLAY && i < placed_tool_count; ++i)
          world = world * 31 + uint64_t(placed_tools[i].timer * 1000);
        shown[fast].push_back(world);
      }
      key_fast = 0;
      ASSERT_TRUE(last_attempt.finished);
    }
    ASSERT_EQ(shown[0].size(), shown[1].size()) << r.ms.size() << " " << r.x;
    for (size_t k = 0; k < shown[0].size(); ++k)
      ASSERT_EQ(shown[0][k], shown[1][k]) << (k % 2 ? "world" : "picture") << " of fast frame " << k / 2 << ", ms "
                                          << r.ms[0] << ", pointer " << r.x << "," << r.y;
  }
}

// A bomb paused just before the step that shows its blast's first picture: the pause shows
// that picture without a sound, and the blast is heard once, when play goes on.
TEST_F(FlowTest, ABombPausedAsItsBlastBeginsIsHeardOnce) {
  to_play();
  frame();
  press(290, 130);  // the bomb icon
  frame();
  release();
  frame();
  press(160, 120);
  frame();
  release();
  frame();
  ASSERT_EQ(placed_tool_count, 1);
  for (int i = 0; i < 200 && placed_tools[0].timer >= 16; ++i) frame();
  ASSERT_EQ(int(placed_tools[0].timer), 15);
  sound_log_on = true;
  sound_log_count = 0;
  tap(KEY_P);
  frames(6);
  EXPECT_EQ(sound_log_count, 0) << "paused: no blast yet";
  tap(KEY_P);
  frames(4);
  EXPECT_EQ(std::count(sound_log, sound_log + sound_log_count, int(SOUND_EXPLOSE)), 1);
  sound_log_on = false;
  sound_log_count = 0;
}

// The map closed in a frame without a water step (8 ms frames: every other frame) leaves
// nothing of itself on the view: the view is composed afresh after a frame with the map.
TEST_F(FlowTest, TheMapClosedInAFrameWithoutWaterLeavesNothingOnTheView) {
  for (int phase = 0; phase < 2; ++phase) {
    TearDown();
    start(basin_level(), 2);
    to_play();
    frame();
    frame_ms = 8;
    frames(10 + phase);
    const MapRect r = level_map_rect(level_w, level_h);
    auto ring_shown = [&]() {  // the map's white frame, down its left side
      for (int y = r.y - 2; y <= r.y + r.h + 1; ++y)
        if (frame_buffer[y * 320 + r.x - 2] != 255) return false;
      return true;
    };
    tap(KEY_M);
    frame();
    ASSERT_TRUE(ring_shown()) << phase;
    frames(3);
    tap(KEY_M);
    frame();
    EXPECT_FALSE(ring_shown()) << "phase " << phase;
  }
}

TEST_F(FlowTest, FastForwardRunsTheSameStepsAsThreeNormalFrames) {
  // Input by game step: the bar, then a bar and a bomb on the playfield, the pointer
  // wandering. A fast frame takes the input of its step; three normal frames take it each.
  auto input_for = [&](int k) {
    mouse_x = 40 + (k * 7) % 180;
    mouse_y = 60 + (k * 3) % 120;
    mouse_buttons = 0;
    if (k == 3) { mouse_x = 290; mouse_y = 85; mouse_buttons = 1; }
    if (k == 8) { mouse_x = 120; mouse_y = 200 - 10; mouse_buttons = 1; }
    if (k == 12) { mouse_x = 290; mouse_y = 130; mouse_buttons = 1; }
    if (k == 16) { mouse_x = 60; mouse_y = 150; mouse_buttons = 1; }
  };
  AttemptOutcome outcome[2];
  for (int fast = 0; fast < 2; ++fast) {
    TearDown();
    start(basin_level(), 2);
    to_play();
    frame();
    for (int k = 0; k < 2000 && level_step == STEP_PLAY; ++k) {
      key_fast = fast ? 1 : 0;
      const int repeat = fast ? 1 : FAST_FORWARD_STEPS;
      for (int i = 0; i < repeat && level_step == STEP_PLAY; ++i) {
        input_for(k);
        frame();
      }
    }
    key_fast = 0;
    ASSERT_TRUE(last_attempt.finished) << fast;
    outcome[fast] = last_attempt;
  }
  EXPECT_EQ(outcome[0].arrived, outcome[1].arrived);
  EXPECT_EQ(outcome[0].ticks, outcome[1].ticks);
  EXPECT_EQ(outcome[0].won, outcome[1].won);
  EXPECT_EQ(outcome[0].map_hash, outcome[1].map_hash);
}

TEST_F(FlowTest, DoubleClickOnStartDoesNotEndTheAttemptAndTheEndButtonWorksAfterASecond) {
  to_ready();
  press(280, 15);
  frame();
  release();
  frames(3);
  press(280, 15);  // the second click of a double click
  frame();
  release();
  frame();
  EXPECT_EQ(level_step, STEP_PLAY);
  press(280, 15);  // held past the first second: still nothing until released
  frames(70);
  EXPECT_EQ(level_step, STEP_PLAY);
  release();
  frame();
  end_below_goal();
  EXPECT_TRUE(last_attempt.finished);
}

TEST_F(FlowTest, EndButtonShowsItsLabelWhileThePointerIsOverIt) {
  to_play();
  frames(3);
  mouse_x = 280;
  mouse_y = 30;
  frame();
  EXPECT_EQ(frame_buffer[7 * 320 + 261], 255);
  EXPECT_EQ(frame_buffer[59 * 320 + 314], 255);
  mouse_x = 128;
  mouse_y = 100;
  frame();
  EXPECT_NE(frame_buffer[7 * 320 + 261], 255);
}

TEST_F(FlowTest, PlacementPreviewShowsWhereTheBarStandsAndLeavesTheLayersAsTheyWere) {
  to_play();
  frame();
  const Layers terrain = snapshot();
  press(290, 85);  // the bar
  frame();
  release();
  mouse_x = 100;
  mouse_y = 150;
  frame();
  // The outline's dots lie round the bar's block (sheet columns 4..27 of rows 4..27 in the
  // test sheet): the left side is column 3 of the sprite, whose top-left is
  // (100 - 16, 150 - 32). The frame shows them where no water covers them.
  int dots = 0;
  for (int y = 118; y < 150; ++y) dots += frame_buffer[y * 320 + 84 + 3] == 255;
  EXPECT_GE(dots, 10);
  for (int i = 0; i < 120 && level_step == STEP_PLAY; ++i) {
    if (i == 60) {
      press(290, 130);  // the bomb
      frame();
      release();
    }
    mouse_x = (i * 37) % 300;
    mouse_y = (i * 23) % 210;
    if (mouse_x >= 261) mouse_x -= 60;
    frame();
    ASSERT_EQ(save_stack_used(), 0u) << i;
    ASSERT_TRUE(decor_kinds_cover_layers()) << i;
    const Layers now = snapshot();
    ASSERT_EQ(now.decor, terrain.decor) << i;
    ASSERT_EQ(now.mask, terrain.mask) << i;
  }
}

// ---- Words and figures drawn over the overview and the result pictures ------------------

namespace {

// True when `text` (scale `scale`, colour `colour`) stands centred on column cx from row y
// of the shown picture: writing it there once more changes nothing.
bool shows_text(int cx, int y, const char *text, int scale, uint8_t colour) {
  std::vector<uint8_t> again(frame_buffer, frame_buffer + PICTURE_SIZE);
  draw_small_text_centred(again.data(), 320, 320, 200, cx, y, text, scale, colour, -1);
  return std::memcmp(again.data(), frame_buffer, PICTURE_SIZE) == 0;
}

struct Language {
  char saved[32];
  explicit Language(const char *code) {
    std::memcpy(saved, language, sizeof saved);
    std::snprintf(language, sizeof language, "%s", code);
  }
  ~Language() { std::memcpy(language, saved, sizeof saved); }
};

}  // namespace

// The card is slim (two lines of the small font) and goes where it hides no source or
// drain: the basin's drain lies along the bottom of its overview, so its card is at the top.
TEST_F(FlowTest, OverviewCardShowsNumberNameAndGoalInThePlayersLanguage) {
  {
    std::ofstream ini(dir + "/Graphics/levels.ini");
    ini << "[Level 1]\r\nname=Basin\r\nname_fr=Bassin \xC3\xA0 \xC3\x89tages\r\n";
  }
  struct Row {
    const char *lang, *title, *goal;
  } rows[] = {
      {"en", "LEVEL 1 \u2013 Basin", "GOAL: 50% OF THE WATER IN 0:06"},
      {"fr", "NIVEAU 1 \u2013 Bassin \xC3\xA0 \xC3\x89tages", "BUT : 50 % DE L'EAU EN 0:06"},
  };
  for (const Row &r : rows) {
    Language lang(r.lang);
    release_level();
    level_pending = 1;
    frame();
    ASSERT_EQ(level_step, STEP_OVERVIEW);
    const uint8_t white = static_cast<uint8_t>(nearest_colour(current_palette, 1, 255, 255, 255, 255));
    // The basin level: 50 % in 5 x 72 ticks, 6 seconds.
    EXPECT_TRUE(shows_text(160, 4 + 3, r.title, 1, white)) << r.lang;
    EXPECT_TRUE(shows_text(160, 4 + 13, r.goal, 1, white)) << r.lang;
  }
  // Without the names file the card still gives the number and the goal.
  std::remove((dir + "/Graphics/levels.ini").c_str());
  Language lang("en");
  release_level();
  level_pending = 1;
  frame();
  const uint8_t white = static_cast<uint8_t>(nearest_colour(current_palette, 1, 255, 255, 255, 255));
  EXPECT_TRUE(shows_text(160, 4 + 3, "LEVEL 1", 1, white));
  EXPECT_TRUE(shows_text(160, 4 + 13, "GOAL: 50% OF THE WATER IN 0:06", 1, white));
  // The card covers 24 of the overview's 200 rows (it covered 48).
  int card_rows = 0;
  for (int y = 0; y < 200; ++y) card_rows += frame_buffer[y * 320 + 160 - 60] == white || frame_buffer[y * 320 + 160 - 61] == white;
  EXPECT_LE(card_rows, 24);

  // A level whose drain and source lie in its middle and top keeps the card at the bottom.
  LevelData middle = basin_level();
  for (int i = 0; i < middle.goal_count; ++i) middle.goals[i].y = 100;
  TearDown();
  start(middle, 2);
  frame();
  ASSERT_EQ(level_step, STEP_OVERVIEW);
  EXPECT_TRUE(shows_text(160, 200 - 4 - 24 + 3, "LEVEL 1", 1, white));
  EXPECT_TRUE(shows_text(160, 200 - 4 - 24 + 13, "GOAL: 50% OF THE WATER IN 0:06", 1, white));
}

// A level four screens wide whose source and drain lie in its left part: the overview shows
// that part (491 x 307 level pixels, shown 319 x 200), not the whole level shrunk to a
// quarter. The left wall, 4 pixels wide, comes out 3 pixels wide, not 1.
TEST_F(FlowTest, OverviewOfALargeLevelShowsThePartWithItsSourceAndDrain) {
  TearDown();
  dir = make_data_folder("flow", basin_level(), 2, 1280, 800);
  set_data_dir(dir.c_str());
  make_dir(dir + "/user");
  set_user_dir((dir + "/user").c_str());
  frame();
  ASSERT_EQ(level_step, STEP_OVERVIEW);
  ASSERT_EQ(level_w, 1280);
  const OverviewRect r = overview_rect(491, 307);
  ASSERT_EQ(r.w, 319);
  const int row = r.y + 100;  // a row of the level above its floor
  const uint8_t wall = frame_buffer[row * 320 + r.x];
  EXPECT_EQ(frame_buffer[row * 320 + r.x + 2], wall) << "the wall three pixels wide";
  EXPECT_NE(frame_buffer[row * 320 + r.x + 3], wall);
  // The floor (row 232 on) shows from 232 x 200 / 307 = row 151 of the picture.
  EXPECT_NE(frame_buffer[(r.y + 149) * 320 + r.x + 100], frame_buffer[(r.y + 153) * 320 + r.x + 100]);
  EXPECT_EQ(frame_buffer[(r.y + 153) * 320 + r.x + 100], frame_buffer[(r.y + 160) * 320 + r.x + 100]);
}

TEST_F(FlowTest, ResultPictureShowsTheAttemptsFigures) {
  Language lang("en");
  LevelData hard = basin_level();
  hard.required_percent = 100;
  hard.time_limit = 1;  // 72 ticks: play lasts 73
  TearDown();
  start(hard, 2);
  to_play();
  until_end();
  ASSERT_TRUE(last_attempt.finished);
  frames(40);
  ASSERT_EQ(level_step, STEP_RESULT);
  const uint8_t white = static_cast<uint8_t>(nearest_colour(current_palette, 1, 255, 255, 255, 255));
  char water[64];
  std::snprintf(water, sizeof water, "WATER %d%%  NEEDED 100%%", last_attempt.percent);
  EXPECT_TRUE(shows_text(160, 144, water, 2, white)) << water;
  EXPECT_TRUE(shows_text(160, 166, "TIME 0:01 OF 0:01", 2, white));
  EXPECT_FALSE(shows_text(160, 166, "TIME 0:02 OF 0:01", 2, white)) << "the check sees a wrong figure";
}

namespace {

// A records save that fails is told on the result screen in the player's language, not only
// on stderr; when the records are saved, the screen says nothing of it.
TEST_F(FlowTest, AFailedRecordsSaveIsToldOnTheResultScreen) {
  struct Row {
    const char *lang;
    bool save_fails;
    const char *line;
  } rows[] = {
      {"en", true, "RECORDS COULD NOT BE SAVED"},
      {"fr", true, "SCORES NON ENREGISTR\u00c9S"},
      {"en", false, "RECORDS COULD NOT BE SAVED"},
  };
  for (const Row &r : rows) {
    TearDown();
    start(basin_level(), 2);
    Language lang(r.lang);
    char records_path[1100];
    ASSERT_TRUE(records_file_path(records_path, sizeof records_path));
    const std::string lock = std::string(records_path) + ".lock";
    std::remove(lock.c_str());
    if (r.save_fails) {
      ASSERT_EQ(mkdir(lock.c_str(), 0755), 0);  // the save cannot be made
    }
    testing::internal::CaptureStderr();
    to_play();
    until_end();
    ASSERT_TRUE(last_attempt.won);
    frames(40);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(level_step, STEP_RESULT);
    const uint8_t white = static_cast<uint8_t>(nearest_colour(current_palette, 1, 255, 255, 255, 255));
    EXPECT_EQ(shows_text(160, 188, r.line, 1, white), r.save_fails) << r.lang << " " << r.save_fails;
    rmdir(lock.c_str());
    save_records();  // the next game starts with its records saved again
  }
}

}  // namespace

// ---- What the end button gives, the start hint, start while paused, the wall to come ------

namespace {

// True when the tag at the right edge of the view, its top at `top`, says `text`.
bool shows_tag(const char *text, int top) {
  const int w = small_text_width(text, 1) + 6;
  std::vector<uint8_t> again(frame_buffer, frame_buffer + PICTURE_SIZE);
  draw_small_text(again.data(), 320, 320, 200, 254 - w + 3, top + 2, text, 1, 255, -1);
  return std::memcmp(again.data(), frame_buffer, PICTURE_SIZE) == 0 && frame_buffer[top * 320 + 254 - w] == 255 &&
         frame_buffer[(top + 1) * 320 + 254 - w + 1] == 254;
}

}  // namespace

// The end button says what ending now gives. Below the goal its first press only asks and
// a second press ends the attempt as lost; with the goal reached one press wins.
TEST_F(FlowTest, EndButtonSaysWhatEndingGivesAndAsksOnceBeforeLosing) {
  struct Row {
    const char *lang, *lost, *ask, *won;
  } rows[] = {
      {"en", "END \u2013 LOST", "LOSE? CLICK AGAIN", "END \u2013 WON"},
      {"fr", "FIN \u2013 PERDU", "PERDRE ? RECLIQUEZ", "FIN \u2013 GAGN\u00c9"},
  };
  for (const Row &r : rows) {
    Language lang(r.lang);
    TearDown();
    start(basin_level(), 2);
    to_play();
    frames(END_BUTTON_GUARD_TICKS + 1);
    ASSERT_LT(arrived_percent(), required_percent);
    mouse_x = 280;
    mouse_y = 40;
    frame();
    EXPECT_TRUE(shows_tag(r.lost, 27)) << r.lang;
    press(280, 40);
    frame();
    EXPECT_EQ(level_step, STEP_PLAY) << "the first press below the goal only asks";
    EXPECT_TRUE(shows_tag(r.ask, 27)) << r.lang;
    frames(10);
    EXPECT_EQ(level_step, STEP_PLAY) << "holding the button is not a second press";
    release();
    mouse_x = 100;  // leaving the button forgets the question
    frame();
    mouse_x = 280;
    frame();
    EXPECT_TRUE(shows_tag(r.lost, 27)) << r.lang;
    press(280, 40);
    frame();
    release();
    frame();
    ASSERT_EQ(level_step, STEP_PLAY);
    press(280, 40);
    frame();
    EXPECT_GE(level_step, STEP_FADE_OUT) << "the second press ends";
    EXPECT_EQ(last_attempt.won, 0);

    // Once enough water has arrived, a single press wins.
    TearDown();
    start(basin_level(), 2);
    to_play();
    for (int i = 0; i < 400 && arrived_percent() < required_percent; ++i) frame();
    ASSERT_GE(arrived_percent(), required_percent);
    mouse_x = 280;
    mouse_y = 40;
    frame();
    ASSERT_EQ(level_step, STEP_PLAY);
    EXPECT_TRUE(shows_tag(r.won, 27)) << r.lang;
    press(280, 40);
    frame();
    EXPECT_GE(level_step, STEP_FADE_OUT);
    EXPECT_EQ(last_attempt.won, 1);
  }
}

namespace {
bool shows_digit(int x, int y, int d);
}  // namespace

// Before START: a click on the level in the ready step, or on a tool while paused there,
// says that play begins with START; START while paused begins play, still paused, so that
// tools can be placed before the water runs.
TEST_F(FlowTest, BeforeStartAClickSaysSoAndStartWhilePausedBeginsPlayPaused) {
  Language lang("en");
  struct Row {
    bool paused;
    int x, y;
    bool hint;
  } rows[] = {
      {false, 100, 100, true},   // on the level
      {true, 100, 100, true},    // on the level, paused
      {true, 290, 130, true},    // on the bomb icon, paused
      {false, 290, 62, false},   // on the panel between the buttons: nothing to say
  };
  for (const Row &r : rows) {
    TearDown();
    start(basin_level(), 2);
    to_ready();
    if (r.paused) {
      pause_pressed = 1;
      frame();
    }
    mouse_x = r.x;
    mouse_y = r.y;
    frame();
    EXPECT_FALSE(shows_tag("START FIRST \u2192", 9)) << r.x << "," << r.y;
    press(r.x, r.y);
    frame();
    release();
    frame();
    EXPECT_EQ(level_step, STEP_READY) << r.x << "," << r.y;
    EXPECT_EQ(shows_tag("START FIRST \u2192", 9), r.hint) << r.paused << " " << r.x << "," << r.y;
    frames(100);
    EXPECT_FALSE(shows_tag("START FIRST \u2192", 9)) << "the word goes after a while";
  }
  // Start while paused: play, still paused; a bar chosen and placed waits for P.
  TearDown();
  start(basin_level(), 2);
  to_ready();
  pause_pressed = 1;
  frame();
  press(280, 15);
  frame();
  release();
  EXPECT_EQ(level_step, STEP_PLAY);
  EXPECT_EQ(game_paused, 1);
  mouse_x = 200;  // the pointer off the panel's figures
  mouse_y = 150;
  frames(20);
  EXPECT_EQ(level_ticks, 0) << "the clock waits";
  // The panel shows play (the status block with the time left, 0360), not the start button.
  EXPECT_TRUE(shows_digit(291, 19, 0) && shows_digit(297, 19, 3) && shows_digit(303, 19, 6) &&
              shows_digit(309, 19, 0));
  press(290, 85);  // the bar
  frame();
  release();
  frame();
  press(100, 150);
  frame();
  release();
  frame();
  EXPECT_EQ(placed_tool_count, 1);
  EXPECT_EQ(placed_tools[0].timer, PLACED_TOOL_TIMER);
  tap(KEY_P);
  frames(5);
  EXPECT_GT(level_ticks, 0);
  EXPECT_LT(placed_tools[0].timer, PLACED_TOOL_TIMER);
}

// A released brick line stays in sight until its bricks are laid: paused right after the
// release, the view shows a dashed white and black line where the wall will stand.
TEST_F(FlowTest, AReleasedBrickLineIsShownUntilItsBricksAreLaid) {
  to_play();
  frame();
  pause_pressed = 1;
  frame();
  press(290, 173);  // the brick icon
  frame();
  release();
  frame();
  press(40, 60);
  frame();
  mouse_x = 120;
  frames(2);  // the line follows the pointer at the end of a frame and is shown in the next
  // While dragging: dots of white in black every eight pixels along row 60.
  int centres = 0;
  for (int x = 42; x < 120; ++x) centres += frame_buffer[60 * 320 + x] == 255 && frame_buffer[59 * 320 + x] == 254;
  EXPECT_GE(centres, 8);
  release();
  frame();
  ASSERT_EQ(brick_line_state, -2);
  auto marked = [] {
    int n = 0;
    for (int x = 40; x < 122; ++x) n += frame_buffer[60 * 320 + x] == 255 || frame_buffer[60 * 320 + x] == 254;
    return n;
  };
  frames(3);
  EXPECT_GE(marked(), 70) << "the whole line, paused";
  tap(KEY_P);
  frames(30);
  const int half = marked();
  EXPECT_LT(half, 60) << "bricks laid take the line's place";
  EXPECT_GT(half, 10);
  for (int i = 0; i < 200 && brick_line_state != -1; ++i) frame();
  frame();
  EXPECT_LT(marked(), 5) << "nothing left once the wall stands";
}

// ---- The clear look ---------------------------------------------------------------------

namespace {

struct ClearLook {
  int saved = clear_look;
  explicit ClearLook(int on) { clear_look = on; }
  ~ClearLook() { clear_look = saved; }
};

// True when the panel's small digit `d` stands at (x, y) of the shown picture.
bool shows_digit(int x, int y, int d) {
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 6; ++i) {
      const uint8_t v = desktop[(176 + j) * DESKTOP_WIDTH + 6 * d + i];
      if (v != 0 && frame_buffer[(y + j) * 320 + x + i] != v) return false;
    }
  return true;
}

}  // namespace

// The clear look, through the frames of an attempt: the time left as minutes:seconds, a
// goal-reached panel that stays lit, bricks in the panel's browns, the result figures on a
// dark plate. Off, each is as the design draws it.
TEST_F(FlowTest, ClearLookDrawsTimeBricksGoalAndFiguresPlainly) {
  for (int on : {0, 1}) {
    ClearLook look(on);
    TearDown();
    start(basin_level(), 2);
    to_ready();
    // The ready step's time card: 360 ticks, "0:06" in the big digits (the design: 360).
    auto big = [](int x, int d) {  // big digit d at card column x (the card shows at 256 + x - 128)
      for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 12; ++i) {
          const uint8_t v = desktop[(184 + j) * DESKTOP_WIDTH + 12 * d + i];
          if (v != 0 && frame_buffer[(42 + j) * 320 + 256 + x - 128 + i] != v) return false;
        }
      return true;
    };
    mouse_x = 200;
    mouse_y = 150;
    frame();
    if (on)
      EXPECT_TRUE(big(139, 0) && big(157, 0) && big(169, 6));
    else
      EXPECT_TRUE(big(142, 3) && big(154, 6) && big(166, 0));
    press(280, 15);
    frame();
    release();
    mouse_x = 290;
    mouse_y = 195;
    frames(30);
    // 360 ticks, 30 played: 330 left, 5.5 seconds shown as 0:06 (the design: 0330).
    const int left = 360 - static_cast<int>(level_ticks);
    ASSERT_GT(left, 300);
    if (on) {
      EXPECT_TRUE(shows_digit(291, 19, 0) && shows_digit(303, 19, 0) && shows_digit(309, 19, 6)) << left;
      EXPECT_NE(frame_buffer[21 * 320 + 299], frame_buffer[20 * 320 + 299]) << "the colon";
    } else {
      EXPECT_TRUE(shows_digit(291, 19, 0) && shows_digit(297, 19, left / 100) &&
                  shows_digit(303, 19, left / 10 % 10) && shows_digit(309, 19, left % 10))
          << left;
    }
    // A short wall of bricks: the brick tool, a line, play lays it.
    press(290, 173);
    frame();
    release();
    frame();
    press(150, 40);
    frame();
    mouse_x = 170;
    frame();
    release();
    for (int i = 0; i < 60 && brick_line_state != -1; ++i) frame();
    mouse_x = 290;
    mouse_y = 195;
    frames(2);
    int brown = 0, water = 0;
    for (int y = 38; y < 44; ++y)
      for (int x = 148; x < 172; ++x) {
        const uint8_t v = frame_buffer[y * 320 + x];  // the line was drawn on the screen
        brown += v >= 250 && v <= 253;
        water += v >= 0xCB && v <= 0xDA;
      }
    if (on) {
      EXPECT_GT(brown, 40);
      EXPECT_EQ(water, 0);
    } else {
      EXPECT_EQ(brown, 0);
      EXPECT_GT(water, 40);
    }
    // The goal reached: the status block blinks in the design, stays lit in the clear look.
    for (int i = 0; i < 400 && arrived_percent() < required_percent; ++i) frame();
    ASSERT_GE(arrived_percent(), required_percent);
    std::vector<std::vector<uint8_t>> icons;
    for (int i = 0; i < 40 && level_step == STEP_PLAY; ++i) {
      frame();
      std::vector<uint8_t> icon;
      for (int y = 36; y < 56; ++y)
        for (int x = 262; x < 282; ++x) icon.push_back(frame_buffer[y * 320 + x]);
      if (std::find(icons.begin(), icons.end(), icon) == icons.end()) icons.push_back(icon);
    }
    EXPECT_EQ(icons.size(), on ? 1u : 2u);
    // The result picture: figures on a dark plate, or straight on the picture.
    until_end();
    frames(40);
    ASSERT_EQ(level_step, STEP_RESULT);
    const int ink = nearest_colour(current_palette, 1, 255, 0, 0, 0);
    int plate = 0;
    for (int y = 140; y < 184; ++y) plate += frame_buffer[y * 320 + 10] == ink;
    EXPECT_EQ(plate, on ? 44 : 0);
  }
}

// ---- The level's map and the jump keys --------------------------------------------------

// M (or Tab) shows the whole level over the view with its drain, its source and the view's
// frame marked; a click on the map moves the view there and closes it, and is no click for
// the tools or the start hint. Closed, the view is as before.
TEST_F(FlowTest, MapShowsTheLevelItsMarksAndAClickMovesTheView) {
  to_ready();
  mouse_x = 290;
  mouse_y = 150;
  frames(2);
  ASSERT_EQ(view_x, 0);
  ASSERT_EQ(view_y, 0);
  const std::vector<uint8_t> before(frame_buffer, frame_buffer + PICTURE_SIZE);
  tap(KEY_M);
  frame();
  ASSERT_EQ(map_open, 1);
  // The basin level is 320 x 240: the map is 248 x 186, in the middle of the view.
  const MapRect r = level_map_rect(320, 240);
  EXPECT_EQ(r.w, 248);
  EXPECT_EQ(r.h, 186);
  EXPECT_EQ(r.x, 4);
  EXPECT_EQ(r.y, 7);
  auto at = [&](int lx, int ly) {
    return frame_buffer[(r.y + ly * r.h / 240) * 320 + r.x + lx * r.w / 320];
  };
  EXPECT_EQ(at(60, 231), 249) << "the drain (cells 20..40 of row 231) in green";
  EXPECT_EQ(at(60, 20), 255) << "the source at cell 30, row 20, a white cross";
  EXPECT_EQ(frame_buffer[r.y * 320 + r.x], 255) << "the view's frame starts at the top-left";
  int differs = 0;
  for (int i = 0; i < 200 * 320; ++i) differs += frame_buffer[i] != before[i] && i % 320 < 256;
  EXPECT_GT(differs, 10000) << "the map covers the view";
  // A click on the drain: the view centres on it (as far as the level allows).
  press(r.x + 60 * r.w / 320, r.y + 231 * r.h / 240);
  frame();
  EXPECT_EQ(map_open, 0);
  EXPECT_EQ(view_y, 40);
  frames(3);
  release();
  frame();
  EXPECT_EQ(level_step, STEP_READY) << "the map's click starts nothing";
  EXPECT_FALSE(shows_tag("START FIRST \u2192", 9)) << "nor says anything";
  // Tab opens it again; M closes it: the ready view, moved, without the map.
  tap(KEY_TAB);
  frame();
  EXPECT_EQ(map_open, 1);
  tap(KEY_M);
  frame();
  EXPECT_EQ(map_open, 0);
  for (int y = 0; y < 200; ++y) ASSERT_NE(frame_buffer[y * 320 + r.x - 2], 255) << "no frame left at row " << y;
}

// D jumps the view to the next drain, S to the next source, going round; the cells of one
// drain count once. The same input gives the same frames.
TEST_F(FlowTest, JumpKeysGoRoundTheDrainsAndSourcesAndReplayTheSame) {
  LevelData two = basin_level();
  two.goal_count = 0;
  for (int x = 20; x <= 30; ++x) two.goals[two.goal_count++] = {x, 231};       // drain A, bottom left
  for (int x = 140; x <= 150; ++x) two.goals[two.goal_count++] = {x, 100};     // drain B, right
  two.sources[1] = {150, 10, -1};
  two.source_count = 2;
  std::vector<uint64_t> runs[2];
  for (int run = 0; run < 2; ++run) {
    TearDown();
    start(two, 2);
    to_play();
    struct Step {
      int key, view_x, view_y;
    } steps[] = {
        {KEY_D, 0, 40},   // drain A: (50, 231), the view held at the level's corner
        {KEY_D, 64, 0},   // drain B: (290, 100): view x 290 - 128 = 162, held at 320 - 256 = 64
        {KEY_D, 0, 40},   // round again to A
        {KEY_S, 0, 0},    // the first source (60, 20)
        {KEY_S, 64, 0},   // the second (300, 10)
        {KEY_S, 0, 0},
    };
    for (const Step &s : steps) {
      tap(s.key);
      frame();
      EXPECT_EQ(view_x, s.view_x) << s.key;
      EXPECT_EQ(view_y, s.view_y) << s.key;
      runs[run].push_back(shown_frame_hash());
    }
    tap(KEY_M);
    frames(3);
    runs[run].push_back(shown_frame_hash());
  }
  EXPECT_EQ(runs[0], runs[1]);
}

// ---- Hints ------------------------------------------------------------------------------

// After two lost attempts in a row the ready step offers a hint: H shows the first action of
// the level's solution (the tool's name and a ring at its place, the view moved there) for
// a few seconds, a second H the next one. An attempt helped by a hint keeps no record.
TEST_F(FlowTest, AfterTwoLossesHShowsTheSolutionsActionsAndTheAttemptKeepsNoRecord) {
  Language lang("en");
  {
    std::ofstream ini(dir + "/Graphics/hints.ini");
    ini << "[Level 1]\r\nhint=bar 200 150; bricks 40 60 120 60\r\n";
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    to_ready();
    EXPECT_FALSE(shows_tag("H: HINT", 45)) << "not offered before two losses";
    tap(KEY_H);
    frame();
    EXPECT_EQ(hint_used, 0);
    press(280, 15);
    frame();
    release();
    frames(END_BUTTON_GUARD_TICKS + 1);
    end_below_goal();
    release();
    ASSERT_GE(level_step, STEP_FADE_OUT);
    frames(40);
    press(10, 10);
    frame();
    release();
    frames(40);
  }
  ASSERT_EQ(losses_here, 2);
  ASSERT_EQ(level_step, STEP_OVERVIEW);
  press(128, 100);
  frame();
  release();
  mouse_x = 290;
  mouse_y = 150;
  frames(20);
  ASSERT_EQ(level_step, STEP_READY);
  EXPECT_TRUE(shows_tag("H: HINT", 45));
  tap(KEY_H);
  frame();
  EXPECT_EQ(hint_used, 1);
  // The bar's place, (200, 150), is in the view; the ring's rightmost point and the name.
  const int x = 200 - view_x, y = 150 - view_y;
  EXPECT_EQ(frame_buffer[y * 320 + x + 9], 255);
  EXPECT_TRUE(shows_text(x + 12 + small_text_width("BAR HERE", 1) / 2, y - 4, "BAR HERE", 1, 255));
  EXPECT_TRUE(shows_tag("H: NEXT HINT", 45));
  tap(KEY_H);
  frame();
  const int bx = 80 - view_x, by = 60 - view_y;  // the middle of the bricks' line
  EXPECT_TRUE(frame_buffer[by * 320 + bx] == 255 || frame_buffer[by * 320 + bx] == 254);
  EXPECT_FALSE(shows_tag("H: NEXT HINT", 45)) << "no third hint";
  frames(10);
  // Play begins with the hint still over the view; it goes after a few seconds, counted on
  // in play as in the ready step.
  press(280, 15);
  frame();
  release();
  EXPECT_TRUE(frame_buffer[by * 320 + bx] == 255 || frame_buffer[by * 320 + bx] == 254);
  frames(HINT_FRAMES);
  EXPECT_FALSE(frame_buffer[by * 320 + bx] == 255 || frame_buffer[by * 320 + bx] == 254)
      << "the hint goes after a few seconds";
  // Won with the hint's help: no record.
  until_end();
  ASSERT_TRUE(last_attempt.won);
  EXPECT_EQ(records[0].amount, -1);
  EXPECT_EQ(level_result, RESULT_WON);
  EXPECT_EQ(losses_here, 0);
}
