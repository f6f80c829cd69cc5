// The flow of one level attempt, one frame per call: loading, the overview, the ready
// step, play with the water, the clock and the tools, the end of the attempt, the result.
#include "play/level_flow.h"

#include <cstdio>
#include <cstring>

#include "shell/pictures.h"
#include "frontend/records.h"
#include "level/level_setup.h"
#include "objects/arrows.h"
#include "objects/bonuses.h"
#include "objects/brick_line.h"
#include "objects/doors.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "objects/tools.h"
#include "shell/config.h"
#include "shell/display.h"
#include "shell/input.h"
#include "shell/paths.h"
#include "shell/random.h"
#include "shell/sound.h"
#include "shell/startup.h"

int current_level = 1;
int level_pending = 1;
int game_exit_status = 0;
int level_step = STEP_LOAD_PICTURE;
float level_fade = 0;
int level_fade_step = 2;
float clock_accum = 0;
float water_accum = 0;
float scroll_accum = 0;
int start_click_held = 0;
int level_result = RESULT_FAILED;
int game_completed = 0;
AttemptOutcome last_attempt = {};
int attempts_ended = 0;

namespace {

// Set by a step that leaves the level; run_level hands it to the screens.
LevelExit exit_asked = LEVEL_STAYS;

bool fade_in_range(float f) { return f >= 0 && f <= 32; }

int applied_fade = -1;  // the fade level last uploaded by the overview, ready and play steps

// Uploads the palette at the current fade level and moves the fade on by frame time. A
// fade-in whose steps jump over 32 (at 16 ms frames they run 30.7, 32.6, ...) is shown at
// full colour once more, so the level is never left a shade darker for the whole attempt.
void scaled_fade_step(const uint8_t *palette) {
  int level = -1;
  if (fade_in_range(level_fade))
    level = static_cast<int>(level_fade);
  else if (level_fade > 32 && level_fade_step > 0 && applied_fade >= 0 && applied_fade < 32)
    level = 32;
  if (level >= 0) {
    fade_palette(palette, level);
    applied_fade = level;
  }
  level_fade += level_fade_step * frame_delta;
}

// Gathers this frame's time toward the clock tick, the water step or the scroll step and
// says whether one is due. At most one step runs per frame (no catching up after a
// stall), but up to one unit of time is carried into the next frame. Dropping the rest
// outright, as a plain reset does, loses a step whenever a short frame comes after a step:
// at 60 frames a second the millisecond timer gives frames of 16, 17 and 17 ms, and the
// clock and the water would run at two thirds of their speed (at 62.5 frames a second the
// clock at half).
bool step_due(float &accum) {
  accum += frame_delta;
  if (!(accum >= 1)) return false;
  accum -= 1;
  if (!(accum <= 1)) accum = 1;
  return true;
}

void menu_picture_path(char *out, size_t size, const char *file) {
  std::snprintf(out, size, "%s%s", menu_path, file);
}

// Stage B: loads the level of current_level. Returns false when it could not be set up.
// A missing level file ends the game with a failure status (the message has been
// printed). After an allocation failure the report has released every buffer; the shell's
// buffers are allocated again and the game goes back to the menu, where the player may
// try again; only when even they cannot be had does the game end. A refused level file
// also goes back to the menu.
bool load_level() {
  clock_accum = water_accum = scroll_accum = 0;
  char path[64];
  std::snprintf(path, sizeof path, "Graphics\\Nivo%d.qmx", current_level);
  const LevelSetupResult r = setup_level(path);
  if (r != SETUP_OK) {
    if (r == SETUP_FILE_MISSING || (r == SETUP_NO_MEMORY && !allocate_global_buffers())) {
      game_exit_status = 1;
      running = 0;
    } else {
      exit_asked = LEVEL_LEFT;
    }
    return false;
  }
  draw_panel_start_figures();
  reset_level_objects();
  start_click_held = 0;
  game_completed = 0;
  level_pending = 0;
  level_step = STEP_LOAD_PICTURE;
  char music[64];
  std::snprintf(music, sizeof music, "sounds\\level%d.mod", cosmetic_random() % 9 + 1);
  change_music(music);
  return true;
}

void step_load_picture() {
  level_fade_step = 2;
  level_fade = 0;
  applied_fade = -1;
  char path[256];
  menu_picture_path(path, sizeof path, "fond.pcx");
  load_pcx(path, frame_buffer, current_palette, 0, PICTURE_SIZE);
  std::memcpy(current_palette + 192 * 3, current_palette, 32 * 3);
  std::memcpy(current_palette, qmx_palette, 192 * 3);
  fade_palette(current_palette, 0);
  for (uint8_t &p : frame_buffer) p = static_cast<uint8_t>(p + 192);
  const OverviewRect r = overview_rect(level_w, level_h);
  if (r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= PICTURE_WIDTH &&
      r.y + r.h <= PICTURE_HEIGHT)
    draw_overview(frame_buffer + r.y * PICTURE_WIDTH + r.x, r.w, r.h);
  present_frame(frame_buffer);
  key_return = 0;
  mouse_buttons = 0;
  level_step = STEP_OVERVIEW;
}

void step_overview() {
  scaled_fade_step(current_palette);
  present_frame(frame_buffer);
  if (key_return || mouse_buttons) {
    level_fade_step = -2;
    level_fade = 32;
  } else if (level_fade <= 0) {
    level_fade = 0;
    key_return = 0;
    mouse_buttons = 0;
    level_fade_step = 2;
    level_step = STEP_READY;
  }
}

void scroll_step() {
  if (step_due(scroll_accum)) scroll_view(mouse_buttons, mouse_x, mouse_y);
}

void step_ready() {
  scaled_fade_step(qmx_palette);
  if (step_due(clock_accum)) update_panel(0);
  bool start = false;
  if (mouse_buttons == 1) {
    if (in_start_button(mouse_x, mouse_y)) {
      start_click_held = 1;
      start = true;
    } else if (in_tool_button(mouse_x, mouse_y)) {
      start = true;
    }
  }
  const int mx = mouse_x, my = mouse_y;
  draw_pass = 1;
  draw_lifts();
  draw_bonuses();
  draw_doors();
  draw_arrows();
  draw_cursor(mx, my);
  compose_view(view_x, view_y, frame_buffer, PICTURE_WIDTH);
  present_frame(frame_buffer);
  draw_pass = 0;
  draw_cursor(mx, my);
  draw_arrows();
  draw_doors();
  draw_bonuses();
  draw_lifts();
  scroll_step();
  if (start) level_step = STEP_PLAY;
}

void end_attempt() {
  const int percent = arrived_percent();
  const bool won = percent >= required_percent;
  last_attempt.finished = 1;
  last_attempt.level = current_level;
  last_attempt.won = won ? 1 : 0;
  last_attempt.arrived = arrived_drops;
  last_attempt.total = drop_total;
  last_attempt.percent = percent;
  last_attempt.required = required_percent;
  last_attempt.ticks = static_cast<int>(level_ticks);
  last_attempt.map_hash = collision_map_hash();
  ++attempts_ended;

  const int arrived = arrived_drops;
  const float ticks = level_ticks;
  release_level();
  level_fade = 32;
  level_fade_step = -1;
  level_step = STEP_FADE_OUT;
  if (!won) {
    level_result = RESULT_FAILED;
    return;
  }
  // The new-record rule keeps records and the file unchanged after a level-select start
  // and for levels without a place in the table; it still reports the record.
  const bool record = record_level_result(current_level, arrived, ticks) != 0;
  level_result = record ? RESULT_RECORD : RESULT_WON;
  // After the last level there is no next one to load: the game is complete, the
  // player's level stays on the last level and the result leads back to the menu.
  if (next_level_exists(current_level))
    current_level += 1;
  else
    game_completed = 1;
}

// Returns true when the attempt ended in this frame.
bool step_play() {
  // Play that started during the ready step's fade-in finishes that fade, rather than
  // staying dim for the whole attempt.
  if (level_fade_step > 0 && applied_fade < 32) scaled_fade_step(qmx_palette);
  if (mouse_buttons == 0) start_click_held = 0;
  if (step_due(clock_accum)) {
    const int t = update_panel(1);
    if (t == 0) {
      end_attempt();
      return true;
    }
  }
  const int mx = mouse_x, my = mouse_y;
  if (mouse_buttons == 1 && start_click_held == 0 && in_end_button(mx, my)) {
    end_attempt();
    return true;
  }
  update_lifts();
  update_bonuses();
  update_doors();
  update_placed_tools();

  draw_pass = 1;
  draw_lifts();
  draw_bonuses();
  draw_doors();
  draw_placed_tools();
  draw_cursor(mx, my);
  if (step_due(water_accum)) {
    const unsigned r = static_cast<unsigned>(gameplay_random());
    const int first_right = static_cast<int>((r + static_cast<unsigned>(my) + static_cast<unsigned>(mx)) & 1u);
    arrived_drops += water_step(drops, active_drops, first_right);
    draw_water(drops, active_drops, view_x, view_y);
    compose_view(view_x, view_y, frame_buffer, PICTURE_WIDTH);
    erase_water(active_drops);
  }
  present_frame(frame_buffer);
  draw_pass = 0;
  draw_cursor(mx, my);
  draw_placed_tools();
  draw_doors();
  draw_bonuses();
  draw_lifts();
  scroll_step();
  handle_tool_mouse(mouse_buttons, mx, my);
  return false;
}

void step_fade_out() {
  if (fade_in_range(level_fade)) fade_palette(qmx_palette, static_cast<int>(level_fade));
  level_fade += level_fade_step;
  if (level_fade <= -1) {
    key_return = 0;
    mouse_buttons = 0;
    level_fade = 0;
    level_fade_step = 1;
    level_step = STEP_RESULT_LOAD;
  }
}

void step_result_load() {
  update_player_level(current_level);
  const char *picture = "failed.pcx";
  const char *music = "sounds\\lloose.mod";
  if (game_completed) {
    picture = "welldone.pcx";  // the end of the game
    music = "sounds\\lwin.mod";
  } else if (level_result == RESULT_WON) {
    picture = "succed.pcx";
    music = "sounds\\lwin.mod";
  } else if (level_result == RESULT_RECORD) {
    picture = "welldone.pcx";
    music = "sounds\\lwin.mod";
  }
  char path[256];
  menu_picture_path(path, sizeof path, picture);
  load_pcx(path, frame_buffer, current_palette, 0, PICTURE_SIZE);
  level_fade = 0;
  level_fade_step = 1;
  key_return = 0;
  mouse_buttons = 0;
  fade_palette(current_palette, 0);
  present_frame(frame_buffer);
  change_music(music);
  level_step = STEP_RESULT;
}

void step_result() {
  if (fade_in_range(level_fade)) fade_palette(current_palette, static_cast<int>(level_fade));
  level_fade += level_fade_step;
  const bool pressed = key_return || mouse_buttons;
  if (pressed && level_fade_step == 1) {
    if (game_completed) {
      // The last picture of the game: the screen state machine fades it out from full
      // colour and opens the menu.
      game_completed = 0;
      level_pending = 1;
      key_return = 0;
      mouse_buttons = 0;
      exit_asked = LEVEL_LEFT;
      return;
    }
    level_fade_step = -1;
    level_fade = 32;
  } else if (level_fade <= 0 && level_fade_step == -1) {
    level_pending = 1;
  }
}

} // namespace

