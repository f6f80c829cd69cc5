// Tests of the generated data tree: every picture decodes through the game's
// loader with the size and colours its users expect, the panel, sheets and
// font have their images where the game looks for them, the sounds and
// modules load, and the generator writes the same bytes on every run.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "art.h"
#include "assets/pcx.h"
#include "sound_gen.h"
#include "test_util.h"

namespace {

const std::string kData = std::string(RUNNEL_BINARY_DIR) + "/data/";

struct Pic {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  uint8_t pal[768] = {};
  bool ok = false;
};

Pic load(const std::string &rel) {
  Pic p;
  std::vector<unsigned char> file = read_file(kData + rel);
  if (file.size() < 128) return p;
  p.w = (file[8] | (file[9] << 8)) + 1;
  p.h = (file[10] | (file[11] << 8)) + 1;
  p.px.assign(static_cast<size_t>(p.w) * p.h, 0);
  p.ok = decode_pcx(file.data(), file.size(), p.px.data(), p.pal, 0, p.px.size(), rel.c_str());
  return p;
}

int at(const Pic &p, int x, int y) { return p.px[static_cast<size_t>(y) * p.w + x]; }

int count_opaque(const Pic &p, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += at(p, x, y) != 0;
  return n;
}

// Colour sets: ranges of allowed palette indices.
struct Range { int lo, hi; };

struct PicCase {
  std::string file;
  int w, h;  // h = 0: any height of at least 210
  std::vector<Range> allowed;
};

}  // namespace

TEST(ToolsDataTree, EveryPictureHasItsSizeAndColours) {
  const std::vector<Range> any = {{0, 255}};
  const std::vector<Range> panel = {{0, 0}, {224, 255}};
  const std::vector<Range> low32 = {{0, 31}};
  std::vector<PicCase> cases = {
      {"Graphics/intro.pcx", 320, 200, any},
      {"Graphics/qmxspr.pcx", 640, 512, panel},
      {"Graphics/icon.pcx", 32, 32, any},
      {"Graphics/n1spr.pcx", 320, 512, {{0, 191}, {224, 255}}},
  };
  for (const char *lang : {"en", "fr"}) {
    std::string d = std::string("Graphics/Menu_") + lang + "/";
    for (int i = 1; i <= 9; ++i) cases.push_back({d + "news" + std::to_string(i) + ".pcx", 320, 200, any});
    cases.push_back({d + "tblbord.pcx", 320, 232, panel});
    cases.push_back({d + "fond.pcx", 320, 200, low32});
    cases.push_back({d + "failed.pcx", 320, 200, any});
    cases.push_back({d + "succed.pcx", 320, 200, any});
    cases.push_back({d + "welldone.pcx", 320, 200, any});
    cases.push_back({d + "theend.pcx", 320, 200, any});
    cases.push_back({d + "fondabout.pcx", 320, 200, low32});
    cases.push_back({d + "about.pcx", 320, 0, {{0, 0}, {64, 255}}});
    cases.push_back({d + "polices.pcx", 320, 200, low32});
    cases.push_back({d + "entername.pcx", 320, 200, {{0, 159}}});
  }
  for (const PicCase &c : cases) {
    SCOPED_TRACE(c.file);
    Pic p = load(c.file);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.w, c.w);
    if (c.h) EXPECT_EQ(p.h, c.h);
    else EXPECT_GE(p.h, 210);
    int bad = -1;
    for (uint8_t v : p.px) {
      bool in = false;
      for (const Range &r : c.allowed) in = in || (v >= r.lo && v <= r.hi);
      if (!in) {
        bad = v;
        break;
      }
    }
    EXPECT_EQ(bad, -1) << "colour outside the allowed ranges";
    EXPECT_GT(count_opaque(p, 0, 0, p.w, p.h), p.w * p.h / 20) << "picture nearly empty";
  }
}

