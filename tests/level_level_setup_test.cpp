// Level set-up: a whole level built from files in a scratch data folder, the builders,
// hard zones, allocation failures at every buffer, and refused pictures and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "level/level_setup.h"
#include "objects/panel.h"
#include "level_fixtures.h"
#include "level/sprites.h"
#include "shell/config.h"
#include "shell/paths.h"
#include "shell/startup.h"

namespace fs = std::filesystem;
using level_fixture::LevelImage;
using level_fixture::pcx_bytes;
using level_fixture::write_file;

namespace {

// Describes the files one level is written from. The defaults give a level that set-up accepts, so
// a test changes just the field it is about. w and h are the decor size, uw and uh the background
// size, and decor = false leaves the decor picture out of the folder.
struct LevelFiles {
  int w = 320, h = 240, uw = 288, uh = 220;
  int sheet_w = 320, sheet_h = 64;
  LevelImage image;
  bool decor = true;
};

LevelImage base_image();

// One folder per test process, so tests running side by side never share files.
fs::path data_root() {
  return fs::temp_directory_path() / ("runnel_level_setup_test_" + std::to_string(getpid()));
}

// Set-up refuses to run without both palettes, and a reported allocation failure frees them, so
// tests call this again before each new attempt. Existing palettes are kept. The memory comes from
// calloc because it is later released with free.
void ensure_palettes() {
  if (!level_palette) level_palette = static_cast<uint8_t *>(calloc(768, 1));
  if (!qmx_palette) qmx_palette = static_cast<uint8_t *>(calloc(768, 1));
}

// Decor: transparent (0) except a solid floor in the last rows, a solid left column and
// the pixel pairs of row 5 used by the collision checks.
std::vector<uint8_t> decor_pixels(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h, 0);
  // One map cell covers two pixels across, so the 8 solid columns become cells 0..3. With h = 240
  // the floor is rows 236..239.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (y >= h - 4 || x < 8) p[size_t(y) * w + x] = 9;
  // Row 5, cells 10..13: 0/0, 0/opaque, opaque/0, opaque/opaque.
  const int pairs[4][2] = {{0, 0}, {0, 7}, {7, 0}, {7, 7}};
  // Pair i lands on pixels 20 + 2i and 21 + 2i, which is map cell 10 + i. Pair 3, for example,
  // fills pixels 26 and 27 and is read back as cell 13. The picture must therefore be at least 28
  // pixels wide and 6 rows high.
  for (int i = 0; i < 4; i++) {
    p[5 * w + 20 + 2 * i] = uint8_t(pairs[i][0]);
    p[5 * w + 21 + 2 * i] = uint8_t(pairs[i][1]);
  }
  return p;
}

// The panel picture: small glyph g filled with 100 + g, large glyph g with 150 + g, the
// large percent sign with 170.
std::vector<uint8_t> panel_pixels() {
  // Each glyph gets a colour of its own, so a single pixel read from the desktop tells which glyph
  // was drawn there. The ground colour 1 matches none of them.
  std::vector<uint8_t> p(320 * 232, 1);
  for (int g = 0; g <= 10; g++)
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 6; x++) p[(176 + y) * 320 + 6 * g + x] = uint8_t(100 + g);
  // The large digits take rows 184..199, directly under the small glyphs in rows 176..183. The
  // percent sign sits at x = 108 in rows 168..183, just above digit 9, so the three groups do not
  // overlap.
  for (int g = 0; g <= 9; g++)
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 12; x++) p[(184 + y) * 320 + 12 * g + x] = uint8_t(150 + g);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 12; x++) p[(168 + y) * 320 + 108 + x] = 170;
  return p;
}

