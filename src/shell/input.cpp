// Input as the screens see it: frame timing, the pointer in picture coordinates, the held-key
// flags, and the rules that turn window-system events into frames of input.
#include "shell/input.h"

#include <cstring>


// Keeps input as plain globals that screens read directly and the functions here change. flag_for
// is the single table from key value to held flag; press_key, release_key and
// release_waits_for_next_frame all go through it, so a key added there gains all three behaviours.
// Held flags stay set until something clears them, while the one-frame flags are set by press_key
// and lose_focus and dropped together by clear_frame_presses.
float frame_delta = 0;
int mouse_x = 0;
int mouse_y = 0;
int mouse_buttons = 0;
uint8_t key_return = 0, key_escape = 0, key_up = 0, key_down = 0, key_left = 0, key_right = 0;
int running = 1;
uint8_t key_fast = 0;
uint8_t pause_pressed = 0;
uint8_t restart_pressed = 0;
uint8_t map_pressed = 0;
uint8_t drain_pressed = 0;
uint8_t source_pressed = 0;
uint8_t hint_pressed = 0;
uint8_t focus_lost = 0;

void clear_frame_presses() {
  pause_pressed = restart_pressed = focus_lost = 0;
  map_pressed = drain_pressed = source_pressed = hint_pressed = 0;
}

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

// Unsigned subtraction works modulo 2^32: previous 0xFFFFFFF0 and now 0x10 give 32.
uint32_t elapsed_ticks(uint32_t previous, uint32_t now) { return now - previous; }

bool release_waits_for_next_frame(const InputEvent *taken, int count, const InputEvent &release) {
  // F has a held flag too, so its release can wait; P or R have none, so theirs never does.
  bool key = release.kind == INPUT_KEY_UP && flag_for(release.code);
  bool button = release.kind == INPUT_BUTTON_UP && release.code == 1;
  if (!key && !button) return false;
  int press = key ? INPUT_KEY_DOWN : INPUT_BUTTON_DOWN;
  for (int i = 0; i < count; ++i)
    if (taken[i].kind == press && taken[i].code == release.code) return true;
  return false;
}

float frame_delta_for(uint32_t elapsed_ms) { return (float)elapsed_ms * 0.06f; }

// Nothing is clamped. In mode 1, window_y 40 gives row 0 and 440 gives 200; division rounds toward
// zero, so 39 also gives 0 but 38 gives -1.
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

void begin_input_frame(uint32_t elapsed_ms, int pointer_x, int pointer_y) {
  frame_delta = frame_delta_for(elapsed_ms);
  mouse_x = pointer_x;
  mouse_y = pointer_y;
}

void press_key(int key) {
  if (uint8_t *flag = flag_for(key)) *flag = 1;
  if (key == KEY_P || key == KEY_PAUSE) pause_pressed = 1;
  if (key == KEY_R) restart_pressed = 1;
  if (key == KEY_M || key == KEY_TAB) map_pressed = 1;
  if (key == KEY_D) drain_pressed = 1;
  if (key == KEY_S) source_pressed = 1;
  if (key == KEY_H) hint_pressed = 1;
}

void release_key(int key) {
  // Press flags are left alone, so a P tapped within one frame still counts after its release.
  if (uint8_t *flag = flag_for(key)) *flag = 0;
}

void press_left_button() { mouse_buttons = 1; }
void release_left_button() { mouse_buttons = 0; }

void forget_confirm_press() {
  key_return = 0;
  mouse_buttons = 0;
}

void lose_focus() {
  focus_lost = 1;
  key_return = key_escape = key_up = key_down = key_left = key_right = key_fast = 0;
  mouse_buttons = 0;
}

void start_running() { running = 1; }
void stop_running() { running = 0; }

void reset_input() {
  frame_delta = 0;
  mouse_x = mouse_y = 0;
  mouse_buttons = 0;
  key_return = key_escape = key_up = key_down = key_left = key_right = 0;
  key_fast = 0;
  clear_frame_presses();
  running = 1;
}
