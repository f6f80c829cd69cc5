// The generator's pictures: the panel, the sprite sheets, the menus, the
// pages and the result screens, painted from code.
#pragma once
#include <string>

#include "picture.h"

// Colours 224..255 of the panel picture, shared by every level's palette of
// play, so everything drawn in them looks the same in every level.
enum PanelColor {
  kSteel0 = 224,  // 8 steps, dark to light
  kBlue0 = 232,   // 6 steps
  kRed0 = 238,    // 4 steps
  kGold0 = 242,   // 4 steps
  kGreen0 = 246,  // 4 steps
  kBrown0 = 250,  // 4 steps
  kInk = 254,     // outline black
  kWhite = 255,
};
void set_panel_palette(Picture &p);

// Texts that differ between the language folders.
struct Lang {
  std::string code;  // "en" or "fr"
  std::string play, records, about, quit;
  std::string start, time, goal;
  std::string failed, failed_hint, succeeded, succeeded_hint, well_done, well_done_hint;
  std::string enter_name, enter_hint;
  std::string highscore, level;
  std::string menu_hint;
  std::string intro_tagline, intro_credit;  // the intro's line under the title and its foot
};
const Lang &lang_en();
const Lang &lang_fr();

// The panel picture (320 x 232): panel strip, status and ready images, cards,
// tool icons and both digit fonts, in colours 0 and 224..255 only.
Picture make_panel_picture(const Lang &lang);
// The global sprite sheet (640 x 512) in colours 0 and 224..255.
Picture make_global_sheet();
// The window icon (32 x 32, colour 0 is the transparent background).
Picture make_icon();
// The same drop drawn for 16 x 16, where halving the big one would lose its outline.
Picture make_small_icon();

// The intro in a language: its lines in that language, the copyright sign drawn as a
// ringed C of its own (the font's 5 x 7 sign read as a zero).
Picture make_intro_picture(const Lang &lang);
// news1..news8 (glow 0..7) and news9 (index 8, the pointer).
Picture make_menu_picture(const Lang &lang, int glow);
// The menu pointer is the top-left 32 x 32 of news9; its arrow's tip is on this row,
// the middle row by which the menu picks the item under the pointer.
constexpr int MENU_POINTER_TIP_ROW = 16;
Picture make_menu_pointer_picture(const Lang &lang);
Picture make_frame_picture();            // fond.pcx, colours 0..31
Picture make_page_background();          // fondabout.pcx, colours 0..31
Picture make_about_page(const Lang &lang, const std::string &text);  // colours 0, 64..255
Picture make_font_sheet();               // polices.pcx, colours 0..31
Picture make_name_entry_picture(const Lang &lang);  // colours 0..159
// kind 0 failed, 1 succeeded, 2 well done (new record)
Picture make_result_picture(const Lang &lang, int kind);
// theend.pcx: shown after the last level is won.
Picture make_ending_picture(const Lang &lang);