// Writes the level "Graphics\\Nivo1.qmx" with its pictures into a fresh data folder.
void write_level(const LevelFiles &f) {
  // The old folder must go first: a picture left by an earlier level would otherwise still be
  // found when a test leaves that picture out.
  fs::remove_all(data_root());
  fs::create_directories(data_root() / "Graphics" / "Menu_fr");
  set_data_dir(data_root().string().c_str());
  snprintf(menu_path, sizeof menu_path, "Graphics\\Menu_fr\\");
  uint8_t palette[768];
  // Entry e gets the value e in all three components, so a palette entry copied by set-up can be
  // recognised by its number: entry 5 must read 5.
  for (int i = 0; i < 768; i++) palette[i] = uint8_t(i / 3);
  palette[3] = palette[4] = palette[5] = 255;  // entry 1 white
  palette[6] = palette[7] = palette[8] = 0;    // entry 2 black
  const fs::path g = data_root() / "Graphics";
  if (f.decor) {
    ASSERT_TRUE(write_file((g / "decor.pcx").string(), pcx_bytes(f.w, f.h, decor_pixels(f.w, f.h), palette)));
  }
  std::vector<uint8_t> back(size_t(f.uw) * f.uh);
  // Colours 1 and 2 alternate, that is white and black in the palette above, which gives the water
  // shades both their extremes in the first two pixels.
  for (size_t i = 0; i < back.size(); i++) back[i] = uint8_t(1 + i % 2);
  ASSERT_TRUE(write_file((g / "back.pcx").string(), pcx_bytes(f.uw, f.uh, back, palette)));
  std::vector<uint8_t> sheet(size_t(f.sheet_w) * f.sheet_h, 0);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 16; x++) sheet[size_t(y) * f.sheet_w + x] = 5;  // cell (0,0): left half opaque
  ASSERT_TRUE(write_file((g / "sprites.pcx").string(), pcx_bytes(f.sheet_w, f.sheet_h, sheet, palette)));
  // Colour 3 throughout makes each cell of this sheet opaque, so its first shape cell must come
  // out solid.
  ASSERT_TRUE(write_file((g / "qmxspr.pcx").string(), pcx_bytes(640, 32, std::vector<uint8_t>(640 * 32, 3))));
  ASSERT_TRUE(write_file((g / "Menu_fr" / "tblbord.pcx").string(), pcx_bytes(320, 232, panel_pixels())));
  ASSERT_TRUE(write_file((g / "Nivo1.qmx").string(), f.image.bytes));
  ensure_palettes();
}

LevelImage base_image() {
  LevelImage img;
  img.name(1, "back.pcx");
  img.name(2, "decor.pcx");
  img.name(3, "sprites.pcx");
  return img;
}

// Tests the pointers themselves, so releasing must also set them to null and not merely free the
// memory. The palettes are left out because they belong to the shell and outlive a level.
bool all_released() {
  return !under && !under_grey && !under_work && !sdecor && !sdecor_mask && !schoc && !level_sprite &&
         !level_spchoc && !global_sprite && !global_spchoc && !desktop && !drops;
}

// x counts cells of two pixels, y counts pixel rows. schoc_base points at cell (0, 0) inside the
// margins, so x from the map width up to the stride reads the margin at the end of the row.
uint8_t map_cell(int x, int y) { return schoc_base[y * schoc_stride + x]; }

}  // namespace

