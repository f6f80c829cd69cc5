// Input from the window system: SDL's pointer and events gathered into one frame of input
// (the same frames a replay holds).
#include "device/events.h"

#include <SDL/SDL.h>

#include "shell/config.h"
#include "shell/input.h"
#include "shell/replay.h"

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


void reset_live_input() { has_carried_release = false; }
