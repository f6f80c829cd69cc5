// The flow of one level attempt, one frame per call: loading, the overview, the ready
// step, play with the water, the clock and the tools, the end of the attempt, the result.
#include "play/level_flow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/audio.h"
#include "shell/pictures.h"
#include "records/records.h"
#include "level/level_names.h"
#include "level/level_setup.h"
#include "objects/arrows.h"
#include "objects/bonuses.h"
#include "objects/brick_line.h"
#include "objects/doors.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "objects/tools.h"
#include "play/level_map.h"
#include "shell/config.h"
#include "device/display.h"
#include "shell/input.h"
#include "shell/paths.h"
#include "shell/random.h"
#include "shell/sound.h"
#include "shell/startup.h"
#include "video/raster.h"
#include "video/text.h"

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
int game_paused = 0;
int losses_here = 0;
int hints_given = 0;
int hint_used = 0;
AttemptOutcome last_attempt = {};
int attempts_ended = 0;

namespace {

// Set by a step that leaves the level; run_level hands it to the screens.
LevelExit exit_asked = LEVEL_STAYS;

// Colours of the words drawn over the view and the panel: the panel's white and its
// outline black, the same in every level's palette of play.
constexpr uint8_t PLAY_WHITE = 255, PLAY_INK = 254;
constexpr int RESULT_FIGURES_Y = 144;  // first row of the figures on a result picture
constexpr int OVERVIEW_CARD_H = 24;    // the overview's card: two lines of the small font

int end_press_blocked = 0;  // a press began in the end button's guard time, not yet released
int end_label_shown = 0;    // the last frame of play showed the end button's label
int end_press_used = 0;     // the press held now was taken by the end button (asked or ended)
int end_confirm = 0;        // the end button asked whether to lose; a second press ends
int start_hint_frames = 0;  // frames left of the "start first" tag beside the panel
int ready_press_used = 0;   // the press held now was handled by the ready step
int final_results_shown = 0;  // the last level's results were shown; the ending comes next
int started_paused = 0;     // play began in this frame from the paused ready step
int hint_level = 0;         // the level losses_here and hints_given count for
int hint_frames = 0;        // frames left of the hint shown
int hint_on = 0;            // the hint is on the picture of this frame
int start_hint_on = 0;      // the "start first" tag is on the picture of this frame
int picture_ready = 0;      // this frame's picture is in frame_buffer, to be presented
LevelHint hint_shown = {};  // the hint on the view
LevelHint level_hint_list[MAX_LEVEL_HINTS];
int level_hint_count = 0;

// The left button as play sees it: a press the map took is no press for the tools.
int held() { return map_press_taken ? 0 : mouse_buttons; }

bool in_view(int x, int y) { return x >= 0 && x < VIEW_WIDTH && y >= 0 && y < VIEW_HEIGHT; }

bool french() { return language[0] == 'f' && language[1] == 'r'; }
const char *say(const char *english, const char *french_text) {
  return french() ? french_text : english;
}

// The view with the water of the moment, without moving it.
void compose_play_view() {
  draw_water(drops, active_drops, view_x, view_y);
  compose_view(view_x, view_y, frame_buffer, PICTURE_WIDTH);
  erase_water(active_drops);
  draw_pending_bricks(frame_buffer, PICTURE_WIDTH, view_x, view_y);
}

// The end button, when the pointer is over it: a white frame round it, and beside it, over
// the edge of the view, a tag that says what it does.
// Whether ending the attempt now would win it.
bool goal_reached() { return arrived_percent() >= required_percent; }

// A tag at the right edge of the view, its top at `top`, in the panel's white and ink.
void draw_view_tag(const char *text, int top) {
  uint8_t *fb = frame_buffer;
  const int w = small_text_width(text, 1) + 6, h = TEXT_GLYPH_H + 4;
  const int right = VIEW_WIDTH - 2;
  for (int y = top; y < top + h; ++y)
    for (int x = right - w; x < right; ++x) {
      const bool edge = y == top || y == top + h - 1 || x == right - w || x == right - 1;
      fb[y * PICTURE_WIDTH + x] = edge ? PLAY_WHITE : PLAY_INK;
    }
  draw_small_text(fb, PICTURE_WIDTH, PICTURE_WIDTH, PICTURE_HEIGHT, right - w + 3, top + 2, text, 1,
                  PLAY_WHITE, -1);
}

void draw_end_button_label() {
  uint8_t *fb = frame_buffer;
  for (int x = 261; x <= 314; ++x) {
    fb[7 * PICTURE_WIDTH + x] = PLAY_WHITE;
    fb[59 * PICTURE_WIDTH + x] = PLAY_WHITE;
  }
  for (int y = 7; y <= 59; ++y) {
    fb[y * PICTURE_WIDTH + 261] = PLAY_WHITE;
    fb[y * PICTURE_WIDTH + 314] = PLAY_WHITE;
  }
  // What ending now gives; below the goal the first press only asks.
  const char *text = goal_reached() ? say("END \u2013 WON", "FIN \u2013 GAGN\u00c9")
                     : end_confirm  ? say("LOSE? CLICK AGAIN", "PERDRE ? RECLIQUEZ")
                                    : say("END \u2013 LOST", "FIN \u2013 PERDU");
  draw_view_tag(text, 27);
}

// The pause label sits on the panel, between the time and the water figures, so that
// nothing of the view is hidden while the player plans.
constexpr int PAUSE_LABEL_TOP = 30, PAUSE_LABEL_H = 11;
void draw_pause_label() {
  uint8_t *fb = frame_buffer;
  const int left = VIEW_WIDTH + 2, right = PICTURE_WIDTH - 3;
  for (int y = PAUSE_LABEL_TOP; y < PAUSE_LABEL_TOP + PAUSE_LABEL_H; ++y)
    for (int x = left; x <= right; ++x) {
      const bool edge = y == PAUSE_LABEL_TOP || y == PAUSE_LABEL_TOP + PAUSE_LABEL_H - 1 || x == left || x == right;
      fb[y * PICTURE_WIDTH + x] = edge ? PLAY_WHITE : PLAY_INK;
    }
  draw_small_text_centred(fb, PICTURE_WIDTH, PICTURE_WIDTH, PICTURE_HEIGHT, (left + right + 1) / 2,
                          PAUSE_LABEL_TOP + 2, "PAUSE", 1, PLAY_WHITE, -1);
}

// The ready step's hints: "H: HINT" beside the panel once they are offered, and the hint
// pressed for: the tool's name and a dashed ring at its place (a dashed line for bricks),
// over the view.
bool hints_offered() { return losses_here >= HINT_AFTER_LOSSES && hints_given < level_hint_count; }

void hint_input() {
  if (!hint_pressed || !hints_offered()) return;
  hint_shown = level_hint_list[hints_given++];
  hint_frames = HINT_FRAMES;
  hint_used = 1;
  centre_view_on(hint_shown.x, hint_shown.y);
}

void put_view_pixel(uint8_t *screen, int x, int y, uint8_t c) {
  if (x >= 0 && x < VIEW_WIDTH && y >= 0 && y < VIEW_HEIGHT) screen[y * PICTURE_WIDTH + x] = c;
}

void draw_hint() {
  if (hints_offered() && level_step == STEP_READY)
    draw_view_tag(hints_given ? say("H: NEXT HINT", "H : INDICE SUIVANT") : say("H: HINT", "H : INDICE"), 45);
  if (!hint_on) return;
  uint8_t *fb = frame_buffer;
  const int x = hint_shown.x - view_x, y = hint_shown.y - view_y;
  // A dashed ring of white and ink, radius 9, round the place.
  for (int a = 0; a < 64; ++a) {
    static const int8_t ring[16][2] = {{9, 0}, {8, 3}, {6, 6}, {3, 8}, {0, 9}, {-3, 8}, {-6, 6}, {-8, 3},
                                       {-9, 0}, {-8, -3}, {-6, -6}, {-3, -8}, {0, -9}, {3, -8}, {6, -6}, {8, -3}};
    const int i = a % 16;
    put_view_pixel(fb, x + ring[i][0], y + ring[i][1], (i / 2) % 2 ? PLAY_INK : PLAY_WHITE);
  }
  if (hint_shown.tool == HINT_BRICKS) {
    const int x2 = hint_shown.x2 - view_x, y2 = hint_shown.y2 - view_y;
    const int steps = std::max(std::abs(x2 - x), std::abs(y2 - y));
    for (int k = 0; k <= steps; ++k) {
      const int px = steps ? x + (x2 - x) * k / steps : x, py = steps ? y + (y2 - y) * k / steps : y;
      const uint8_t c = (k / 3) % 2 ? PLAY_INK : PLAY_WHITE;
      put_view_pixel(fb, px, py, c);
      put_view_pixel(fb, px, py + 1, c);
    }
  }
  const char *name = hint_shown.tool == HINT_BAR    ? say("BAR HERE", "BARRE ICI")
                     : hint_shown.tool == HINT_BOMB ? say("BOMB HERE", "BOMBE ICI")
                                                    : say("BRICKS HERE", "BRIQUES ICI");
  draw_small_text(frame_buffer, PICTURE_WIDTH, VIEW_WIDTH, VIEW_HEIGHT, x + 12, y - 4, name, 1, PLAY_WHITE,
                  PLAY_INK);
}

// Frames the "start first" tag stays beside the start button.
constexpr int START_HINT_FRAMES = 90;
void draw_start_hint() {
  if (!start_hint_on) return;
  draw_view_tag(say("START FIRST \u2192", "D'ABORD START \u2192"), 9);
}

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

// The end button's and START's state, the hints on screen and the level map: nothing of them
// carries over into a new attempt or a new game.
void clear_attempt_controls() {
  end_press_blocked = 0;
  end_label_shown = 0;
  end_press_used = 0;
  end_confirm = 0;
  start_hint_frames = 0;
  start_hint_on = 0;
  ready_press_used = 0;
  final_results_shown = 0;
  reset_level_map();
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
      stop_running();
    } else {
      exit_asked = LEVEL_LEFT;
    }
    return false;
  }
  draw_panel_start_figures();
  reset_level_objects();
  start_click_held = 0;
  clear_attempt_controls();
  if (hint_level != current_level) {
    hint_level = current_level;
    losses_here = 0;
    hints_given = 0;
  }
  level_hint_count = level_hints(current_level, level_hint_list);
  hint_used = 0;
  hint_frames = 0;
  game_paused = 0;
  game_completed = 0;
  level_pending = 0;
  level_step = STEP_LOAD_PICTURE;
  char music[64];
  std::snprintf(music, sizeof music, "sounds\\level%d.mod", cosmetic_random() % 9 + 1);
  change_music(music);
  return true;
}