// Writes values at byte offsets of the level image, sets the level up from disk, then compares the
// resulting globals with those values. A changed offset or value here needs its matching
// expectation below changed too.
TEST(SetupLevel, BuildsALevelFromItsFiles) {
  LevelFiles f;
  f.image = base_image();
  LevelImage &img = f.image;
  img.data_i32(0, 3);     // bombs
  img.data_i32(4, 4);     // bars
  img.data_i32(8, 7);     // bricks
  img.data_i32(12, 60);   // required percent
  img.data_i32(16, 2);    // time limit: 144 ticks
  // Water red, green and blue. The ramp entries checked below follow from them: red 63 doubled is
  // 126 at entry 192, and blue 32 times four is 128 at entry 223.
  img.data_i32(20, 63);
  img.data_i32(24, 0);
  img.data_i32(28, 32);
  // Sources with phases 3 and -1, in that order.
  img.data_i32(32, 50); img.data_i32(36, 20); img.data_i32(40, 3);
  img.data_i32(44, 60); img.data_i32(48, 30); img.data_i32(52, -1);
  // The count lies behind the whole source table, not behind the last record in use. The other
  // tables follow the same pattern, and a record without its count would not be seen.
  img.data_i32(1232, 2);
  img.data_i32(1236, 70); img.data_i32(1240, 200);  // goal
  img.data_i32(2036, 1);
  img.data_i32(2040, 80); img.data_i32(2044, 150); img.data_i32(2048, 5);  // lift, code 5
  img.data_i32(2136, 1);
  // Door records are 28 bytes apart: x, y, kind, then the first spare word, whose value 100 + k
  // shows later that it was carried over to the right door.
  for (int k = 0; k < 5; k++) {  // doors of kinds 0..4
    img.data_i32(2140 + 28 * k, 10 + k);
    img.data_i32(2140 + 28 * k + 4, 50);
    img.data_i32(2140 + 28 * k + 8, k);
    img.data_i32(2140 + 28 * k + 12, 100 + k);
  }
  img.data_i32(2596, 5);
  // Teleports: exit P, entry A, exit Q, entry B.
  const int tele[4][3] = {{90, 100, 1}, {91, 101, 0}, {92, 102, 7}, {93, 103, 0}};
  // Records of 12 bytes holding x, y and kind. Kind 0 is an entry and a nonzero kind an exit, so 1
  // and 7 both count as exits.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 3; j++) img.data_i32(2600 + 12 * i + 4 * j, tele[i][j]);
  img.data_i32(5600, 4);
  img.data_i32(5612, 40); img.data_i32(5616, 41); img.data_i32(5620, 7);  // bonus
  img.data_i32(5740, 1);
  img.data_i32(13748, 30); img.data_i32(13752, 31); img.data_i32(13756, 1);  // arrow
  img.data_i32(13844, 1);
  write_level(f);

  ASSERT_EQ(setup_level("Graphics\\Nivo1.qmx"), SETUP_OK);
  EXPECT_EQ(level_w, 320);
  EXPECT_EQ(level_h, 240);
  EXPECT_EQ(under_w, 288);
  EXPECT_EQ(under_h, 220);
  EXPECT_STREQ(sdecor_name, "Graphics\\decor.pcx");

  // Collision cells from pixel pairs, and the hardened border and margin.
  EXPECT_EQ(map_cell(10, 5), 0x00);
  // A cell with one opaque pixel of its two is 0x01, whichever side it is on; with both opaque it
  // is 0x81. Hardening a solid cell adds 0x20, which gives the 0xA1 of the border below.
  EXPECT_EQ(map_cell(11, 5), 0x01);
  EXPECT_EQ(map_cell(12, 5), 0x01);
  EXPECT_EQ(map_cell(13, 5), 0x81);
  EXPECT_EQ(map_cell(0, 100), 0xA1);    // left border, solid
  EXPECT_EQ(map_cell(1, 100), 0xA1);
  EXPECT_EQ(map_cell(2, 100), 0x81);    // solid, not border
  // Cell 4 starts at pixel 8, the first one right of the solid column.
  EXPECT_EQ(map_cell(4, 100), 0x00);
  EXPECT_EQ(map_cell(50, 239), 0xA1);   // bottom rows
  EXPECT_EQ(map_cell(50, 236), 0x81);
  EXPECT_EQ(map_cell(50, 0), 0x00);     // open top stays open
  // The map is 160 cells wide and its stride 176, so these are the 16 margin cells behind each
  // row. They must be hard, since a step past the right edge lands in them.
  for (int y = 0; y < 240; y++)
    for (int x = 160; x < 176; x++) ASSERT_EQ(map_cell(x, y), 0xA1) << x << "," << y;
  EXPECT_EQ(schoc[0], 0xA1);            // sealed margins above and below the map
  // The lower margin has 32 rows, so row 240 + 31 is the last row of the buffer.
  EXPECT_EQ(schoc_base[size_t(240 + 31) * schoc_stride + 5], 0xA1);
  EXPECT_EQ(decor_base[5 * decor_stride + 27], 7);
  // Mask bytes are 0xFF where the picture is transparent and 0x00 where it is opaque.
  EXPECT_EQ(mask_base[5 * decor_stride + 20], 0xFF);
  EXPECT_EQ(mask_base[5 * decor_stride + 27], 0x00);
  EXPECT_EQ(decor_base[5 * decor_stride + 320], 255);  // row-end bytes are opaque

  // Level sheet mask and shapes; the panel picture.
  EXPECT_EQ(level_sprite[LEVEL_SPRITE_BYTES / 2 + 3], 0x00);
  EXPECT_EQ(level_sprite[LEVEL_SPRITE_BYTES / 2 + 20], 0xFF);
  // Shape cells also cover two pixels: cell 7 is pixels 14 and 15, the last opaque pair, and cell
  // 8 is pixels 16 and 17.
  EXPECT_EQ(level_spchoc[7], 0x40);
  EXPECT_EQ(level_spchoc[8], 0x00);
  EXPECT_EQ(global_spchoc[0], 0x40);

  // Palette of play and water shades.
  EXPECT_EQ(qmx_palette[0] + qmx_palette[1] + qmx_palette[2], 0);
  EXPECT_EQ(qmx_palette[192 * 3], 126);
  EXPECT_EQ(qmx_palette[223 * 3 + 2], 128);
  EXPECT_EQ(qmx_palette[5 * 3], 5);  // entries 1..191 from the level pictures
  EXPECT_EQ(under[0], 1);            // white background pixel
  EXPECT_EQ(under_grey[0], 223);
  EXPECT_EQ(under_grey[1], 192);     // black
  // The working background must start as an exact copy, including its 32 margin rows, because
  // drawn water is erased by bringing it back to the clean picture.
  EXPECT_EQ(memcmp(under, under_work, size_t(under_stride) * (220 + 32)), 0);

  // Stocks, and the panel's figures as the level flow draws them once the level is set up.
  draw_panel_start_figures();
  EXPECT_EQ(bombs_left, 3);
  EXPECT_EQ(bars_left, 4);
  EXPECT_EQ(brick_halves_left, 14);
  EXPECT_EQ(required_percent, 60);
  EXPECT_EQ(time_limit_ticks, 144);
  // Three glyphs of 12 pixels are 36 wide, so centring on 160 starts at 142. The last digit is
  // then at 142 + 24 = 166, where colour 154 stands for a 4.
  EXPECT_EQ(desktop[42 * 320 + 142], 151);  // "144" centred on 160
  EXPECT_EQ(desktop[42 * 320 + 166], 154);
  EXPECT_EQ(desktop[42 * 320 + 206], 156);  // "60P" centred on 224
  EXPECT_EQ(desktop[42 * 320 + 230], 170);
  EXPECT_EQ(desktop[99 * 320 + 299], 100);  // " 4" drawn as 04
  EXPECT_EQ(desktop[99 * 320 + 305], 104);
  EXPECT_EQ(desktop[185 * 320 + 305], 107); // 14 halves: 7 bricks

  // Water: sorted sources, counts, drops.
  EXPECT_EQ(drop_total, 100);
  EXPECT_EQ(level_data.sources[0].release_phase, -1);
  // The counts are running totals indexed by phase + 1: phase -1 is already in entry 0, while
  // phase 3 first shows in entry 4. Entry 0 is also the number of drops active at the start.
  EXPECT_EQ(release_counts[0], 50);
  EXPECT_EQ(release_counts[3], 50);
  EXPECT_EQ(release_counts[4], 100);
  EXPECT_EQ(active_drops, 50);
  // Drops are laid out in the sorted order of the sources, so the source at x = 60, second in the
  // file, owns the first ones.
  EXPECT_EQ(drops[0].x, 60);
  EXPECT_EQ(drops[99].x, 50);

  // Marks and run-time tables.
  EXPECT_EQ(map_cell(70, 200), 0x22);
  EXPECT_EQ(map_cell(91, 101), 0x24);
  EXPECT_EQ(map_cell(93, 103), 0x24);
  ASSERT_EQ(teleport_pair_count, 2);
  EXPECT_EQ(teleport_pairs[0].entry_x, 91);
  // The entry is stored one row above its mark (101 becomes 100), where a drop resting on the mark
  // stands. The exit keeps its own row.
  EXPECT_EQ(teleport_pairs[0].entry_y, 100);
  EXPECT_EQ(teleport_pairs[0].exit_x, 90);
  EXPECT_EQ(teleport_pairs[1].entry_x, 93);
  EXPECT_EQ(teleport_pairs[1].exit_x, 92);
  EXPECT_EQ(teleport_pairs[1].exit_y, 102);
  ASSERT_EQ(lift_count, 1);
  EXPECT_EQ(lifts[0].load_height, 40);
  const int axis[5] = {-1, 0, 0, 1, 1}, frame[5] = {0, 0, 31, 0, 31}, step[5] = {0, 1, -1, 1, -1};
  ASSERT_EQ(door_count, 5);
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(doors[k].axis, axis[k]);
    EXPECT_EQ(doors[k].frame, frame[k]);
    // The step of kind 0 is left unchecked; its axis of -1 sets it apart from the moving kinds.
    if (k > 0) {
      EXPECT_EQ(doors[k].step, step[k]);
    }
    EXPECT_EQ(doors[k].spare[0], 100 + k);
  }
  ASSERT_EQ(bonus_count, 1);
  EXPECT_EQ(bonuses[0].kind, 7);
  EXPECT_EQ(bonuses[0].state, 0);
  ASSERT_EQ(arrow_count, 1);
  EXPECT_EQ(arrows[0].side, 1);
  EXPECT_EQ(view_x, 0);
  EXPECT_EQ(save_stack_used(), 0u);

  release_level();
  EXPECT_TRUE(all_released());
  release_level();  // a second release does nothing
  EXPECT_TRUE(all_released());
}

