// Review pictures of the level art, for the contact sheet: every theme's terrain, scene and
// sprites composed as play shows them, and every level's pictures and overview.
#include "levels/theme_review.h"

#include <cstring>
#include <string>

#include "art.h"
#include "level/view.h"
#include "levels/level_compiler.h"
#include "levels/level_source.h"
#include "sheet_template.h"

namespace {

// A sample level of one screen with every kind of block: rock, hard rock, a grating, ramps
// both ways, a drain, a teleport pad and a spring.
const char *const kSampleMap[] = {
    "########################################",
    "#......................................#",
    "#....S.................................#",
    "#......................................#",
    "#......########.........%%%%%%.........#",
    "#......#######\\.......%%%%%%%%%........#",
    "#......######..\\......%%%%%%%%%........#",
    "#......#####....\\......................#",
    "#......................................#",
    "#..........::::::::....................#",
    "#..........::::::::..........####......#",
    "#.........................../####\\.....#",
    "#........................../######\\....#",
    "#####...................../########\\...#",
    "######\\................../##########...#",
    "#######\\........######..%%%%%%%%%%%%...#",
    "########\\......#######..%%%%%%%%%%%%...#",
    "#########......#######..%%%%%%%%%%%%...#",
    "#########......#######.................#",
    "##########.............................#",
    "###########.................##.........#",
    "############................##.........#",
    "#############.......GGGGGGGG##.........#",
    "#############.......GGGGGGGG##.........#",
    "########################################",
};

const char *const kThemeNames[THEME_COUNT] = {"caves", "garden", "factory", "ice", "desert", "temple"};

// The default water colour of a level source (red, green, blue, 0..63).
const int kSampleWater[3] = {8, 24, 60};

// The palette of play: level colours, the water ramp of a water colour and the panel colours.
void palette_of_play(const uint8_t *level_palette, const int water[3], Picture &p) {
  std::memcpy(p.pal, level_palette, 192 * 3);
  for (int i = 0; i < 32; ++i)
    for (int c = 0; c < 3; ++c) {
      const int full = 4 * water[c], half = full / 2;
      const int v = half + (i * (full - half)) / 16;
      p.pal[3 * (192 + i) + c] = static_cast<uint8_t>(v < full ? v : full);
    }
  Picture panel = make_picture(1, 1);
  set_panel_palette(panel);
  std::memcpy(p.pal + 224 * 3, panel.pal + 224 * 3, 32 * 3);
  p.pal[0] = p.pal[1] = p.pal[2] = 0;
}

// The water shade the game gives a background colour.
uint8_t water_shade(const uint8_t *palette, int v) {
  const int r = palette[3 * v], g = palette[3 * v + 1], b = palette[3 * v + 2];
  return static_cast<uint8_t>(192 + (30 * r + 11 * g + 59 * b) / 800);
}

// Copies a 32 x 32 cell of a sheet over the picture, skipping transparent pixels.
void stamp(Picture &dst, int x, int y, const Picture &sheet, int col, int row) {
  blit(dst, x, y, sheet, col * 32, row * 32, 32, 32, true);
}

// The background behind a picture of the decor's size at view (0, 0), tiled where the
// picture is larger than the background.
void fill_background(Picture &p, const BuiltLevel &level) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      p.px[static_cast<size_t>(y) * p.w + x] =
          level.under[(y % level.under_height) * level.under_width + x % level.under_width];
}

// A sprite sheet as two pictures of eight cell rows each, so each fits a contact cell.
void push_halves(const Picture &sheet, std::vector<Picture> *out) {
  for (int half = 0; half < 2; ++half) {
    Picture p = make_picture(sheet.w, sheet.h / 2);
    std::memcpy(p.pal, sheet.pal, 768);
    blit(p, 0, 0, sheet, 0, half * (sheet.h / 2), sheet.w, sheet.h / 2, false);
    out->push_back(p);
  }
}

bool build_sample(int theme, SourceLevel *source, BuiltLevel *level) {
  std::string text = std::string("name Sample\ntheme ") + kThemeNames[theme] + "\nrequired 50\ntime 10\nmap\n";
  for (const char *row : kSampleMap) text += std::string(row) + "\n";
  text += "end\nteleport 36,24 to 3,3 width 3\n";
  char error[256];
  if (!parse_level_source("sample.txt", text.data(), text.size(), source, error, sizeof error)) return false;
  build_level(*source, 99, level);
  return true;
}

}  // namespace

