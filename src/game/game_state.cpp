// The screen state machine: which screen the game shows (intro, menu, records page, about
// page, name entry, play), one step per frame with its palette fades and music changes.
#include "game/game_state.h"

#include <cstdio>
#include <cstring>

#include "device/audio.h"
#include "shell/pictures.h"
#include "frontend/menu.h"
#include "frontend/name_entry.h"
#include "frontend/pages.h"
#include "records/records.h"
#include "play/level_flow.h"
#include "shell/config.h"
#include "device/display.h"
#include "shell/input.h"
#include "shell/sound.h"
#include "shell/startup.h"

int game_state = SCREEN_START;
float fade_level = 0;
int fade_direction = 1;
int selected_item = 0;
int chosen_item = 0;
int last_pointer[2] = {0, 0};
float scroll_position = 0;
int direct_start_level = 0;

namespace {

const char *const MENU_MUSIC = "Sounds/wait.mod";
const char *const PAGE_MUSIC = "Sounds/score.mod";

// Moves the fade on by frame time. A fade-in whose steps jump over 32 (at 16 ms frames they
// run 30.72, 31.68, 32.64, ...) stops on 32, so the screen's next frame is shown at full
// colour rather than staying a shade dark for as long as it is shown.
void fade_step() {
  const float before = fade_level;
  fade_level += static_cast<float>(fade_direction) * frame_delta;
  if (fade_direction > 0 && before < 32.0f && fade_level > 32.0f) fade_level = 32.0f;
}

// The leave input of a shown screen: the fade-out starts from full colour at once, or from
// the level reached when the screen is still fading in.
void leave_test() {
  if (fade_level > 32.0f) fade_level = 32.0f;
  fade_direction = -1;
}

void fade_with(const uint8_t *palette) {
  if (fade_level >= 0.0f && fade_level <= 32.0f)
    fade_palette(palette, static_cast<int>(fade_level));
}

// A screen opens (or the menu comes back): shown from black.
void enter_screen(int state) {
  fade_level = 0;
  fade_direction = 1;
  forget_confirm_press();
  game_state = state;
}

// Back to the menu as it was left: glow, selection and pointer stay.
void back_to_menu() {
  free_page_buffers();
  enter_screen(SCREEN_MENU);
  change_music(MENU_MUSIC);
}

// Up, Down, the pointer at the top and bottom edges; the next frame's drawing clamps.
void page_scroll_input() {
  if (key_up) scroll_position -= 1.0f;
  if (key_down) scroll_position += 1.0f;
  if (mouse_y <= 8) scroll_position -= 5.0f * frame_delta;
  if (mouse_y >= 192) scroll_position += 5.0f * frame_delta;
}

void menu_input() {
  if (key_up) {
    selected_item = (selected_item + 3) % MENU_ITEMS;
    menu_select(selected_item);
    release_key(KEY_UP);
  }
  if (key_down) {
    selected_item = (selected_item + 1) % MENU_ITEMS;
    menu_select(selected_item);
    release_key(KEY_DOWN);
  }
  // A key choice stands until the pointer moves.
  if (mouse_x != last_pointer[0] || mouse_y != last_pointer[1]) {
    last_pointer[0] = mouse_x;
    last_pointer[1] = mouse_y;
    selected_item = menu_item_at(mouse_y);
    menu_select(selected_item);
  }
}

int menu_step() {
  menu_draw(frame_buffer, fade_level);
  fade_step();
  present_frame(frame_buffer);
  if (action_pressed()) {
    leave_test();
    chosen_item = selected_item;
  }
  if (fade_level <= -1.0f) {
    switch (chosen_item) {
      case 0: game_state = SCREEN_MENU_PLAY; break;
      case 1: game_state = SCREEN_RECORDS_OPEN; break;
      case 2:
        game_state = SCREEN_ABOUT_OPEN;
        fade_level = 0;
        break;
      default: return 0;  // quit, once the menu has faded to black
    }
  }
  if (fade_direction == 1) menu_input();
  return 1;
}

void page_step(float (*draw)(uint8_t *, float, float), int close_state) {
  scroll_position = draw(frame_buffer, fade_level, scroll_position);
  fade_step();
  present_frame(frame_buffer);
  if (action_pressed() || key_escape) leave_test();
  if (fade_level <= -1.0f) game_state = close_state;
  page_scroll_input();
}

void open_records_page() {
  char background[256];
  menu_file_path(background, sizeof background, "fondabout.pcx");
  if (records_page_open(background) != 1) return;  // tried again next frame
  scroll_position = 0;
  enter_screen(SCREEN_RECORDS);
  change_music(PAGE_MUSIC);
}

void open_about_page() {
  char background[256], content[256];
  menu_file_path(background, sizeof background, "fondabout.pcx");
  menu_file_path(content, sizeof content, "about.pcx");
  int opened = about_page_open(background, content);
  if (opened == PAGE_OPEN_RETRY) return;  // allocation failure: tried again next frame
  if (opened == PAGE_OPEN_FAILED) {
    // The about picture cannot be shown: back to the menu rather than trying for ever.
    free_page_buffers();
    enter_screen(SCREEN_MENU);
    return;
  }
  scroll_position = 0;
  enter_screen(SCREEN_ABOUT);
  change_music(PAGE_MUSIC);
}

}  // namespace