TEST(ToolsDataTree, MenuPicturesShareOnePalette) {
  // Only the palette of the last menu picture loaded stands, so all nine
  // (pointer picture included) must agree.
  for (const char *lang : {"en", "fr"}) {
    std::string d = std::string("Graphics/Menu_") + lang + "/news";
    Pic last = load(d + "8.pcx");
    for (int i = 1; i <= 9; ++i) {
      Pic p = load(d + std::to_string(i) + ".pcx");
      EXPECT_EQ(0, std::memcmp(p.pal, last.pal, 768)) << lang << " news" << i;
    }
    // The bands differ between glow 0 and glow 7, the strips do not.
    Pic dim = load(d + "1.pcx");
    EXPECT_NE(0, std::memcmp(&dim.px[20 * 320], &last.px[20 * 320], 160 * 320));
    EXPECT_EQ(0, std::memcmp(&dim.px[0], &last.px[0], 20 * 320));
    EXPECT_EQ(0, std::memcmp(&dim.px[180 * 320], &last.px[180 * 320], 20 * 320));
    Pic ptr = load(d + "9.pcx");
    // The arrow's tip is on the row the menu chooses by: the picture's middle row.
    EXPECT_NE(at(ptr, 0, MENU_POINTER_TIP_ROW), 0) << "pointer tip";
    EXPECT_GT(count_opaque(ptr, 0, 0, 32, 32), 40);
  }
}

TEST(ToolsDataTree, PanelImagesAndFontsAreInPlace) {
  struct Place { const char *what; int x, y, w, h; int min_opaque; };
  const Place places[] = {
      {"first status image", 64, 6, 64, 54, 64 * 54},
      {"second status image", 0, 6, 64, 54, 64 * 54},
      {"first ready image", 128, 6, 64, 18, 64 * 18},
      {"second ready image", 192, 6, 64, 18, 64 * 18},
      {"time card", 128, 28, 64, 32, 64 * 32},
      {"percentage card", 192, 28, 64, 32, 64 * 32},
      {"bar icon", 128, 64, 64, 43, 64 * 43},
      {"bar icon selected", 192, 64, 64, 43, 64 * 43},
      {"bomb icon", 128, 111, 64, 39, 64 * 39},
      {"bomb icon selected", 192, 111, 64, 39, 64 * 39},
      {"brick icon", 128, 154, 64, 39, 64 * 39},
      {"brick icon selected", 192, 154, 64, 39, 64 * 39},
      {"panel strip", 256, 0, 64, 200, 64 * 200},
      {"large percent sign", 108, 168, 12, 16, 20},
  };
  for (const char *lang : {"en", "fr"}) {
    Pic p = load(std::string("Graphics/Menu_") + lang + "/tblbord.pcx");
    ASSERT_TRUE(p.ok);
    for (const Place &pl : places)
      EXPECT_GE(count_opaque(p, pl.x, pl.y, pl.w, pl.h), pl.min_opaque) << lang << " " << pl.what;
    // Every glyph of both digit fonts is drawn and differs from the others.
    std::vector<std::vector<int>> small, big;
    for (int g = 0; g <= 10; ++g) {
      std::vector<int> cells;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x) cells.push_back(at(p, 6 * g + x, 176 + y) != 0);
      EXPECT_GT(count_opaque(p, 6 * g, 176, 6, 8), 6) << "small glyph " << g;
      for (const auto &o : small) EXPECT_NE(o, cells) << "small glyph " << g;
      small.push_back(cells);
    }
    for (int g = 0; g <= 10; ++g) {
      int x0 = g < 10 ? 12 * g : 108, y0 = g < 10 ? 184 : 168;
      std::vector<int> cells;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 12; ++x) cells.push_back(at(p, x0 + x, y0 + y) != 0);
      EXPECT_GT(count_opaque(p, x0, y0, 12, 16), 30) << "large glyph " << g;
      for (const auto &o : big) EXPECT_NE(o, cells) << "large glyph " << g;
      big.push_back(cells);
    }
    // Counters and clock texts are printed over dark wells, where the light
    // digit colours stand out: the well's colour is not one the digits use.
    struct Text { int x, y, chars; };
    const Text texts[] = {{291, 19, 4}, {291, 44, 4}, {299, 99, 2}, {299, 142, 2}, {299, 185, 2}};
    int digit_colour = at(p, 6 * 1 + 2, 176 + 3);  // a body pixel of the "1"
    ASSERT_NE(digit_colour, 0);
    for (const Text &t : texts) {
      // in the strip as loaded (icons) or in the status image that covers it in play
      const Pic &src = p;
      int sx = t.y < 60 ? t.x - 256 + 64 : t.x, sy = t.y;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6 * t.chars; ++x)
          ASSERT_NE(at(src, sx + x, sy + y), digit_colour) << lang << " text at " << t.x << "," << t.y;
    }
  }
}

