// The main loop: frame timing, the pointer mapped onto the picture, keyboard and mouse
// input turned into flags, one state-machine step and one flip per frame.
#include "shell/main_loop.h"

#include <SDL/SDL.h>

#include <cstring>

#include "shell/config.h"
#include "shell/display.h"
#include "frontend/records.h"
#include "game/session.h"
#include "shell/game_state.h"
#include "shell/replay.h"
#include "shell/sound.h"
#include "video/screenshot.h"

float frame_delta = 0;
int mouse_x = 0;
int mouse_y = 0;
int mouse_buttons = 0;
uint8_t key_return = 0, key_escape = 0, key_up = 0, key_down = 0, key_left = 0, key_right = 0;
int running = 1;
uint8_t key_fast = 0;
uint8_t pause_pressed = 0;
uint8_t restart_pressed = 0;
uint8_t focus_lost = 0;

namespace {

// Frames come at most this often in live play. The loop used to spin as fast as the
// flip returned, which on today's machines ran every fixed-step animation many times
// too fast and kept a whole core busy; frame_delta still measures the real time.
constexpr double FRAME_MS = 1000.0 / 60.0;

uint8_t *flag_for(int key) {
  switch (key) {
    case KEY_RETURN: return &key_return;
    case KEY_ESCAPE: return &key_escape;
    case KEY_UP: return &key_up;
    case KEY_DOWN: return &key_down;
    case KEY_RIGHT: return &key_right;
    case KEY_LEFT: return &key_left;
    case KEY_F: return &key_fast;
  }
  return nullptr;
}

// Name editing on the name-entry screen. Returns true when the key is used up.
bool edit_name(const InputEvent &e) {
  int c = e.character;
  size_t len = strnlen(entered_name, sizeof entered_name);
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  if (letter && len < 10) {
    entered_name[len] = (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    entered_name[len + 1] = 0;
  }
  if (e.code == KEY_BACKSPACE) {
    if (len > 0) entered_name[len - 1] = 0;
    return true;
  }
  return false;
}

// F9 saves the picture with the colours the display shows. The menu and the levels upload
// palettes of their own that current_palette does not follow, so a picture saved with
// current_palette came out in another screen's colours; the colour table last uploaded is
// what the player sees (also half way through a fade).
void save_shown_screenshot() {
  uint8_t shown[768];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) shown[3 * i + c] = screen_colors[i][c];
  save_screenshot(frame_buffer, shown);
}

void toggle_full_screen() {
  if (screen_surface) SDL_WM_ToggleFullScreen(screen_surface);
}

// A release kept back from the previous frame (see release_waits_for_next_frame).
InputEvent carried_release;
bool has_carried_release = false;

// One frame's input from SDL: the pointer and the pending events, handled at once and
// kept in `frame` for the recording. A frame takes at most REPLAY_MAX_EVENTS events; any
// more wait in SDL's queue for the next frame. The release of a press taken in the same
// frame ends the frame's events: it comes first in the next frame, and the rest wait in
// SDL's queue, so a tap is not set and cleared before any screen saw it.
void read_live_input(ReplayFrame *frame) {
  int wx = 0, wy = 0;
  // Fetch the window system's events first: without it the pointer would be where it
  // was a frame ago, and a quick move-and-click would act at that old place.
  SDL_PumpEvents();
  SDL_GetMouseState(&wx, &wy);
  map_pointer(video_mode, wx, wy, &frame->pointer_x, &frame->pointer_y);
  frame->event_count = 0;
  if (has_carried_release) {
    has_carried_release = false;
    frame->events[frame->event_count++] = carried_release;
  }
  SDL_Event ev;
  while (frame->event_count < REPLAY_MAX_EVENTS && SDL_PollEvent(&ev)) {
    InputEvent e = {};
    switch (ev.type) {
      case SDL_KEYDOWN:
        e.kind = INPUT_KEY_DOWN;
        e.code = ev.key.keysym.sym;
        e.character = ev.key.keysym.unicode;
        e.mods = (ev.key.keysym.mod & KMOD_ALT) ? INPUT_MOD_ALT : 0;
        break;
      case SDL_KEYUP:
        e.kind = INPUT_KEY_UP;
        e.code = ev.key.keysym.sym;
        e.mods = (ev.key.keysym.mod & KMOD_ALT) ? INPUT_MOD_ALT : 0;
        break;
      case SDL_MOUSEBUTTONDOWN:
        e.kind = INPUT_BUTTON_DOWN;
        e.code = ev.button.button;
        // A press acts where it was made, even if the pointer moved on within the frame.
        map_pointer(video_mode, ev.button.x, ev.button.y, &frame->pointer_x, &frame->pointer_y);
        break;
      case SDL_MOUSEBUTTONUP:
        e.kind = INPUT_BUTTON_UP;
        e.code = ev.button.button;
        break;
      case SDL_QUIT:
        e.kind = INPUT_QUIT;
        break;
      case SDL_ACTIVEEVENT:
        // Only a loss matters (play pauses); the focus coming back changes nothing.
        if (ev.active.gain || !(ev.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE))) continue;
        e.kind = INPUT_FOCUS_LOST;
        break;
      default:
        continue;
    }
    if (release_waits_for_next_frame(frame->events, frame->event_count, e)) {
      carried_release = e;
      has_carried_release = true;
      break;
    }
    frame->events[frame->event_count++] = e;
  }
}

}  // namespace