void reset_screens() {
  game_state = SCREEN_START;
  fade_level = 0;
  fade_direction = 1;
  selected_item = 0;
  chosen_item = 0;
  last_pointer[0] = last_pointer[1] = 0;
  scroll_position = 0;
  direct_start_level = 0;
}

int action_pressed() { return key_return == 1 || mouse_buttons != 0 ? 1 : 0; }

void records_reset_key() {
  if (game_state != SCREEN_RECORDS) return;
  free_page_buffers();
  reset_records();
  char background[256];
  menu_file_path(background, sizeof background, "fondabout.pcx");
  // Scroll and fade carry on; a page that cannot be rebuilt is opened again from scratch.
  if (records_page_open(background) != 1) game_state = SCREEN_RECORDS_OPEN;
}

int game_state_step() {
  switch (game_state) {
    case SCREEN_START:
      menu_load();
      {
        // The intro of the menus' language, else the one shared by all.
        char intro[160];
        std::snprintf(intro, sizeof intro, "%sintro.pcx", menu_path);
        if (!load_pcx(intro, frame_buffer, current_palette, 0, sizeof frame_buffer))
          load_pcx("Graphics\\intro.pcx", frame_buffer, current_palette, 0, sizeof frame_buffer);
      }
      fade_palette(current_palette, 0);
      present_frame(frame_buffer);
      fade_level = 0;
      fade_direction = 1;
      forget_confirm_press();
      game_state = direct_start_level > 0 ? SCREEN_MENU_RESET : SCREEN_INTRO;
      load_sounds();
      return 1;
    case SCREEN_INTRO:
      // Whole steps per frame: the intro reaches full colour after 33 frames.
      fade_with(current_palette);
      fade_level += static_cast<float>(fade_direction);
      if (action_pressed()) game_state = SCREEN_INTRO_LEFT;
      return 1;
    case SCREEN_INTRO_LEFT: game_state = SCREEN_MENU_RESET; return 1;
    case SCREEN_MENU_RESET:
      if (!menu_reset()) return 0;
      selected_item = 0;
      menu_select(0);
      enter_screen(SCREEN_MENU);
      if (direct_start_level > 0) {
        // A level asked for on the command line is played like a level-select name, so
        // nobody's records or progress change; Escape leads to the menu as usual.
        enter_level_select_name(direct_start_level);
        direct_start_level = 0;
        enter_screen(SCREEN_PLAY);
        begin_at_level(choose_start_level(entered_name));
      }
      return 1;
    case SCREEN_MENU: return menu_step();
    case SCREEN_MENU_PLAY: game_state = SCREEN_NAME_OPEN; return 1;
    case SCREEN_LEAVE_LEVEL:
    case SCREEN_LEAVE_PLAY:
      fade_level = 32;
      fade_direction = -1;
      game_state = game_state == SCREEN_LEAVE_LEVEL ? SCREEN_LEAVE_LEVEL_FADE : SCREEN_LEAVE_PLAY_FADE;
      return 1;
    case SCREEN_LEAVE_LEVEL_FADE:
    case SCREEN_LEAVE_PLAY_FADE:
      fade_with(game_state == SCREEN_LEAVE_LEVEL_FADE ? current_palette : qmx_palette);
      fade_step();
      present_frame(frame_buffer);
      if (fade_level <= -1.0f) game_state = SCREEN_BACK_TO_MENU;
      return 1;
    case SCREEN_BACK_TO_MENU:
      change_music(MENU_MUSIC);
      enter_screen(SCREEN_MENU);
      return 1;
    case SCREEN_RECORDS_OPEN: open_records_page(); return 1;
    case SCREEN_RECORDS: page_step(records_page_draw, SCREEN_RECORDS_CLOSE); return 1;
    case SCREEN_RECORDS_CLOSE:
    case SCREEN_ABOUT_CLOSE: back_to_menu(); return 1;
    case SCREEN_ABOUT_OPEN: open_about_page(); return 1;
    case SCREEN_ABOUT: page_step(about_page_draw, SCREEN_ABOUT_CLOSE); return 1;
    case SCREEN_NAME_OPEN:
      if (name_entry_open() != 1) return 1;  // tried again next frame
      enter_screen(SCREEN_NAME_ENTRY);
      clear_entered_name();
      return 1;
    case SCREEN_NAME_ENTRY:
      name_entry_draw(entered_name, fade_level, frame_buffer);
      fade_step();
      present_frame(frame_buffer);
      if (action_pressed()) leave_test();  // Escape does nothing here
      if (fade_level <= -1.0f) game_state = SCREEN_NAME_DONE;
      return 1;
    case SCREEN_NAME_DONE:
      free_page_buffers();
      selected_item = 0;
      menu_select(0);
      enter_screen(SCREEN_PLAY);
      begin_at_level(choose_start_level(entered_name));
      return 1;
    case SCREEN_PLAY:
      switch (run_level()) {
        case LEVEL_LEFT: game_state = SCREEN_LEAVE_LEVEL; break;
        case LEVEL_LEFT_IN_PLAY: game_state = SCREEN_LEAVE_PLAY; break;
        default: break;
      }
      return 1;
    default: return 1;
  }
}