const char *theme_name(int theme) { return theme >= 0 && theme < THEME_COUNT ? kThemeNames[theme] : "?"; }

void add_theme_reviews(int theme, std::vector<Picture> *out) {
  static SourceLevel source;
  static BuiltLevel level;
  if (!build_sample(theme, &source, &level)) return;
  const Picture tmpl = make_level_sheet_template();
  Picture sheet;
  make_theme_sheet(tmpl, theme, &level, &sheet);
  const Picture global = make_global_sheet();

  // 1. The sample as the view shows it: scene, water in the background layer, terrain,
  // a crater blown into the rock and the level's objects.
  Picture view = make_picture(level.width, level.height);
  palette_of_play(level.palette, kSampleWater, view);
  fill_background(view, level);
  for (int y = 0; y < view.h; ++y)
    for (int x = 0; x < view.w; ++x) {
      const bool pool = x >= 104 && x < 160 && y >= 150 && y < 176;  // over the drain
      const bool fall = x >= 44 && x < 48 && y >= 24 && y < 104;     // from the spring
      const bool lake = x >= 240 && x < 304 && y >= 168 && y < 192;  // right basin
      if ((pool || fall || lake) && level.decor[y * level.width + x] == 0)
        view.px[static_cast<size_t>(y) * view.w + x] = water_shade(view.pal, view.px[static_cast<size_t>(y) * view.w + x]);
    }
  // A crater cut into the left slope, as a bomb leaves it.
  std::vector<uint8_t> decor(level.decor, level.decor + level.width * level.height);
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i)
      if (tmpl.px[static_cast<size_t>(64 + j) * tmpl.w + 32 + i] != 0) decor[(140 + j) * level.width + 20 + i] = 0;
  for (int y = 0; y < view.h; ++y)
    for (int x = 0; x < view.w; ++x)
      if (decor[y * level.width + x] != 0) view.px[static_cast<size_t>(y) * view.w + x] = decor[y * level.width + x];
  stamp(view, 176, 64, sheet, 2, 0);   // floor hatch, closed
  stamp(view, 208, 64, sheet, 2, 11);  // and opening
  stamp(view, 120, 100, sheet, 3, 0);  // wall gate, closed
  stamp(view, 150, 100, sheet, 3, 12); // and rising
  stamp(view, 256, 46, sheet, 1, 0);   // plug
  stamp(view, 64, 120, sheet, 0, 6);   // lift
  stamp(view, 184, 120, global, 4, 3); // bonuses
  stamp(view, 216, 120, global, 6, 3);
  stamp(view, 90, 60, global, 19, 6);  // a growing bar
  stamp(view, 296, 104, sheet, 8, 2);  // the pointer with a bomb
  out->push_back(view);

  // 2. Every kind of sprite over the theme's scene: level sheet cells in the first rows,
  // global sheet cells (bonuses, arrows, bar, bomb, blast) below.
  Picture sprites = make_picture(320, 200);
  palette_of_play(level.palette, kSampleWater, sprites);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      sprites.px[static_cast<size_t>(y) * 320 + x] = level.under[(y % level.under_height) * level.under_width + x % level.under_width];
  const int door_rows[5] = {0, 8, 10, 12, 15};
  for (int i = 0; i < 5; ++i) {
    stamp(sprites, i * 32, 0, sheet, 2, door_rows[i]);
    stamp(sprites, 160 + i * 32, 0, sheet, 3, door_rows[i]);
  }
  const int lift_rows[4] = {0, 5, 10, 15};
  for (int i = 0; i < 4; ++i) stamp(sprites, i * 32, 36, sheet, 0, lift_rows[i]);
  stamp(sprites, 128, 36, sheet, 1, 0);
  stamp(sprites, 160, 36, sheet, 1, 1);
  for (int t = 1; t <= 3; ++t) stamp(sprites, 160 + t * 32, 36, sheet, 6 + t, 4);
  for (int k = 0; k < 5; ++k) stamp(sprites, k * 32, 72, global, 4 + k, 2);
  for (int d = 0; d < 5; ++d) stamp(sprites, 160 + d * 32, 72, global, 9 + 2 * (d % 4), 0);
  const int bars[4] = {15, 10, 5, 0};
  for (int i = 0; i < 4; ++i) stamp(sprites, i * 32, 108, global, 19, bars[i]);
  for (int i = 0; i < 3; ++i) stamp(sprites, 128 + i * 32, 108, global, 17, i * 5);
  const int blast[4] = {15, 11, 6, 2};
  for (int i = 0; i < 4; ++i) stamp(sprites, 224 + i * 24, 108, global, 18, blast[i]);
  // The crater as the hole it cuts in this theme's rock, and the crater cell itself.
  for (int j = 0; j < 40; ++j)
    for (int i = 0; i < 48; ++i) {
      const int cx = i - 8, cy = j - 4;
      const bool hole = cx >= 0 && cy >= 0 && cx < 32 && cy < 32 && tmpl.px[static_cast<size_t>(64 + cy) * tmpl.w + 32 + cx] != 0;
      if (!hole) sprites.px[static_cast<size_t>(150 + j) * 320 + 8 + i] = level.decor[(160 + j) * level.width + 8 + i];
    }
  stamp(sprites, 72, 154, sheet, 1, 2);
  out->push_back(sprites);

  // 3. The whole level sheet with the scene behind it.
  Picture backed = sheet;
  for (int y = 0; y < backed.h; ++y)
    for (int x = 0; x < backed.w; ++x)
      if (backed.px[static_cast<size_t>(y) * backed.w + x] == 0)
        backed.px[static_cast<size_t>(y) * backed.w + x] = level.under[(y % level.under_height) * level.under_width + x % level.under_width];
  push_halves(backed, out);
}