// Minutes and seconds of a number of clock ticks (a tick each 60th of a second).
void format_ticks(char *out, size_t size, long ticks) {
  const long seconds = ticks > 0 ? ticks / 60 : 0;
  std::snprintf(out, size, "%ld:%02ld", seconds / 60, seconds % 60);
}

// The level's sources and drains in level pixels.
constexpr int MARK_POINTS_MAX = MAX_GOALS + MAX_SOURCES;
int level_marks(int (*points)[2]) {
  int n = 0;
  for (int i = 0; i < level_data.goal_count && i < MAX_GOALS; ++i, ++n) {
    points[n][0] = 2 * level_data.goals[i].x;
    points[n][1] = level_data.goals[i].y;
  }
  for (int i = 0; i < level_data.source_count && i < MAX_SOURCES; ++i, ++n) {
    points[n][0] = 2 * level_data.sources[i].x;
    points[n][1] = level_data.sources[i].y;
  }
  return n;
}

// Sources and drains of the level that would lie under a band of the overview picture
// (rows top .. top + h - 1, columns left .. left + w - 1), the overview showing `area`
// at `r`.
int marks_under(const OverviewRect &r, const LevelArea &area, int left, int top, int w, int h) {
  if (r.w <= 0 || r.h <= 0 || area.w <= 0 || area.h <= 0) return 0;
  int points[MARK_POINTS_MAX][2];
  const int count = level_marks(points);
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const int px = r.x + static_cast<int>(int64_t(points[i][0] - area.x) * r.w / area.w);
    const int py = r.y + static_cast<int>(int64_t(points[i][1] - area.y) * r.h / area.h);
    if (px >= left && px < left + w && py >= top && py < top + h) ++n;
  }
  return n;
}

