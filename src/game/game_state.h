// The screen state machine: which screen the game shows (intro, menu, records, about,
// name entry, play), run one step per frame by the main loop.
#pragma once

// The screens, one value per step of the state machine. The numbers are the game's own
// (--frame-hashes prints them); steps between them are transitions of one frame.
enum Screen : int {
  SCREEN_START = 0,          // loads the intro picture, the menu pictures and the sounds
  SCREEN_INTRO = 1,          // the intro fades in and waits for a confirm
  SCREEN_INTRO_LEFT = 2,
  SCREEN_MENU_RESET = 10,    // the menu is built afresh (after the intro)
  SCREEN_MENU = 11,          // the main menu
  SCREEN_MENU_PLAY = 12,     // Play chosen: on to name entry
  SCREEN_LEAVE_LEVEL = 14,   // a level left to the menu, fading current_palette (15 runs it)
  SCREEN_LEAVE_LEVEL_FADE = 15,
  SCREEN_LEAVE_PLAY = 16,    // a level left during play, fading the play palette (17 runs it)
  SCREEN_LEAVE_PLAY_FADE = 17,
  SCREEN_BACK_TO_MENU = 19,  // the menu music again, the menu fades in
  SCREEN_RECORDS_OPEN = 20,
  SCREEN_RECORDS = 21,       // the records page
  SCREEN_RECORDS_CLOSE = 22,
  SCREEN_ABOUT_OPEN = 30,
  SCREEN_ABOUT = 32,         // the about page
  SCREEN_ABOUT_CLOSE = 33,
  SCREEN_NAME_OPEN = 50,
  SCREEN_NAME_ENTRY = 51,    // the player types a name
  SCREEN_NAME_DONE = 52,
  SCREEN_PLAY = 100,         // a level: run_level every frame
};

extern int game_state;        // the current Screen; SCREEN_START at start-up
extern float fade_level;      // 0 = black .. 32 = full colour (may run past both ends)
extern int fade_direction;    // +1 fading in or shown, -1 fading out
extern int selected_item;     // main-menu item 0..3 under the keys or pointer
extern int chosen_item;       // item confirmed, acted on when the fade-out ends
extern int last_pointer[2];   // pointer seen at the previous menu frame
extern float scroll_position; // scroll of the records and about pages
extern int direct_start_level; // level asked for on the command line (0: none); the intro
                               // is skipped and that level is played as a level-select game

// Back to a fresh program's screen state: the start screen next, no fade, no selection.
void reset_screens();
// Runs one step of the current screen; returns 0 when the game must end, 1 otherwise.
int game_state_step();
// 1 when key_return is held or mouse_buttons is non-zero: every screen's confirm input.
int action_pressed();
// F1 released while game_state is 21: resets the level records and rebuilds the page.
void records_reset_key();
