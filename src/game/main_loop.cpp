// The main loop: one frame of input handed to the screens, one step of the game and one
// flip per frame, paced to 60 frames a second in live play.
#include "game/main_loop.h"

#include <SDL/SDL.h>

#include <cstring>

#include "records/records.h"
#include "game/game_state.h"
#include "game/session.h"
#include "device/display.h"
#include "device/audio.h"
#include "device/events.h"
#include "shell/input.h"
#include "shell/replay.h"
#include "shell/sound.h"

namespace {

// Frames come at most this often in live play. The loop used to spin as fast as the
// flip returned, which on today's machines ran every fixed-step animation many times
// too fast and kept a whole core busy; frame_delta still measures the real time.
constexpr double FRAME_MS = 1000.0 / 60.0;

}  // namespace

void handle_input_event(const InputEvent &e) {
  switch (e.kind) {
    case INPUT_KEY_DOWN: {
      if (e.code == KEY_RETURN && (e.mods & INPUT_MOD_ALT)) {
        toggle_full_screen();
        return;
      }
      if (game_state == SCREEN_NAME_ENTRY && type_in_name(e.code, e.character)) return;
      press_key(e.code);
      return;
    }
    case INPUT_KEY_UP:
      release_key(e.code);
      if (e.code == KEY_F1 && game_state == SCREEN_RECORDS) records_reset_key();
      if (e.code == KEY_F5) toggle_music();
      if (e.code == KEY_F9) save_shown_screenshot();
      return;
    case INPUT_BUTTON_DOWN:
      if (e.code == 1) press_left_button();
      return;
    case INPUT_BUTTON_UP:
      if (e.code == 1) {
        release_left_button();
        if (game_state == SCREEN_INTRO) game_state = SCREEN_INTRO_LEFT;
      } else if ((e.code == 4 || e.code == 5) && (game_state == SCREEN_RECORDS || game_state == SCREEN_ABOUT)) {
        scroll_position += e.code == 4 ? -8.0f : 8.0f;
      }
      return;
    case INPUT_QUIT:
      stop_running();
      return;
    case INPUT_FOCUS_LOST:
      lose_focus();
      return;
  }
}

void run_main_loop(const LoopOptions &options) {
  start_running();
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
    frame_finished(game_state);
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