// The level's card on the overview: its number and name on one line, its goal on the next,
// in a slim dark box with a white frame at the bottom of the picture, or at its top when
// more of the level's sources and drains lie under the bottom place.
void draw_overview_card(const OverviewRect &r, const LevelArea &area) {
  const int white = nearest_colour(current_palette, 1, 255, 255, 255, 255);
  const int ink = nearest_colour(current_palette, 1, 255, 0, 0, 0);
  char title[192], name[128], goal[128], time[32];
  level_name(current_level, french(), name, sizeof name);
  if (name[0])
    std::snprintf(title, sizeof title, say("LEVEL %d \u2013 %s", "NIVEAU %d \u2013 %s"), current_level, name);
  else
    std::snprintf(title, sizeof title, say("LEVEL %d", "NIVEAU %d"), current_level);
  format_ticks(time, sizeof time, time_limit_ticks);
  std::snprintf(goal, sizeof goal, say("GOAL: %d%% OF THE WATER IN %s", "BUT : %d %% DE L'EAU EN %s"),
                static_cast<int>(required_percent), time);
  int w = small_text_width(title, 1);
  if (small_text_width(goal, 1) > w) w = small_text_width(goal, 1);
  w += 12;
  if (w > PICTURE_WIDTH - 4) w = PICTURE_WIDTH - 4;
  const int h = OVERVIEW_CARD_H;
  const int left = (PICTURE_WIDTH - w) / 2;
  const int bottom_top = PICTURE_HEIGHT - 4 - h, top_top = 4;
  const int top = marks_under(r, area, left, bottom_top, w, h) > marks_under(r, area, left, top_top, w, h)
                      ? top_top
                      : bottom_top;
  uint8_t *card = frame_buffer + top * PICTURE_WIDTH + left;
  fill_rect(card, w, h, static_cast<uint8_t>(white));
  fill_rect(card + PICTURE_WIDTH + 1, w - 2, h - 2, static_cast<uint8_t>(ink));
  const int cx = PICTURE_WIDTH / 2;
  const uint8_t text = static_cast<uint8_t>(white);
  draw_small_text_centred(frame_buffer, PICTURE_WIDTH, PICTURE_WIDTH, PICTURE_HEIGHT, cx, top + 3, title, 1,
                          text, -1);
  draw_small_text_centred(frame_buffer, PICTURE_WIDTH, PICTURE_WIDTH, PICTURE_HEIGHT, cx, top + 13, goal, 1,
                          text, -1);
}