uint32_t elapsed_ticks(uint32_t previous, uint32_t now) { return now - previous; }

bool release_waits_for_next_frame(const InputEvent *taken, int count, const InputEvent &release) {
  bool key = release.kind == INPUT_KEY_UP && flag_for(release.code);
  bool button = release.kind == INPUT_BUTTON_UP && release.code == 1;
  if (!key && !button) return false;
  int press = key ? INPUT_KEY_DOWN : INPUT_BUTTON_DOWN;
  for (int i = 0; i < count; ++i)
    if (taken[i].kind == press && taken[i].code == release.code) return true;
  return false;
}

float frame_delta_for(uint32_t elapsed_ms) { return (float)elapsed_ms * 0.06f; }

void map_pointer(int mode, int window_x, int window_y, int *x, int *y) {
  switch (mode) {
    case 1:
    case 2:
      *x = window_x / 2;
      *y = (window_y - 40) / 2;
      break;
    case 3:
      *x = (window_x - 32) / 3;
      *y = (window_y - 84) / 3;
      break;
    default:
      *x = window_x;
      *y = window_y;
      break;
  }
}

void handle_input_event(const InputEvent &e) {
  switch (e.kind) {
    case INPUT_KEY_DOWN: {
      if (e.code == KEY_RETURN && (e.mods & INPUT_MOD_ALT)) {
        toggle_full_screen();
        return;
      }
      if (game_state == SCREEN_NAME_ENTRY && edit_name(e)) return;
      if (uint8_t *flag = flag_for(e.code)) *flag = 1;
      if (e.code == KEY_P || e.code == KEY_PAUSE) pause_pressed = 1;
      if (e.code == KEY_R) restart_pressed = 1;
      return;
    }
    case INPUT_KEY_UP:
      if (uint8_t *flag = flag_for(e.code)) *flag = 0;
      if (e.code == KEY_F1 && game_state == SCREEN_RECORDS) records_reset_key();
      if (e.code == KEY_F5) toggle_music();
      if (e.code == KEY_F9) save_shown_screenshot();
      return;
    case INPUT_BUTTON_DOWN:
      if (e.code == 1) mouse_buttons = 1;
      return;
    case INPUT_BUTTON_UP:
      if (e.code == 1) {
        mouse_buttons = 0;
        if (game_state == SCREEN_INTRO) game_state = SCREEN_INTRO_LEFT;
      } else if ((e.code == 4 || e.code == 5) && (game_state == SCREEN_RECORDS || game_state == SCREEN_ABOUT)) {
        scroll_position += e.code == 4 ? -8.0f : 8.0f;
      }
      return;
    case INPUT_QUIT:
      running = 0;
      return;
    case INPUT_FOCUS_LOST:
      focus_lost = 1;
      // Keys and the button released while the window was away are never seen: nothing
      // stays held.
      key_return = key_escape = key_up = key_down = key_left = key_right = key_fast = 0;
      mouse_buttons = 0;
      return;
  }
}

void clear_frame_presses() { pause_pressed = restart_pressed = focus_lost = 0; }

void reset_input() {
  frame_delta = 0;
  mouse_x = mouse_y = 0;
  mouse_buttons = 0;
  key_return = key_escape = key_up = key_down = key_left = key_right = 0;
  key_fast = 0;
  clear_frame_presses();
  running = 1;
  has_carried_release = false;
}

void run_main_loop(const LoopOptions &options) {
  running = 1;
  const bool replaying = replay_active();
  bool replay_over = false;
  long idle_budget = 0;
  uint32_t previous = SDL_GetTicks();
  double deadline = previous;
  static ReplayFrame frame;
  frame = {};
  while (running) {
    if (replaying) {
      if (!replay_over && replay_next_frame(&frame)) {
        note_replay_frame();
      } else {
        // The replay has run out. With end states asked for, an attempt in play goes on
        // without new input (the last frame's time and pointer) until its clock ends it.
        if (!replay_over) {
          replay_over = true;
          idle_budget = options.finish_attempt && !replay_failed() && attempt_in_play()
                            ? frames_left_in_play(frame.elapsed_ms)
                            : 0;
        }
        if (idle_budget-- <= 0 || !attempt_in_play()) break;
        frame.event_count = 0;
        note_idle_frame();
      }
    } else {
      uint32_t now = SDL_GetTicks();
      frame.elapsed_ms = elapsed_ticks(previous, now);
      previous = now;
      read_live_input(&frame);
      record_frame(frame);
      note_replay_frame();  // a live frame is a frame of the recording
    }
    const bool go_on = run_frame(frame);
    refresh_display();
    frame_finished();
    if (!go_on || (options.stop_after_attempt && end_states_taken() > 0)) break;
    if (!replaying) {
      // Wait for the next frame's turn; after a long stall start counting afresh.
      uint32_t now = SDL_GetTicks();
      deadline += FRAME_MS;
      if (deadline < (double)now - 100.0) deadline = now;
      if (deadline > now) SDL_Delay((uint32_t)(deadline - now));
    }
  }
  finish_end_states(replay_over);
}