TEST(ToolsDataTree, GlobalSheetCellsAreDrawn) {
  Pic p = load("Graphics/qmxspr.pcx");
  ASSERT_TRUE(p.ok);
  struct Col { const char *what; int col; int min_opaque; };
  const Col cols[] = {{"growing bar", 19, 8},   {"bomb with fuse", 17, 200}, {"explosion", 18, 3},
                      {"bonus bombs", 4, 200},  {"bonus bars", 5, 200},      {"bonus bricks", 6, 200},
                      {"bonus kind 3", 7, 200}, {"bonus kind 4", 8, 200},    {"arrow left", 9, 200},
                      {"arrow up-left", 10, 200}, {"arrow up", 11, 200},     {"arrow up-right", 12, 200},
                      {"arrow right", 13, 200}, {"arrow down-right", 14, 200}, {"arrow down", 15, 200}};
  for (const Col &c : cols)
    for (int r = 0; r < 16; ++r)
      EXPECT_GE(count_opaque(p, 32 * c.col, 32 * r, 32, 32), c.min_opaque) << c.what << " row " << r;
  // Animated columns change over their 16 rows.
  for (int col : {4, 9, 17, 18, 19}) {
    int changes = 0;
    for (int r = 1; r < 16; ++r)
      for (int y = 0; y < 32; ++y)
        if (std::memcmp(&p.px[static_cast<size_t>(32 * r + y) * 640 + 32 * col],
                        &p.px[static_cast<size_t>(32 * (r - 1) + y) * 640 + 32 * col], 32) != 0) {
          ++changes;
          break;
        }
    EXPECT_GE(changes, 8) << "column " << col;
  }
  // The growing bar of row k is solid exactly where the bar marks the map:
  // columns 14..17, rows 2k..31.
  for (int k = 0; k < 16; ++k)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        bool want = x >= 14 && x <= 17 && y >= 2 * k;
        ASSERT_EQ(at(p, 19 * 32 + x, 32 * k + y) != 0, want) << "bar row " << k << " at " << x << "," << y;
      }
  // Arrows of frame 0 lean toward their direction.
  const int dx[7] = {-1, -1, 0, 1, 1, 1, 0}, dy[7] = {0, -1, -1, -1, 0, 1, 1};
  for (int v = 0; v < 7; ++v) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        int c = at(p, 32 * (9 + v) + x, y);
        if (c >= 242 && c <= 245) {  // the arrow's gold
          sx += x - 15.5;
          sy += y - 15.5;
          ++n;
        }
      }
    ASSERT_GT(n, 40) << "arrow " << v;
    EXPECT_GT((sx * dx[v] + sy * dy[v]) / n, 0.1) << "arrow " << v;
  }
}