void step_load_picture() {
  level_fade_step = 2;
  level_fade = 0;
  applied_fade = -1;
  char path[256];
  menu_file_path(path, sizeof path, "fond.pcx");
  load_pcx(path, frame_buffer, current_palette, 0, PICTURE_SIZE);
  set_palette_colours(192, current_palette, 32);
  set_palette_colours(0, qmx_palette, 192);
  fade_palette(current_palette, 0);
  for (uint8_t &p : frame_buffer) p = static_cast<uint8_t>(p + 192);
  // A level much larger than the screen shows the part its sources and drains lie in, so
  // that what matters is not a speck.
  int points[MARK_POINTS_MAX][2];
  const LevelArea area = overview_area(level_w, level_h, points, level_marks(points));
  const OverviewRect r = overview_rect(area.w, area.h);
  if (r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= PICTURE_WIDTH &&
      r.y + r.h <= PICTURE_HEIGHT)
    draw_overview_area(frame_buffer + r.y * PICTURE_WIDTH + r.x, r.w, r.h, area.x, area.y, area.w, area.h);
  draw_overview_card(r, area);
  picture_ready = 1;
  forget_confirm_press();
  level_step = STEP_OVERVIEW;
}

void step_overview() {
  scaled_fade_step(current_palette);
  picture_ready = 1;
  if (key_return || mouse_buttons) {
    level_fade_step = -2;
    level_fade = 32;
  } else if (level_fade <= 0) {
    level_fade = 0;
    forget_confirm_press();
    level_fade_step = 2;
    level_step = STEP_READY;
  }
}

void scroll_step() {
  if (step_due(scroll_accum)) scroll_view(mouse_buttons, mouse_x, mouse_y);
}

// The hints' countdowns run with the steps: a hint, and the "start first" tag unless play
// starts in this step, stay for their number of steps; what the picture shows is kept.
void count_down_hints(bool start_tag) {
  hint_on = hint_frames > 0 ? 1 : 0;
  if (hint_on) --hint_frames;
  start_hint_on = start_tag && start_hint_frames > 0 ? 1 : 0;
  if (start_hint_on) --start_hint_frames;
}