// The n-th entry belongs to the n-th exit, however the two kinds are mixed in the table. The rows
// hold the same teleports in different orders and expect the same pairs, plus an empty table that
// must give none.
TEST(SetupLevel, TeleportsPairInTableOrderOfEachKind) {
  struct Row {
    std::vector<std::array<int, 3>> records;  // x, y, kind
    std::vector<std::array<int, 4>> pairs;
  };
  const Row rows[] = {
      {{{1, 10, 0}, {2, 20, 1}, {3, 30, 0}, {4, 40, 1}}, {{1, 9, 2, 20}, {3, 29, 4, 40}}},
      {{{2, 20, 1}, {1, 10, 0}, {4, 40, 5}, {3, 30, 0}}, {{1, 9, 2, 20}, {3, 29, 4, 40}}},
      {{{2, 20, 1}, {4, 40, 1}, {1, 10, 0}, {3, 30, 0}}, {{1, 9, 2, 20}, {3, 29, 4, 40}}},
      {{}, {}},
  };
  for (const Row &r : rows) {
    ASSERT_TRUE(allocate_level_buffers(320, 240, 256, 200));
    // Clears what the previous row left, so that start_level sees the teleports of this row alone.
    level_data = LevelData{};
    level_data.teleport_count = int32_t(r.records.size());
    for (size_t i = 0; i < r.records.size(); i++)
      level_data.teleports[i] = {r.records[i][0], r.records[i][1], r.records[i][2]};
    ASSERT_TRUE(start_level());
    ASSERT_EQ(teleport_pair_count, int(r.pairs.size()));
    for (size_t i = 0; i < r.pairs.size(); i++) {
      EXPECT_EQ(teleport_pairs[i].entry_x, r.pairs[i][0]);
      EXPECT_EQ(teleport_pairs[i].entry_y, r.pairs[i][1]);
      EXPECT_EQ(teleport_pairs[i].exit_x, r.pairs[i][2]);
      EXPECT_EQ(teleport_pairs[i].exit_y, r.pairs[i][3]);
    }
    // A drop standing on the first entry goes to the first exit.
    if (!r.pairs.empty()) {
      // Runs one water step on a single drop to show that the pair table works in the simulation,
      // not just that it was filled. The drop uses the stored entry row, already one above the
      // mark.
      Drop d[1] = {{r.pairs[0][0], r.pairs[0][1]}};
      water_step(d, 1, 0);
      EXPECT_EQ(d[0].x, r.pairs[0][2]);
      EXPECT_EQ(d[0].y, r.pairs[0][3]);
    }
  }
  release_level();
}