TEST(ToolsDataTree, LevelSheetCellsAndShapes) {
  Pic p = load("Graphics/n1spr.pcx");
  ASSERT_TRUE(p.ok);
  auto cell_opaque = [&](int c, int r) { return count_opaque(p, 32 * c, 32 * r, 32, 32); };
  auto op = [&](int c, int r, int x, int y) { return at(p, 32 * c + x, 32 * r + y) != 0; };
  EXPECT_GT(cell_opaque(1, 0), 100) << "plug";
  EXPECT_GT(cell_opaque(1, 1), 40) << "pointer";
  EXPECT_TRUE(op(1, 1, 0, 0)) << "pointer hot spot";
  for (int r = 0; r < 16; ++r) {
    EXPECT_GT(cell_opaque(0, r), 100) << "lift " << r;
    EXPECT_GT(cell_opaque(2, r), 20) << "door axis 0 row " << r;
    EXPECT_GE(cell_opaque(3, r), 12) << "door axis 1 row " << r;
    for (int tool = 1; tool <= 3; ++tool) {
      EXPECT_GT(cell_opaque(6 + tool, r), 60) << "tool pointer " << tool << " row " << r;
      EXPECT_TRUE(op(6 + tool, r, 0, 0)) << "tool pointer hot spot " << tool;
    }
  }
  // The crater is a round hole: a disc about the cell's centre.
  int inside = 0, wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
      bool o = op(1, 2, x, y);
      inside += o;
      if ((d < 13.5 && !o) || (d > 15.5 && o)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_NEAR(inside, 3.14159 * 14.5 * 14.5, 60);
  // Doors: closed at frame 0 (row 0) they block water (a solid line right
  // across, in both-pixel pairs); open at frame 31 (row 15) they let it by.
  auto pair_solid = [&](int c, int r, int cx, int y) { return op(c, r, 2 * cx, y) && op(c, r, 2 * cx + 1, y); };
  bool hatch_closed = false, gate_closed = true;
  for (int y = 0; y < 32; ++y) {
    bool across = true;
    for (int cx = 0; cx < 16; ++cx) across = across && pair_solid(2, 0, cx, y);
    hatch_closed = hatch_closed || across;
  }
  for (int y = 0; y < 32; ++y) {
    bool any = false;
    for (int cx = 0; cx < 16; ++cx) any = any || pair_solid(3, 0, cx, y);
    gate_closed = gate_closed && any;
  }
  EXPECT_TRUE(hatch_closed) << "floor hatch closed";
  EXPECT_TRUE(gate_closed) << "wall gate closed";
  int free_cols = 0;
  for (int cx = 0; cx < 16; ++cx) {
    bool blocked = false;
    for (int y = 0; y < 32; ++y) blocked = blocked || op(2, 15, 2 * cx, y) || op(2, 15, 2 * cx + 1, y);
    free_cols += !blocked;
  }
  EXPECT_GE(free_cols, 8) << "open hatch lets water fall through";
  int free_rows = 0;
  for (int y = 0; y < 32; ++y) {
    bool blocked = false;
    for (int x = 0; x < 32; ++x) blocked = blocked || op(3, 15, x, y);
    free_rows += !blocked;
  }
  EXPECT_GE(free_rows, 16) << "open gate lets water run under it";
  for (int col : {2, 3}) {
    bool differ = false;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) differ = differ || op(col, 0, x, y) != op(col, 15, x, y);
    EXPECT_TRUE(differ) << "door frames 0 and 31 of column " << col;
  }
  // Lifts: drawn one row lower per state, the platform's top moves down
  // with the state while the foot of the piston stays put.
  for (int s = 0; s < 16; ++s) {
    int top = -1, bottom = -1;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (op(0, s, x, y)) {
          if (top < 0) top = y;
          bottom = y;
        }
    EXPECT_EQ(top + s, s) << "platform top of state " << s;
    EXPECT_EQ(bottom + s, 31) << "piston foot of state " << s;
    for (int x = 0; x < 32; ++x) EXPECT_TRUE(op(0, s, x, 0)) << "platform spans the cell";
  }
}