// The objects' collision shapes go into the map for a step, lifts first, then doors; the
// bars mark the cells they have grown to. What runs between adding them and taking them
// off again (the water step) meets them; taking them off clears the solid bit under them,
// also in a step without water (the ready step, a pause).
void shapes_on() {
  add_lift_shapes();
  add_door_shapes();
}
void shapes_off() {
  remove_door_shapes();
  remove_lift_shapes();
}

// ---- The ready step --------------------------------------------------------------------

// The ready step's state: the fade, the panel's ready clock, a press on START or a tool (or
// on the level, which says that play begins with START), the objects' shapes, the hints.
// Returns true when play begins.
bool advance_ready() {
  scaled_fade_step(qmx_palette);
  if (step_due(clock_accum)) update_panel(0);
  bool start = false;
  if (held() == 0) ready_press_used = 0;
  if (held() == 1) {
    if (in_start_button(mouse_x, mouse_y)) {
      start_click_held = 1;
      start = true;
    } else if (in_tool_button(mouse_x, mouse_y)) {
      start = true;
    } else if (!ready_press_used && in_view(mouse_x, mouse_y)) {
      // Tools act only once play has begun: a click on the level says so.
      start_hint_frames = START_HINT_FRAMES;
    }
    ready_press_used = 1;
  }
  shapes_on();
  shapes_off();
  count_down_hints(!start);
  return start;
}

// The ready step's picture: the still objects, the arrows and the pointer over the view.
void draw_ready(int mx, int my) {
  draw_lifts();
  draw_bonuses();
  draw_doors();
  draw_arrows();
  draw_cursor(mx, my);
  compose_view(view_x, view_y, frame_buffer, PICTURE_WIDTH);
  draw_hint();
  draw_level_map_overlay(frame_buffer);
  draw_start_hint();
  restore_cursor();
  restore_arrows();
  restore_doors();
  restore_bonuses();
  restore_lifts();
  picture_ready = 1;
}

void step_ready() {
  const int mx = mouse_x, my = mouse_y;
  const bool start = advance_ready();
  draw_ready(mx, my);
  scroll_step();
  if (start) {
    start_hint_frames = 0;
    level_step = STEP_PLAY;
  }
}

// ---- Play ------------------------------------------------------------------------------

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
  last_attempt.time_limit_ticks = time_limit_ticks;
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
    ++losses_here;
    return;
  }
  losses_here = 0;
  // The new-record rule keeps records and the file unchanged after a level-select start
  // and for levels without a place in the table; it still reports the record.
  // The record picture is shown only for a record that was really stored.
  // An attempt helped by a hint keeps no record.
  const bool record = !hint_used && record_level_result(current_level, arrived, ticks) != 0;
  level_result = record && !level_select_used ? RESULT_RECORD : RESULT_WON;
  // After the last level there is no next one to load: the game is complete, the
  // player's level stays on the last level and the result leads back to the menu.
  if (next_level_exists(current_level))
    current_level += 1;
  else
    game_completed = 1;
}

// What a step of play leaves for the picture.
enum StepOutcome {
  STEP_ENDED_ATTEMPT = -1,  // the attempt ended in it: nothing more to draw
  STEP_VIEW_KEPT = 0,       // the view stays as it was composed last
  STEP_VIEW_NEW = 1,        // the view is to be composed afresh: the water moved, or a label,
                            // the map or a hint is over it (or was in the step before)
};

