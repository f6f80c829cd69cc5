// The data generator: writes the game's whole data tree (pictures, level,
// sounds, music, configuration and texts) from code and the text sources in
// data/, the same bytes on every run.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "art.h"
#include "audio_writers.h"
#include "desktop_icons.h"
#include "ini_png_writers.h"
#include "level_writer.h"
#include "pcx_writer.h"
#include "levels/level_compiler.h"
#include "levels/theme_review.h"
#include "sheet_template.h"
#include "sound_gen.h"

namespace fs = std::filesystem;

namespace {

// Parses the command line, optionally writes the desktop icons, then generates pictures, levels,
// sounds and configuration in one pass. A single Run travels through the helpers and carries the
// options, the failure count and the review pictures. A file that cannot be written is counted and
// the work goes on, so the exit code sums up the whole run. With --png, pictures pile up in the
// review list in the order they are made, and main remembers the list's size between stages to
// name the copies and lay out the contact sheets.
struct Options {
  std::string out;
  std::string src;
  std::string png;  // empty: no review copies
  std::string icons;  // empty: no desktop icons
};

// One run of the generator: its options, the files it could not write and
// the pictures kept for the contact sheet (only when PNG copies are asked for).
struct Run {
  // The folders in here are joined to names with a slash, so they need no trailing one.
  Options opt;
  int failures = 0;
  // Grows only at the end; main's index ranges into it stay valid because nothing is removed or
  // reordered.
  std::vector<Picture> review;
};

// Reports and counts but does not stop, so one run lists the other unwritable files too.
void report_failure(Run &run, const std::string &path) {
  std::fprintf(stderr, "runnel_datagen: cannot write %s\n", path.c_str());
  ++run.failures;
}

// Writes a picture under the data tree and, when asked, its PNG review copy
// (named after the path with '/' turned into '_').
void save_picture(Run &run, const std::string &rel, const Picture &p) {
  std::string path = run.opt.out + "/" + rel;
  if (!write_pcx(path.c_str(), p.px.data(), p.w, p.h, p.pal)) report_failure(run, path);
  if (!run.opt.png.empty()) {
    std::string name = rel;
    for (char &c : name)
      if (c == '/') c = '_';
    // Swaps the last four characters, so rel must end in an extension like .pcx: Graphics/icon.pcx
    // becomes Graphics_icon.png.
    name = name.substr(0, name.size() - 4) + ".png";
    std::string png = run.opt.png + "/" + name;
    if (!write_png(png.c_str(), p, 2)) report_failure(run, png);
    run.review.push_back(p);
  }
}

// One picture with the reviewed pictures [first, last) in a grid of 320 x 256 cells with a
// gap between them, each shrunk by a whole factor until its width fits (tall pages are cut).
void write_contact_sheet(Run &run, size_t first, size_t last, const std::string &name) {
  // A cell is 320 x 256 plus a 4 pixel gap to the right and below.
  const int cols = 6, cw = 324, ch = 260;
  // Rounds up so a partly filled last row gets its space: 7 pictures give (7 + 5) / 6 = 2 rows.
  int rows = (static_cast<int>(last - first) + cols - 1) / cols;
  int w = cols * cw, h = rows * ch;
  // Starts as dark grey, which stays visible in the gaps and around smaller pictures.
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 40);
  for (size_t i = first; i < last; ++i) {
    const Picture &p = run.review[i];
    // Finds the smallest whole factor that fits: a width of 640 gives 2, and 320 or less stays at
    // 1.
    int f = 1;
    while (p.w / f > cw - 4) ++f;
    int ox = static_cast<int>((i - first) % cols) * cw, oy = static_cast<int>((i - first) / cols) * ch;
    // Both limits matter: the cell size cuts tall pages at 256 rows, and the picture size stops
    // reads past its last pixel.
    for (int y = 0; y < ch - 4 && y * f < p.h; ++y)
      for (int x = 0; x < cw - 4 && x * f < p.w; ++x) {
        // Takes one pixel of each f x f block without blending, so the colours stay those of the
        // palette.
        int v = p.px[static_cast<size_t>(y * f) * p.w + x * f];
        uint8_t *d = &rgb[(static_cast<size_t>(oy + y) * w + ox + x) * 3];
        d[0] = p.pal[v * 3];
        d[1] = p.pal[v * 3 + 1];
        d[2] = p.pal[v * 3 + 2];
      }
  }
  std::string path = run.opt.png + "/" + name;
  if (!write_file_bytes(path.c_str(), encode_png_rgb(rgb.data(), w, h))) report_failure(run, path);
}