void add_level_reviews(const LevelPictures &lp, std::vector<Picture> *out) {
  const BuiltLevel &level = *lp.level;
  const int water[3] = {level.data.water_red, level.data.water_green, level.data.water_blue};
  Picture decor = make_picture(level.width, level.height);
  palette_of_play(level.palette, water, decor);
  std::memcpy(decor.px.data(), level.decor, decor.px.size());
  out->push_back(decor);
  Picture back = make_picture(level.under_width, level.under_height);
  palette_of_play(level.palette, water, back);
  std::memcpy(back.px.data(), level.under, back.px.size());
  // A band of water across the middle of the scene, to judge the water against it.
  for (int y = back.h / 2 - 8; y < back.h / 2 + 8; ++y)
    for (int x = 0; x < back.w; ++x)
      back.px[static_cast<size_t>(y) * back.w + x] = water_shade(back.pal, back.px[static_cast<size_t>(y) * back.w + x]);
  out->push_back(back);
  Picture sheet = *lp.sheet;
  for (int y = 0; y < sheet.h; ++y)
    for (int x = 0; x < sheet.w; ++x)
      if (sheet.px[static_cast<size_t>(y) * sheet.w + x] == 0)
        sheet.px[static_cast<size_t>(y) * sheet.w + x] = level.under[(y % level.under_height) * level.under_width + x % level.under_width];
  push_halves(sheet, out);
  // The overview: the frame picture moved to colours 192..255, then the background and the
  // decor shrunk into the centred rectangle, as the level's first picture shows them.
  const Picture frame = make_frame_picture();
  Picture overview = make_picture(320, 200);
  palette_of_play(level.palette, water, overview);
  std::memcpy(overview.pal + 192 * 3, frame.pal, 32 * 3);
  for (size_t i = 0; i < overview.px.size(); ++i) overview.px[i] = static_cast<uint8_t>(frame.px[i] + 192);
  const int W = level.width, H = level.height;
  const OverviewRect rect = overview_rect(W, H);  // the game's own rectangle
  const int w = rect.w, h = rect.h, left = rect.x, top = rect.y;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int ux = i * level.under_width / w, uy = j * level.under_height / h;
      const int dx = i * W / w, dy = j * H / h;
      uint8_t v = level.decor[dy * W + dx];
      if (v == 0) v = level.under[uy * level.under_width + ux];
      if (left + i >= 0 && left + i < 320) overview.px[static_cast<size_t>(top + j) * 320 + left + i] = v;
    }
  out->push_back(overview);
}