// One step of play's world, with the pointer at (mx, my): the clock, the end button, the
// objects, the water. Nothing is drawn.
StepOutcome advance_play(int mx, int my) {
  // Play that started during the ready step's fade-in finishes that fade, rather than
  // staying dim for the whole attempt.
  if (level_fade_step > 0 && applied_fade < 32) scaled_fade_step(qmx_palette);
  if (held() == 0) start_click_held = 0;
  if (step_due(clock_accum)) {
    const int t = update_panel(1);
    if (t == 0) {
      end_attempt();
      return STEP_ENDED_ATTEMPT;
    }
  }
  if (held() == 0) end_press_blocked = end_press_used = 0;
  if (held() == 1 && level_ticks < END_BUTTON_GUARD_TICKS) end_press_blocked = 1;
  // The question is forgotten once the pointer leaves the button.
  if (!in_end_button(mx, my)) end_confirm = 0;
  if (held() == 1 && start_click_held == 0 && end_press_blocked == 0 && end_press_used == 0 &&
      in_end_button(mx, my)) {
    // With the goal reached the end button wins at once; below it the first press asks and
    // a second one, after letting go, ends the attempt as a loss.
    if (goal_reached() || end_confirm) {
      end_attempt();
      return STEP_ENDED_ATTEMPT;
    }
    end_confirm = 1;
    end_press_used = 1;
  }
  update_lifts();
  update_bonuses();
  update_doors();
  update_placed_tools();
  shapes_on();
  advance_placed_tools(true);
  bool water_moved = false;
  if (step_due(water_accum)) {
    const unsigned r = static_cast<unsigned>(gameplay_random());
    const int first_right = static_cast<int>((r + static_cast<unsigned>(my) + static_cast<unsigned>(mx)) & 1u);
    run_water_step(first_right);
    water_moved = true;
  }
  shapes_off();
  count_down_hints(false);
  // The end button's label comes and goes with the pointer, also in steps without water.
  const bool label = in_end_button(mx, my);
  const bool fresh = water_moved || label || end_label_shown || map_open || hint_on;
  // A view with a label, the map or a hint over it is composed afresh in the next step.
  end_label_shown = label || map_open || hint_frames > 0 ? 1 : 0;
  return fresh ? STEP_VIEW_NEW : STEP_VIEW_KEPT;
}

// Whether one of the next `steps` steps of this frame composes the view afresh, before the
// time runs out (the step in which it runs out composes nothing). It asks the same
// accumulators the steps will.
bool view_composed_in_next_steps(int steps) {
  float clock = clock_accum, water = water_accum;
  int ticks = 0;
  for (int k = 0; k < steps; ++k) {
    if (step_due(clock) && time_over_after(++ticks)) return false;
    if (end_label_shown || step_due(water)) return true;
  }
  return false;
}

// The player's part of a step of play: the view scrolls, and the pointer chooses and
// places tools.
void play_controls(int mx, int my) {
  scroll_step();
  handle_tool_mouse(held(), mx, my);
}

// Play's picture: the objects and the pointer over the view composed afresh, with the
// hint, the map and the end button's label over it.
void draw_play(int mx, int my) {
  draw_lifts();
  draw_bonuses();
  draw_doors();
  draw_placed_tools();
  draw_tool_preview(mx, my);
  draw_cursor(mx, my);
  compose_play_view();
  draw_hint();
  draw_level_map_overlay(frame_buffer);
  if (in_end_button(mx, my)) draw_end_button_label();
  restore_cursor();
  restore_tool_preview();
  restore_placed_tools();
  restore_doors();
  restore_bonuses();
  restore_lifts();
}

// A frame of play: its steps (FAST_FORWARD_STEPS while the fast-forward key is held, else
// one), each the world's advance followed by the player's controls, all with this frame's
// input. The picture is drawn at most once: after the advance of the frame's last step
// that composes the view afresh, before that step's controls (so a tool placed now is
// seen from the next frame). A frame whose steps compose nothing shows the picture
// composed last, as does the rest of a frame after its picture is drawn. (The time can run
// out in any step; the end button can end an attempt only in the first step of a frame,
// since a press it takes is used up for the frame's other steps.)
void play_frame() {
  const int mx = mouse_x, my = mouse_y;
  const int steps = key_fast ? FAST_FORWARD_STEPS : 1;
  for (int i = 0; i < steps; ++i) {
    const StepOutcome step = advance_play(mx, my);
    if (step == STEP_ENDED_ATTEMPT) return;
    picture_ready = 1;
    if (step == STEP_VIEW_NEW && !view_composed_in_next_steps(steps - 1 - i)) draw_play(mx, my);
    play_controls(mx, my);
  }
}

// ---- Pause -----------------------------------------------------------------------------