void reset_attempt_outcome() { last_attempt = {}; }

void reset_level_objects() {
  reset_panel_clock();
  reset_tools();
  reset_brick_line();
  reset_doors_and_lifts();
  reset_bonuses();
  reset_arrows();
  draw_pass = 0;
}

void reset_level_flow() {
  level_step = STEP_LOAD_PICTURE;
  level_fade = 0;
  level_fade_step = 2;
  clock_accum = water_accum = scroll_accum = 0;
  start_click_held = 0;
  level_result = RESULT_FAILED;
  game_completed = 0;
  applied_fade = -1;
  ready_blink_short = ready_blink_long = 0;
  reset_attempt_outcome();
}

bool in_start_button(int x, int y) { return x >= 261 && x <= 314 && y >= 7 && y <= 23; }

bool in_tool_button(int x, int y) {
  if (x < 265 || x > 310) return false;
  return (y >= 65 && y <= 106) || (y >= 112 && y <= 149) || (y >= 155 && y <= 192);
}

bool in_end_button(int x, int y) { return x >= 261 && x <= 314 && y >= 7 && y <= 59; }

bool next_level_exists(int level) {
  if (level < 0 || level + 1 > RECORD_LEVELS) return false;
  char path[64];
  std::snprintf(path, sizeof path, "Graphics\\Nivo%d.qmx", level + 1);
  FILE *f = open_data_file(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

uint64_t collision_map_hash() {
  if (!schoc_base || level_w <= 0 || level_h <= 0) return 0;
  uint64_t h = 0xcbf29ce484222325ull;
  for (int y = 0; y < level_h; ++y) {
    const uint8_t *row = schoc_base + static_cast<long>(y) * schoc_stride;
    for (int x = 0; x < level_w / 2; ++x) {
      h ^= row[x];
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

LevelExit run_level() {
  exit_asked = LEVEL_STAYS;
  // A. Escape leaves to the menu; nothing else happens while it is held.
  if (key_escape) {
    if (level_pending == 0) {
      release_level();
      level_pending = 1;
      game_completed = 0;
      const bool playing = level_step == STEP_READY || level_step == STEP_PLAY || level_step == STEP_FADE_OUT;
      return playing ? LEVEL_LEFT_IN_PLAY : LEVEL_LEFT;
    }
    return LEVEL_STAYS;
  }
  // B. Level load.
  if (level_pending == 1 && !load_level()) return exit_asked;

  // The steps are tested in order, so a step that moves on is followed by the next one
  // in the same call.
  if (level_step == STEP_LOAD_PICTURE) step_load_picture();
  if (level_step == STEP_OVERVIEW) step_overview();
  if (level_step == STEP_READY) step_ready();
  if (level_step == STEP_PLAY) step_play();
  if (level_step == STEP_FADE_OUT) step_fade_out();
  if (level_step == STEP_RESULT_LOAD) step_result_load();
  if (level_step == STEP_RESULT) step_result();
  return exit_asked;
}
