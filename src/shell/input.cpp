// Input from the window system: frame timing, the pointer mapped onto the picture, and
// keyboard and mouse events gathered into one frame of input with the held-key flags.
#include "shell/input.h"

#include <SDL/SDL.h>

#include <cstring>

#include "shell/config.h"
#include "shell/display.h"
#include "shell/replay.h"

float frame_delta = 0;
int mouse_x = 0;
int mouse_y = 0;
int mouse_buttons = 0;
uint8_t key_return = 0, key_escape = 0, key_up = 0, key_down = 0, key_left = 0, key_right = 0;
int running = 1;

uint8_t *flag_for(int key) {
  switch (key) {
    case KEY_RETURN: return &key_return;
    case KEY_ESCAPE: return &key_escape;
    case KEY_UP: return &key_up;
    case KEY_DOWN: return &key_down;
    case KEY_RIGHT: return &key_right;
    case KEY_LEFT: return &key_left;
  }
  return nullptr;
}

namespace {

// A release kept back from the previous frame (see release_waits_for_next_frame).
InputEvent carried_release;
bool has_carried_release = false;

}  // namespace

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

void reset_input() {
  frame_delta = 0;
  mouse_x = mouse_y = 0;
  mouse_buttons = 0;
  key_return = key_escape = key_up = key_down = key_left = key_right = 0;
  running = 1;
  has_carried_release = false;
}