// A frame of the ready step or play while paused: the clock, the water, the objects and
// the fade stand still; the pointer moves, the view scrolls, and in play tools are chosen
// and placed (what is placed waits for play to go on).
void step_paused() {
  const int mx = mouse_x, my = mouse_y;
  const bool playing = level_step == STEP_PLAY;
  bool start = false;
  if (!playing) {
    // Paused in the ready step: the start button begins play, still paused, so that tools
    // can be chosen and placed before the water runs; a click on a tool or on the level
    // says that play begins with the start button.
    if (held() == 0) ready_press_used = 0;
    if (held() == 1 && !ready_press_used) {
      if (in_start_button(mx, my)) {
        start_click_held = 1;
        start = true;
      } else if (in_tool_button(mx, my) || in_view(mx, my)) {
        start_hint_frames = START_HINT_FRAMES;
      }
    }
    if (held() == 1) ready_press_used = 1;
  }
  // The objects as they stand: their shapes on and off, the bars' marks, the hints.
  shapes_on();
  if (playing) advance_placed_tools(false);
  shapes_off();
  count_down_hints(!playing && !start);

  draw_lifts();
  draw_bonuses();
  draw_doors();
  if (playing) {
    draw_placed_tools();
    draw_tool_preview(mx, my);
  } else {
    draw_arrows();
  }
  draw_cursor(mx, my);
  if (playing)
    compose_play_view();
  else
    compose_view(view_x, view_y, frame_buffer, PICTURE_WIDTH);
  draw_hint();
  draw_level_map_overlay(frame_buffer);
  draw_start_hint();
  draw_pause_label();
  end_label_shown = 1;  // the next frame of play draws the view afresh
  restore_cursor();
  if (playing) {
    restore_tool_preview();
    restore_placed_tools();
  } else {
    restore_arrows();
  }
  restore_doors();
  restore_bonuses();
  restore_lifts();
  picture_ready = 1;

  scroll_step();
  if (playing) handle_tool_mouse(held(), mx, my);
  if (start) {
    start_hint_frames = 0;
    level_step = STEP_PLAY;
    started_paused = 1;
    show_play_status();  // the panel shows play at once, though the clock waits
  }
}

void step_fade_out() {
  if (fade_in_range(level_fade)) fade_palette(qmx_palette, static_cast<int>(level_fade));
  level_fade += level_fade_step;
  if (level_fade <= -1) {
    forget_confirm_press();
    level_fade = 0;
    level_fade_step = 1;
    level_step = STEP_RESULT_LOAD;
  }
}

// The attempt's figures under the result picture's words: how much water arrived, how much
// was needed, and the time played, in the picture's own whitest and darkest colours.
void draw_result_figures() {
  const int white = nearest_colour(current_palette, 1, 255, 255, 255, 255);
  const int ink = nearest_colour(current_palette, 1, 255, 0, 0, 0);
  // The clear look lays the figures on a dark plate, over the picture's falling drops.
  if (clear_look)
    fill_rect(frame_buffer + (RESULT_FIGURES_Y - 4) * PICTURE_WIDTH + 8, PICTURE_WIDTH - 16, 44,
              static_cast<uint8_t>(ink));
  char line[96];
  std::snprintf(line, sizeof line, say("WATER %d%%  NEEDED %d%%", "EAU %d%%  REQUIS %d%%"),
                last_attempt.percent, last_attempt.required);
  draw_small_text_centred(frame_buffer, PICTURE_WIDTH, PICTURE_WIDTH, PICTURE_HEIGHT,
                          PICTURE_WIDTH / 2, RESULT_FIGURES_Y, line, 2, static_cast<uint8_t>(white), ink);
  char used[32], limit[32];
  format_ticks(used, sizeof used, last_attempt.ticks);
  format_ticks(limit, sizeof limit, last_attempt.time_limit_ticks);
  std::snprintf(line, sizeof line, say("TIME %s OF %s", "TEMPS %s SUR %s"), used, limit);
  draw_small_text_centred(frame_buffer, PICTURE_WIDTH, PICTURE_WIDTH, PICTURE_HEIGHT,
                          PICTURE_WIDTH / 2, RESULT_FIGURES_Y + 22, line, 2, static_cast<uint8_t>(white),
                          ink);
}

// When the records could not be saved (a full disk, a folder that cannot be written), the
// player is told on the result screen, not only on stderr; the game goes on with them in
// memory.
void draw_records_not_saved() {
  const int white = nearest_colour(current_palette, 1, 255, 255, 255, 255);
  const int ink = nearest_colour(current_palette, 1, 255, 0, 0, 0);
  draw_small_text_centred(frame_buffer, PICTURE_WIDTH, PICTURE_WIDTH, PICTURE_HEIGHT,
                          PICTURE_WIDTH / 2, RESULT_FIGURES_Y + 44,
                          say("RECORDS COULD NOT BE SAVED", "SCORES NON ENREGISTR\u00c9S"), 1,
                          static_cast<uint8_t>(white), ink);
}