TEST(Builders, WaterRampAndShades) {
  uint8_t level_pal[768], play[768];
  // Entry 0 starts out as 255, 254, 253, so the later check for black proves that the builder
  // clears it instead of copying it.
  for (int i = 0; i < 768; i++) level_pal[i] = uint8_t(255 - i % 256);
  struct Ramp {
    int r, g, b, entry, er, eg, eb;
  };
  // The factor on the water colour grows from 2 at entry 192 through 3 at entry 200 to 4 at entry
  // 208, and stays there: 63 gives 126, 189, 252 and 252.
  const Ramp ramps[] = {{63, 0, 32, 192, 126, 0, 64},  {63, 0, 32, 200, 189, 0, 96},
                        {63, 0, 32, 208, 252, 0, 128}, {63, 0, 32, 223, 252, 0, 128},
                        {1, 2, 3, 192, 2, 4, 6},       {0, 0, 0, 210, 0, 0, 0},
                        {99, -5, 63, 223, 252, 0, 252}};  // held to 0..63
  for (const Ramp &r : ramps) {
    LevelData d{};
    d.water_red = r.r;
    d.water_green = r.g;
    d.water_blue = r.b;
    make_game_palette(play, level_pal, d);
    EXPECT_EQ(play[r.entry * 3], r.er) << r.entry;
    EXPECT_EQ(play[r.entry * 3 + 1], r.eg) << r.entry;
    EXPECT_EQ(play[r.entry * 3 + 2], r.eb) << r.entry;
    EXPECT_EQ(play[0] | play[1] | play[2], 0);
    EXPECT_EQ(memcmp(play + 3, level_pal + 3, 191 * 3), 0);
  }
  uint8_t pal[768] = {};
  const uint8_t colours[][3] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // Shades run from 192 for black to 223 for white. The three components weigh differently: full
  // first, second and third components alone give 9, 3 and 18 steps above 192.
  const uint8_t shades[] = {223, 192, 201, 195, 210};
  for (int i = 0; i < 5; i++) memcpy(pal + 3 * i, colours[i], 3);
  const uint8_t src[5] = {0, 1, 2, 3, 4};
  uint8_t dst[5];
  build_water_shade(dst, src, pal, 5);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 5), std::vector<uint8_t>(shades, shades + 5));

  const uint8_t pic[6] = {0, 5, 0, 0, 9, 9};
  uint8_t mask[6];
  build_mask(mask, pic, 6);
  EXPECT_EQ(std::vector<uint8_t>(mask, mask + 6), (std::vector<uint8_t>{0xFF, 0, 0xFF, 0xFF, 0, 0}));
  // The collision builder reads mask bytes, not colours, so 0x00 means opaque. Its last two
  // arguments are the codes for a full and a half-filled cell; map cells use both, while the
  // sprite shapes pass 0 for a half.
  const uint8_t pairs[8] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00};
  uint8_t cells[4];
  build_collision(cells, pairs, 4, 0x81, 0x01);
  EXPECT_EQ(std::vector<uint8_t>(cells, cells + 4), (std::vector<uint8_t>{0x00, 0x01, 0x01, 0x81}));
  build_collision(cells, pairs, 4, 0x40, 0);
  EXPECT_EQ(std::vector<uint8_t>(cells, cells + 4), (std::vector<uint8_t>{0, 0, 0, 0x40}));
}

