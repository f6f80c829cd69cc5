// The screen state machine: which screen the game shows (intro, menu, records, about,
// name entry, play), run one step per frame by the main loop.
#pragma once

extern int game_state;        // number of the current screen step; 0 at start-up
extern float fade_level;      // 0 = black .. 32 = full colour (may run past both ends)
extern int fade_direction;    // +1 fading in or shown, -1 fading out
extern int selected_item;     // main-menu item 0..3 under the keys or pointer
extern int chosen_item;       // item confirmed, acted on when the fade-out ends
extern int last_pointer[2];   // pointer seen at the previous menu frame
extern float scroll_position; // scroll of the records and about pages
extern char entered_name[20]; // name typed at name entry (at most 10 characters)
extern int level_select_used; // a level-select name was used during this run
extern int direct_start_level; // level asked for on the command line (0: none); the intro
                               // is skipped and that level is played as a level-select game

// Runs one step of the current screen; returns 0 when the game must end, 1 otherwise.
int game_state_step();
// 1 when key_return is held or mouse_buttons is non-zero: every screen's confirm input.
int action_pressed();
// F1 released while game_state is 21: resets the level records and rebuilds the page.
void records_reset_key();