void step_result_load() {
  update_player_level(current_level);
  const char *picture = "failed.pcx";
  const char *music = "sounds\\lloose.mod";
  // The last level won: its own results first, then the ending.
  const bool ending = game_completed && final_results_shown;
  if (ending) {
    picture = "theend.pcx";  // the end of the game
    music = "sounds\\lwin.mod";
  } else if (level_result == RESULT_WON) {
    picture = "succed.pcx";
    music = "sounds\\lwin.mod";
  } else if (level_result == RESULT_RECORD) {
    picture = "welldone.pcx";
    music = "sounds\\lwin.mod";
  }
  char path[256];
  menu_file_path(path, sizeof path, picture);
  load_pcx(path, frame_buffer, current_palette, 0, PICTURE_SIZE);
  if (!ending && last_attempt.finished) draw_result_figures();
  if (records_save_failed) draw_records_not_saved();

  level_fade = 0;
  level_fade_step = 1;
  forget_confirm_press();
  fade_palette(current_palette, 0);
  picture_ready = 1;
  change_music(music);
  level_step = STEP_RESULT;
}

void step_result() {
  if (fade_in_range(level_fade)) fade_palette(current_palette, static_cast<int>(level_fade));
  level_fade += level_fade_step;
  const bool pressed = key_return || mouse_buttons;
  if (pressed && level_fade_step == 1) {
    if (game_completed && final_results_shown) {
      // The last picture of the game: the screen state machine fades it out from full
      // colour and opens the menu.
      game_completed = 0;
      level_pending = 1;
      forget_confirm_press();
      exit_asked = LEVEL_LEFT;
      return;
    }
    level_fade_step = -1;
    level_fade = 32;
  } else if (level_fade <= 0 && level_fade_step == -1) {
    if (game_completed) {
      // The last level's results have been seen: the ending follows.
      final_results_shown = 1;
      level_step = STEP_RESULT_LOAD;
      return;
    }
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
}

void reset_level_flow() {
  current_level = 1;
  level_pending = 1;
  game_exit_status = 0;
  level_step = STEP_LOAD_PICTURE;
  level_fade = 0;
  level_fade_step = 2;
  clock_accum = water_accum = scroll_accum = 0;
  start_click_held = 0;
  level_result = RESULT_FAILED;
  game_completed = 0;
  game_paused = 0;
  clear_attempt_controls();
  hint_level = 0;
  losses_here = hints_given = hint_used = hint_frames = hint_on = 0;
  level_hint_count = 0;
  applied_fade = -1;
  reset_ready_blink();
  reset_attempt_outcome();
}

void begin_at_level(int level) { current_level = level; }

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
  picture_ready = 0;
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
  const bool attempt_running = level_pending == 0 && (level_step == STEP_READY || level_step == STEP_PLAY);
  // R starts the attempt again at once, as a lost attempt does but without the result.
  if (restart_pressed && attempt_running) {
    release_level();
    level_pending = 1;
  }
  // B. Level load.
  if (level_pending == 1 && !load_level()) return exit_asked;
  if (level_step == STEP_READY || level_step == STEP_PLAY) {
    if (pause_pressed) game_paused = game_paused ? 0 : 1;
    if (focus_lost) game_paused = 1;
    level_map_input();
    if (level_step == STEP_READY) hint_input();
  }

  // The steps are tested in order, so a step that moves on is followed by the next one
  // in the same call.
  if (level_step == STEP_LOAD_PICTURE) step_load_picture();
  if (level_step == STEP_OVERVIEW) step_overview();
  started_paused = 0;
  if (level_step == STEP_READY) {
    if (game_paused)
      step_paused();
    else
      step_ready();
  }
  if (level_step == STEP_PLAY && !started_paused) {
    if (game_paused)
      step_paused();
    else
      play_frame();
  }
  if (level_step == STEP_FADE_OUT) step_fade_out();
  if (level_step == STEP_RESULT_LOAD) step_result_load();
  if (level_step == STEP_RESULT) step_result();
  // The frame's picture, shown once whatever steps drew into it.
  if (picture_ready) present_frame(frame_buffer);
  return exit_asked;
}