// PNG copies of the review pictures [first, last), named prefix + the index's part + ".png".
void write_reviews(Run &run, size_t first, size_t last, const char *const *parts, size_t part_count,
                   const std::string &prefix, const std::vector<std::string> &groups) {
  for (size_t i = first; i < last; ++i) {
    // Pictures come in runs of part_count per group: with 5 parts, k = 7 is group 1, part 2, which
    // gives level2_sheet_top.png. groups needs a name for each run that is started.
    const size_t k = i - first;
    std::string path = run.opt.png + "/" + prefix + groups[k / part_count] + "_" + parts[k % part_count] + ".png";
    if (!write_png(path.c_str(), run.review[i], 2)) report_failure(run, path);
  }
}

// Reads in binary mode so the bytes arrive unchanged. If the file cannot be opened, out keeps its
// old value.
bool read_text(const std::string &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void write_language(Run &run, const Lang &lang, const std::string &about_text) {
  std::string dir = "Graphics/Menu_" + lang.code + "/";
  // The folder has to exist before the first picture is saved into it.
  fs::create_directories(run.opt.out + "/" + dir);
  // Glow steps 0 to 7 become news1 to news8; news9 is the pointer picture.
  for (int glow = 0; glow < 8; ++glow)
    save_picture(run, dir + "news" + std::to_string(glow + 1) + ".pcx", make_menu_picture(lang, glow));
  save_picture(run, dir + "news9.pcx", make_menu_pointer_picture(lang));
  save_picture(run, dir + "tblbord.pcx", make_panel_picture(lang));
  save_picture(run, dir + "fond.pcx", make_frame_picture());
  save_picture(run, dir + "intro.pcx", make_intro_picture(lang));
  // The last argument selects the outcome: 0 failed, 1 succeeded, 2 well done.
  save_picture(run, dir + "failed.pcx", make_result_picture(lang, 0));
  save_picture(run, dir + "succed.pcx", make_result_picture(lang, 1));
  save_picture(run, dir + "welldone.pcx", make_result_picture(lang, 2));
  save_picture(run, dir + "theend.pcx", make_ending_picture(lang));
  save_picture(run, dir + "fondabout.pcx", make_page_background());
  save_picture(run, dir + "about.pcx", make_about_page(lang, about_text));
  save_picture(run, dir + "polices.pcx", make_font_sheet());
  save_picture(run, dir + "entername.pcx", make_name_entry_picture(lang));
  std::string ini = run.opt.out + "/" + dir + "texte.ini";
  if (!write_ini(ini.c_str(), {{"Text", "HighScore", lang.highscore}, {"Text", "Level", lang.level}}))
    report_failure(run, ini);
}

// Returns 2 so that main can pass it on as the exit code, distinct from 1 for files or folders
// that failed.
int usage() {
  std::fprintf(stderr,
               "usage: runnel_datagen --out DIR --src DIR [--png DIR]\n"
               "       runnel_datagen --icons DIR\n"
               "  --out DIR    folder that receives the data tree\n"
               "  --src DIR    source root (reads data/about_en.txt and data/about_fr.txt)\n"
               "  --png DIR    also write every picture as a PNG there, for review\n"
               "  --icons DIR  write the desktop icons there (NxN.png, N = 16 to 256)\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  Run run;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option given last without a value fails this test and is reported as an unknown argument.
    if ((a == "--out" || a == "--src" || a == "--png" || a == "--icons") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--out") run.opt.out = v;
      else if (a == "--src") run.opt.src = v;
      else if (a == "--icons") run.opt.icons = v;
      else run.opt.png = v;
    } else {
      std::fprintf(stderr, "runnel_datagen: unknown argument %s\n", a.c_str());
      return usage();
    }
  }
  // Icons can be asked for alone, which ends the run here, or together with --out and --src, in
  // which case the data tree follows.
  if (!run.opt.icons.empty()) {
    std::error_code ec;
    fs::create_directories(run.opt.icons, ec);
    if (write_desktop_icons(run.opt.icons.c_str()) != 0) return 1;
    if (run.opt.out.empty() && run.opt.src.empty()) return 0;
  }
  if (run.opt.out.empty() || run.opt.src.empty()) return usage();
  std::string about_en, about_fr;
  // Both texts are read before any folder of the data tree is made, so a wrong --src leaves no
  // partial tree.
  if (!read_text(run.opt.src + "/data/about_en.txt", about_en) ||
      !read_text(run.opt.src + "/data/about_fr.txt", about_fr)) {
    std::fprintf(stderr, "runnel_datagen: cannot read the about texts in %s/data\n", run.opt.src.c_str());
    return 1;
  }
  // The error code keeps these calls from throwing; it is not examined, because the directory test
  // below decides whether the run can go on.
  std::error_code ec;
  fs::create_directories(run.opt.out + "/Graphics", ec);
  fs::create_directories(run.opt.out + "/sounds", ec);
  if (!run.opt.png.empty()) fs::create_directories(run.opt.png, ec);
  if (!fs::is_directory(run.opt.out + "/Graphics") || !fs::is_directory(run.opt.out + "/sounds")) {
    std::fprintf(stderr, "runnel_datagen: cannot create the folders under %s\n", run.opt.out.c_str());
    return 1;
  }

  save_picture(run, "Graphics/intro.pcx", make_intro_picture(lang_en()));
  save_picture(run, "Graphics/qmxspr.pcx", make_global_sheet());
  save_picture(run, "Graphics/icon.pcx", make_icon());
  write_language(run, lang_en(), about_en);
  write_language(run, lang_fr(), about_fr);

  // Marks where the screens end in the review list. Levels then fill [screens_end, levels_end) and
  // themes [levels_end, themes_end), so these stages must keep their order. Without --png the
  // marks are all 0.
  const size_t screens_end = run.review.size();
  // The result is added to the failure count, and a null list means no review pictures are wanted.
  run.failures += compile_levels(run.opt.src.c_str(), run.opt.out.c_str(),
                                 run.opt.png.empty() ? nullptr : &run.review);
  const size_t levels_end = run.review.size();
  if (!run.opt.png.empty()) {
    // Every theme, whether a level uses it yet or not.
    for (int theme = 0; theme < THEME_COUNT; ++theme) add_theme_reviews(theme, &run.review);
  }
  const size_t themes_end = run.review.size();

  for (int slot = 0; slot < kEffectCount; ++slot) {
    std::string path = run.opt.out + "/sounds/" + kEffectNames[slot] + ".wav";
    if (!write_wav(path.c_str(), make_effect(slot), kEffectRate)) report_failure(run, path);
  }
  for (int t = 0; t < kTrackCount; ++t) {
    std::string path = run.opt.out + "/sounds/" + kTrackNames[t] + ".mod";
    if (!write_mod(path.c_str(), make_track(t))) report_failure(run, path);
  }

  if (!run.opt.png.empty()) {
    // The names are matched by position, so they must follow the order in which the level and
    // theme stages append their pictures.
    static const char *const kLevelParts[] = {"decor", "back", "sheet_top", "sheet_bottom", "overview"};
    static const char *const kThemeParts[] = {"view", "sprites", "sheet_top", "sheet_bottom"};
    std::vector<std::string> levels, themes;
    // Five pictures make one level, numbered from 1: 15 pictures give the names 1, 2 and 3.
    for (size_t n = 1; n <= (levels_end - screens_end) / 5; ++n) levels.push_back(std::to_string(n));
    for (int t = 0; t < THEME_COUNT; ++t) themes.push_back(theme_name(t));
    write_reviews(run, screens_end, levels_end, kLevelParts, 5, "level", levels);
    write_reviews(run, levels_end, themes_end, kThemeParts, 4, "theme_", themes);
    write_contact_sheet(run, 0, run.review.size(), "contact.png");
    write_contact_sheet(run, levels_end, themes_end, "contact_themes.png");
    write_contact_sheet(run, screens_end, levels_end, "contact_levels.png");
  }

  std::string config = run.opt.out + "/config.ini";
  // Entries of one section stand together so that they share one header. The path value is a dot
  // and a single backslash once the escape is resolved.
  if (!write_ini(config.c_str(), {{"Game", "FullScreen", "0"},
                                  {"Game", "Video", "2"},
                                  {"Game", "Lang", "en"},
                                  {"Path", "GamePath", ".\\"}}))
    report_failure(run, config);
  return run.failures == 0 ? 0 : 1;
}
