// Input as the screens see it: frame timing, the pointer in picture coordinates, the flags
// of the keys the screens look at, and the events that frames of input (live, from
// device/events.h, or from a replay) are made of.
#pragma once
#include <cstdint>

extern float frame_delta;  // duration of the previous frame in 1/60 s (ms x 0.06)
extern int mouse_x;        // pointer in picture coordinates (may lie outside 0..319)
extern int mouse_y;        // (may lie outside 0..199)
extern int mouse_buttons;  // 1 while the left button is held (screens may clear it)
extern uint8_t key_return, key_escape, key_up, key_down, key_left, key_right;
extern int running;        // 1 until the loop must end
// Play controls. key_fast is held like the keys above; the other three say that the key was
// pressed (or the window lost the input focus) during this frame's events and last for
// this frame only.
extern uint8_t key_fast;         // F held: play runs three game steps a frame
extern uint8_t pause_pressed;    // P or Pause pressed
extern uint8_t restart_pressed;  // R pressed
extern uint8_t map_pressed;      // M or Tab pressed: the level's map opens or closes
extern uint8_t drain_pressed;    // D pressed: the view jumps to the next drain
extern uint8_t source_pressed;   // S pressed: the view jumps to the next source
extern uint8_t hint_pressed;     // H pressed: the ready step shows a hint, when it offers one
extern uint8_t focus_lost;       // the window lost the input focus (or was iconified)
// Forgets this frame's presses (the session does it after every frame).
void clear_frame_presses();
// A frame of input begins: its duration and where the pointer is.
void begin_input_frame(uint32_t elapsed_ms, int pointer_x, int pointer_y);
// A key goes down: its held flag, and P, Pause, R, M, Tab, D and S their presses for this
// frame.
void press_key(int key);
// A key goes up, or a screen takes its press so that it acts once: its held flag clears.
void release_key(int key);
// The left button goes down / up.
void press_left_button();
void release_left_button();
// The press that ended one screen must not confirm the next one: Return and the button
// count as up.
void forget_confirm_press();
// The window lost the input focus: keys and the button released while it was away are
// never seen, so nothing stays held.
void lose_focus();
// The loop runs until stop_running; it ends after the frame that called it.
void start_running();
void stop_running();

// SDL key values the loop knows (the same numbers as SDLK_*).
enum : int {
  KEY_BACKSPACE = 8,
  KEY_RETURN = 13,
  KEY_ESCAPE = 27,
  KEY_PAUSE = 19,
  KEY_F = 'f',
  KEY_P = 'p',
  KEY_R = 'r',
  KEY_M = 'm',
  KEY_D = 'd',
  KEY_S = 's',
  KEY_TAB = 9,
  KEY_H = 'h',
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
  INPUT_FOCUS_LOST,   // the window lost the input focus or was iconified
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

// Back to a fresh program's input: nothing held, the pointer at 0,0, running.
void reset_input();
