// Input from the window system: frame timing, the pointer mapped onto the picture, and
// keyboard and mouse events gathered into frames of input (the same frames a replay holds),
// with the flags of the keys the screens look at.
#pragma once
#include <cstdint>

extern float frame_delta;  // duration of the previous frame in 1/60 s (ms x 0.06)
extern int mouse_x;        // pointer in picture coordinates (may lie outside 0..319)
extern int mouse_y;        // (may lie outside 0..199)
extern int mouse_buttons;  // 1 while the left button is held (screens may clear it)
extern uint8_t key_return, key_escape, key_up, key_down, key_left, key_right;
extern int running;        // 1 until the loop must end

// SDL key values the loop knows (the same numbers as SDLK_*).
enum : int {
  KEY_BACKSPACE = 8,
  KEY_RETURN = 13,
  KEY_ESCAPE = 27,
  KEY_UP = 273,
  KEY_DOWN = 274,
  KEY_RIGHT = 275,
  KEY_LEFT = 276,
  KEY_F1 = 282,
  KEY_F5 = 286,
  KEY_F9 = 290,
};

// One input event, from SDL or from a replay file.
enum InputKind : int {
  INPUT_KEY_DOWN,     // code = key value, character = translated character (0 if none)
  INPUT_KEY_UP,       // code = key value
  INPUT_BUTTON_DOWN,  // code = mouse button (1 left, 4/5 wheel)
  INPUT_BUTTON_UP,
  INPUT_QUIT,         // the window's close button
};
enum : int { INPUT_MOD_ALT = 1 };
struct InputEvent {
  int kind;
  int code;
  int character;
  int mods;  // INPUT_MOD_ALT when Alt was held (Alt+Return toggles full screen)
};

// Milliseconds between two tick readings, correct across a wrap of the 32-bit counter.
uint32_t elapsed_ticks(uint32_t previous, uint32_t now);
// ms x 0.06 as a single-precision float.
float frame_delta_for(uint32_t elapsed_ms);
// Window pixel -> picture coordinates for a video mode (inverse of the placement).
void map_pointer(int mode, int window_x, int window_y, int *x, int *y);
// True when `release` undoes a press among the `count` events already taken this frame
// that set a flag (the six keys, the left button). Live input then keeps the release for
// the next frame, so that a press and release in one frame (a touchpad tap, a quick key
// tap during a slow frame) is still seen by the screen for one frame.
bool release_waits_for_next_frame(const InputEvent *taken, int count, const InputEvent &release);

// The held-key flag a key value sets and clears (return, escape and the four arrows), else
// null.
uint8_t *flag_for(int key);
struct ReplayFrame;
// One frame's input from SDL: the pointer and the pending events, in `frame`.
void read_live_input(ReplayFrame *frame);

// Back to a fresh program's input: nothing held, the pointer at 0,0, running.
void reset_input();