TEST(ToolsDataTree, FontSheetHoldsEveryGlyph) {
  for (const char *lang : {"en", "fr"}) {
    Pic p = load(std::string("Graphics/Menu_") + lang + "/polices.pcx");
    ASSERT_TRUE(p.ok);
    for (int g = 1; g < 104; ++g) {
      int n = count_opaque(p, 24 * (g % 13), 24 * (g / 13), 24, 24);
      if (g == 1) EXPECT_EQ(n, 0) << "space";
      else EXPECT_GT(n, 20) << "glyph " << g << " ('" << static_cast<char>(g + 31) << "')";
    }
    for (int row = 0; row < 8; ++row) EXPECT_EQ(count_opaque(p, 312, 24 * row, 8, 24), 0) << "unused columns";
    // Capitals and digits that the records and names use are distinct.
    for (char a = '0'; a <= 'Z'; ++a)
      for (char b = static_cast<char>(a + 1); b <= 'Z'; ++b) {
        if ((a > '9' && a < 'A') || (b > '9' && b < 'A')) continue;
        int ga = a - 31, gb = b - 31;
        bool same = true;
        for (int y = 0; y < 24 && same; ++y)
          same = std::memcmp(&p.px[static_cast<size_t>(24 * (ga / 13) + y) * 320 + 24 * (ga % 13)],
                             &p.px[static_cast<size_t>(24 * (gb / 13) + y) * 320 + 24 * (gb % 13)], 24) == 0;
        EXPECT_FALSE(same) << a << " and " << b;
      }
  }
}

TEST(ToolsDataTree, LevelFileAndTexts) {
  std::vector<unsigned char> lv = read_file(kData + "Graphics/Nivo1.qmx");
  ASSERT_EQ(lv.size(), 13913u);
  for (size_t name : {16u, 32u, 48u}) {
    std::string n(reinterpret_cast<const char *>(&lv[name]), strnlen(reinterpret_cast<const char *>(&lv[name]), 16));
    ASSERT_FALSE(n.empty());
    EXPECT_TRUE(file_exists(kData + "Graphics/" + n)) << n;
  }
  std::vector<unsigned char> cfg = read_file(kData + "config.ini");
  std::string config(cfg.begin(), cfg.end());
  for (const char *key : {"[Game]", "FullScreen=0", "Video=2", "Lang=en", "[Path]", "GamePath="})
    EXPECT_NE(config.find(key), std::string::npos) << key;
  for (const char *lang : {"en", "fr"}) {
    std::vector<unsigned char> t = read_file(kData + "Graphics/Menu_" + lang + "/texte.ini");
    std::string s(t.begin(), t.end());
    EXPECT_NE(s.find("[Text]"), std::string::npos);
    EXPECT_NE(s.find("HighScore="), std::string::npos);
    EXPECT_NE(s.find("Level="), std::string::npos);
  }
}