TEST(Builders, HardZonesClampAndWrapRows) {
  struct Row {
    const char *what;
    HardZone zone;
    std::vector<std::array<int, 3>> cells;  // x, y, expected code
  };
  // In the first row x2 is held to 319, the level width in pixels less one, though a map row has
  // 176 cells. Each run therefore goes on into the next row and ends at cell 319 - 176 = 143
  // there; the run of row 12 ends at cell 143 of row 13.
  const Row rows[] = {
      {"x2 clamped to W-1 and rows wrap", {5, 10, 5000, 12},
       {{4, 10, 0x81}, {5, 10, 0xA1}, {175, 10, 0xA1}, {0, 11, 0xA1}, {0, 12, 0xA1}, {143, 13, 0xA1},
        {144, 13, 0x81}, {4, 14, 0x81}}},
      {"half-filled cells harden to 0x10", {20, 3, 21, 3}, {{20, 3, 0x10}, {21, 3, 0x10}, {22, 3, 0x01}}},
      {"y1 above y2 changes nothing", {5, 12, 8, 10}, {{5, 11, 0x81}, {6, 12, 0x81}}},
      {"x1 right of x2 changes nothing", {9, 10, 8, 10}, {{8, 10, 0x81}, {9, 10, 0x81}}},
      {"corners left of and above the map start at the map", {-50, -50, 2, 1},
       {{0, 0, 0xA1}, {2, 1, 0xA1}, {3, 1, 0x81}, {175, 0, 0x81}}},
      {"y2 clamped to the last row", {0, 238, 3, 900}, {{3, 239, 0xA1}, {3, 240, 0x81}}},
  };
  for (const Row &r : rows) {
    ASSERT_TRUE(allocate_level_buffers(320, 240, 256, 200));
    // Solid everywhere (margins included) except half-filled row 3.
    memset(schoc_base - 33 * schoc_stride, 0x81, size_t(schoc_stride) * (240 + 65));
    // Half-filled cells need a row of their own because they harden to a different code, 0x10,
    // from the 0xA1 of solid ones.
    memset(schoc_base + 3 * schoc_stride, 0x01, 176);
    harden_zone(r.zone.x1, r.zone.y1, r.zone.x2, r.zone.y2);
    for (const auto &c : r.cells) EXPECT_EQ(map_cell(c[0], c[1]), c[2]) << r.what << " at " << c[0] << "," << c[1];
  }
  release_level();
  release_level();
}

