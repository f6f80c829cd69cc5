// The screen state machine: which screen the game shows (intro, menu, records, about,
// name entry, play), run one step per frame by the main loop.
//
// Temporary version: only the intro picture with its fade-in. The front end replaces it.
#include "shell/game_state.h"

#include "assets/pcx.h"
#include "shell/display.h"
#include "shell/main_loop.h"
#include "shell/sound.h"

int game_state = 0;
float fade_level = 0;
int fade_direction = 1;
int selected_item = 0;
int chosen_item = 0;
int last_pointer[2] = {0, 0};
float scroll_position = 0;
char entered_name[20];
int level_select_used = 0;

int action_pressed() { return key_return == 1 || mouse_buttons != 0; }

void records_reset_key() {}

int game_state_step() {
  switch (game_state) {
    case 0:
      load_pcx("Graphics\\intro.pcx", frame_buffer, current_palette, 0, sizeof frame_buffer);
      fade_palette(current_palette, 0);
      present_frame(frame_buffer);
      fade_level = 0;
      fade_direction = 1;
      key_return = 0;
      mouse_buttons = 0;
      game_state = 1;
      load_sounds();
      return 1;
    case 1:
      if (fade_level >= 0 && fade_level <= 32) fade_palette(current_palette, (int)fade_level);
      fade_level += (float)fade_direction;
      if (key_escape) return 0;
      if (action_pressed()) game_state = 2;
      return 1;
    case 2:
      // Until the menu exists, leaving the intro ends the program.
      return 0;
    default:
      return 1;
  }
}