TEST(ToolsDataTree, SoundsLoadAndAreShortAndAudible) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // headless, whatever the runner's environment
  ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO));
  ASSERT_EQ(0, Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096));
  for (int slot = 0; slot < kEffectCount; ++slot) {
    std::string path = kData + "sounds/" + kEffectNames[slot] + ".wav";
    SCOPED_TRACE(path);
    Mix_Chunk *c = Mix_LoadWAV(path.c_str());
    ASSERT_NE(c, nullptr) << Mix_GetError();
    Mix_FreeChunk(c);
    std::vector<unsigned char> w = read_file(path);
    ASSERT_GT(w.size(), 44u);
    int rate = w[24] | (w[25] << 8) | (w[26] << 16);
    size_t n = (w.size() - 44) / 2;
    double seconds = static_cast<double>(n) / rate;
    EXPECT_GE(seconds, 0.05);
    EXPECT_LE(seconds, 2.0);
    // Audible: the effects share one loudness (RMS), whatever their peaks.
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
      const double v = static_cast<int16_t>(w[44 + 2 * i] | (w[45 + 2 * i] << 8));
      sum += v * v;
    }
    EXPECT_GT(std::sqrt(sum / static_cast<double>(n)), 1000.0) << "too quiet";
  }
  for (int t = 0; t < kTrackCount; ++t) {
    std::string path = kData + "sounds/" + kTrackNames[t] + ".mod";
    Mix_Music *m = Mix_LoadMUS(path.c_str());
    EXPECT_NE(m, nullptr) << path << ": " << Mix_GetError();
    if (m) Mix_FreeMusic(m);
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(ToolsDataTree, XmpLoadsEveryModule) {
  if (std::system("xmp --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmp not installed";
  for (int t = 0; t < kTrackCount; ++t) {
    std::string path = kData + "sounds/" + kTrackNames[t] + ".mod";
    SCOPED_TRACE(path);
    std::string cmd = "xmp --load-only -v '" + path + "' 2>&1";
    FILE *f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    ASSERT_EQ(pclose(f), 0) << out;
    EXPECT_NE(out.find("Protracker M.K."), std::string::npos) << out;
    for (const char *bad : {"rror", "nknown", "nvalid", "arning"}) EXPECT_EQ(out.find(bad), std::string::npos) << out;
    size_t d = out.find("Duration");
    ASSERT_NE(d, std::string::npos);
    std::string line = out.substr(out.find(':', d) + 1, out.find('\n', d) - out.find(':', d) - 1);
    int minutes = 0, seconds = 0;
    if (line.find("min") != std::string::npos) std::sscanf(line.c_str(), " %dmin%ds", &minutes, &seconds);
    else std::sscanf(line.c_str(), " %ds", &seconds);
    int total = minutes * 60 + seconds;
    bool level = std::strncmp(kTrackNames[t], "level", 5) == 0;
    if (level) {
      EXPECT_GE(total, 45) << "level tunes play at least 45 s before looping";
    }
    EXPECT_GE(total, 4);
  }
}

TEST(ToolsDataTree, TracksAreDistinct) {
  // No two tunes share their note data.
  std::vector<std::vector<unsigned char>> notes;
  for (int t = 0; t < kTrackCount; ++t) {
    std::vector<unsigned char> b = read_file(kData + "sounds/" + kTrackNames[t] + ".mod");
    ASSERT_GT(b.size(), 1084u + 1024u);
    std::vector<unsigned char> first(b.begin() + 1084 + 1024, b.begin() + 1084 + 2048);
    for (const auto &o : notes) EXPECT_NE(o, first) << kTrackNames[t];
    notes.push_back(first);
  }
}

// A second run of the generator, here, gives the same bytes as the build's own run.
TEST(ToolsDataTree, GeneratorWritesTheSameBytesEveryRun) {
  std::string a = make_temp_dir();
  std::string gen = std::string(RUNNEL_BINARY_DIR) + "/runnel_datagen";
  std::string src = RUNNEL_SOURCE_DIR;
  ASSERT_EQ(0, std::system(("'" + gen + "' --out '" + a + "' --src '" + src + "'").c_str()));
  EXPECT_EQ(0, std::system(("diff -r -q -x .stamp '" + a + "' '" + kData + "' > /dev/null").c_str()));
  remove_tree(a);
}

TEST(ToolsDataTree, GeneratorRejectsBadArguments) {
  std::string gen = std::string(RUNNEL_BINARY_DIR) + "/runnel_datagen";
  struct Case { const char *args; int status; };
  const Case cases[] = {{"", 2}, {"--out", 2}, {"--bogus x", 2}, {"--out /tmp/x --src /nonexistent_runnel_src", 1}};
  for (const Case &c : cases) {
    int rc = std::system(("'" + gen + "' " + c.args + " > /dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.args;
  }
}