TEST(SetupLevel, EveryAllocationFailureIsReportedAndReleased) {
  // The failure report frees the shell's global buffers: give it our own, whatever other
  // tests left there, and put theirs back afterwards.
  uint8_t *const others[4] = {level_palette, qmx_palette, temp_mem1, temp_mem2};
  // With these pointers null, the failure report cannot free memory that other tests still hold.
  level_palette = qmx_palette = temp_mem1 = temp_mem2 = nullptr;
  LevelFiles f;
  f.image = base_image();
  // One source is needed for there to be drops at all; their table is the twelfth allocation tried
  // below.
  f.image.data_i32(1232, 1);
  f.image.data_i32(32, 40);
  f.image.data_i32(36, 40);
  write_level(f);
  const char *messages[] = {"under", "under_grey", "under_work", "sdecor", "sdecor_mask", "schoc",
                            "level_sprite", "level_spchoc", "global_sprite", "global_spchoc", "desktop"};
  // Turn n makes the n-th allocation fail. The names above are in allocation order, so moving a
  // buffer in the allocator means moving its name too. Turn 12 is the drop table, which has its
  // own message on standard output.
  for (int n = 1; n <= 12; n++) {
    // The report of the previous turn freed the palettes, and without them set-up would stop
    // before it reached the allocation under test.
    ensure_palettes();
    level_alloc_fail_at = n;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(setup_level("Graphics\\Nivo1.qmx"), SETUP_NO_MEMORY) << n;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    if (n <= 11) {
      EXPECT_NE(err.find(std::string("ERROR: erreur allocation ") + messages[n - 1] + "\n"), std::string::npos)
          << n << ": " << err;
    } else {
      EXPECT_EQ(out, "erreur allocation goutte d'eau\n");
    }
    EXPECT_TRUE(all_released()) << n;
  }
  // Zero switches the forced failure off, so the refusal that follows comes from the missing
  // palette alone.
  level_alloc_fail_at = 0;
  // Without the palettes (released by the failure report) a level is refused, not run.
  free(level_palette);
  level_palette = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(setup_level("Graphics\\Nivo1.qmx"), SETUP_NO_MEMORY);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("palette"), std::string::npos);
  ensure_palettes();
  EXPECT_EQ(setup_level("Graphics\\Nivo1.qmx"), SETUP_OK);
  release_level();
  // These are this test's own palettes; they must be freed before the saved pointers take their
  // place.
  free(level_palette);
  free(qmx_palette);
  level_palette = others[0];
  qmx_palette = others[1];
  temp_mem1 = others[2];
  temp_mem2 = others[3];
}

TEST(SetupLevel, RefusesWhatTheViewCannotShow) {
  struct Row {
    const char *what;
    std::function<void(LevelFiles &)> change;
    LevelSetupResult result;
    const char *message;  // part of what is printed
  };
  // Each row spoils one thing in an otherwise accepted level and names a part of the message, so a
  // refusal for some other reason does not pass.
  const Row rows[] = {
      {"missing level file", [](LevelFiles &) {}, SETUP_FILE_MISSING, "Erreur de fichier: Graphics\\Nivo"},
      {"missing decor picture", [](LevelFiles &f) { f.decor = false; }, SETUP_PICTURE_INVALID, "decor picture"},
      {"decor narrower than the view", [](LevelFiles &f) { f.w = 254; }, SETUP_PICTURE_INVALID, "at least 256 x 200"},
      {"background lower than the view", [](LevelFiles &f) { f.uh = 199; }, SETUP_PICTURE_INVALID, "at least 256 x 200"},
      {"more than 1024 rows", [](LevelFiles &f) { f.h = 1025; }, SETUP_PICTURE_INVALID, "too large"},
      {"decor as wide as the view, background wider", [](LevelFiles &f) { f.w = 256; }, SETUP_PICTURE_INVALID, "same width"},
      {"decor as high as the view, background higher", [](LevelFiles &f) { f.h = 200; }, SETUP_PICTURE_INVALID, "same width"},
      {"odd decor width", [](LevelFiles &f) { f.w = 321; }, SETUP_PICTURE_INVALID, "odd"},
      {"sprite sheet of the wrong width", [](LevelFiles &f) { f.sheet_w = 640; }, SETUP_PICTURE_INVALID, "level sprite sheet"},
      {"sprite sheet too high", [](LevelFiles &f) { f.sheet_h = 513; }, SETUP_PICTURE_INVALID, "level sprite sheet"},
      {"goal outside the map",
       [](LevelFiles &f) {
         f.image.data_i32(2036, 1);
         // The decor is 320 pixels wide, so the map has cells 0..159 and 160 is the first one
         // outside.
         f.image.data_i32(1236, 160);
       },
       SETUP_FILE_INVALID, "goals[0]"},
      {"source below the map",
       [](LevelFiles &f) {
         f.image.data_i32(1232, 1);
         // Rows run 0..239, so 240 is the first one below the map.
         f.image.data_i32(36, 240);
       },
       SETUP_FILE_INVALID, "sources[0]"},
      {"teleport exit left of the map",
       [](LevelFiles &f) {
         f.image.data_i32(5600, 2);
         // Changes the second record, hence the index 1 in the expected message. Its kind is set
         // to 1 to make it an exit.
         f.image.data_i32(2600 + 12, -1);
         f.image.data_i32(2600 + 20, 1);
       },
       SETUP_FILE_INVALID, "teleports[1]"},
      {"lift watching above the level",
       [](LevelFiles &f) {
         f.image.data_i32(2136, 1);
         // Code 5 meant a load height of 40 rows in the first test, so a lift at row 10 with code
         // 6 has too few rows above it.
         f.image.data_i32(2044, 10);
         f.image.data_i32(2048, 6);
       },
       SETUP_FILE_INVALID, "lifts[0].load_code"},
      {"damaged level file", [](LevelFiles &f) { f.image.data_i32(2596, 40); }, SETUP_FILE_INVALID, "door_count"},
  };
  for (const Row &r : rows) {
    LevelFiles f;
    f.image = base_image();
    r.change(f);
    write_level(f);
    // The level file can be removed only after write_level, which always creates it; that is why
    // the change in this row is empty.
    if (r.result == SETUP_FILE_MISSING) fs::remove(data_root() / "Graphics" / "Nivo1.qmx");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(setup_level("Graphics\\Nivo1.qmx"), r.result) << r.what;
    // Messages go to either stream depending on the failure, so both are joined before the search.
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(r.message), std::string::npos) << r.what << ": " << said;
    EXPECT_TRUE(all_released()) << r.what;
  }
  fs::remove_all(data_root());
}

TEST(SetupLevel, PictureSizeRules) {
  struct Row {
    int w, h, uw, uh;
    bool ok;
  };
  // The accepted rows touch the limits: 256 x 200 at least, 8192 x 1024 at most for the decor.
  // Where the decor is exactly as wide or as high as the view it cannot scroll, so a background
  // larger that way is refused, as in 256 x 240 over 300 x 200.
  const Row rows[] = {
      {256, 200, 256, 200, true},   {258, 202, 256, 200, true},  {320, 240, 1000, 900, true},
      {1024, 1024, 512, 400, true}, {8192, 1024, 8192, 8192, true},
      {254, 200, 256, 200, false},  {256, 198, 256, 200, false}, {320, 240, 255, 200, false},
      {320, 240, 256, 0, false},    {0, 0, 0, 0, false},         {256, 240, 300, 200, false},
      {320, 200, 256, 210, false},  {320, 1025, 256, 200, false}, {8194, 300, 256, 200, false},
      {320, 240, 256, 8193, false}, {333, 240, 256, 200, false},
  };
  char msg[200];
  for (const Row &r : rows)
    EXPECT_EQ(level_sizes_ok(r.w, r.h, r.uw, r.uh, msg, sizeof msg), r.ok)
        << r.w << "x" << r.h << " over " << r.uw << "x" << r.uh;
}
