// The data generator: writes the game's whole data tree (pictures, level,
// sounds, music, configuration and texts) from code and the text sources in
// data/, the same bytes on every run.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "art.h"
#include "audio_writers.h"
#include "ini_png_writers.h"
#include "level_writer.h"
#include "pcx_writer.h"
#include "placeholder_level.h"
#include "sheet_template.h"
#include "sound_gen.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string out;
  std::string src;
  std::string png;  // empty: no review copies
};

int g_failures = 0;
Options g_opt;

void report_failure(const std::string &path) {
  std::fprintf(stderr, "runnel_datagen: cannot write %s\n", path.c_str());
  ++g_failures;
}

// Writes a picture under the data tree and, when asked, its PNG review copy
// (named after the path with '/' turned into '_').
void save_picture(const std::string &rel, const Picture &p) {
  std::string path = g_opt.out + "/" + rel;
  if (!write_pcx(path.c_str(), p.px.data(), p.w, p.h, p.pal)) report_failure(path);
  if (!g_opt.png.empty()) {
    std::string name = rel;
    for (char &c : name)
      if (c == '/') c = '_';
    name = name.substr(0, name.size() - 4) + ".png";
    std::string png = g_opt.png + "/" + name;
    if (!write_png(png.c_str(), p, 2)) report_failure(png);
  }
}

bool read_text(const std::string &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void write_language(const Lang &lang, const std::string &about_text) {
  std::string dir = "Graphics/Menu_" + lang.code + "/";
  fs::create_directories(g_opt.out + "/" + dir);
  for (int glow = 0; glow < 8; ++glow)
    save_picture(dir + "news" + std::to_string(glow + 1) + ".pcx", make_menu_picture(lang, glow));
  save_picture(dir + "news9.pcx", make_menu_pointer_picture(lang));
  save_picture(dir + "tblbord.pcx", make_panel_picture(lang));
  save_picture(dir + "fond.pcx", make_frame_picture());
  save_picture(dir + "failed.pcx", make_result_picture(lang, 0));
  save_picture(dir + "succed.pcx", make_result_picture(lang, 1));
  save_picture(dir + "welldone.pcx", make_result_picture(lang, 2));
  save_picture(dir + "fondabout.pcx", make_page_background());
  save_picture(dir + "about.pcx", make_about_page(lang, about_text));
  save_picture(dir + "polices.pcx", make_font_sheet());
  save_picture(dir + "entername.pcx", make_name_entry_picture(lang));
  std::string ini = g_opt.out + "/" + dir + "texte.ini";
  if (!write_ini(ini.c_str(), {{"Text", "HighScore", lang.highscore}, {"Text", "Level", lang.level}}))
    report_failure(ini);
}

int usage() {
  std::fprintf(stderr,
               "usage: runnel_datagen --out DIR --src DIR [--png DIR]\n"
               "  --out DIR  folder that receives the data tree\n"
               "  --src DIR  source root (reads data/about_en.txt and data/about_fr.txt)\n"
               "  --png DIR  also write every picture as a PNG there, for review\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--out" || a == "--src" || a == "--png") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--out") g_opt.out = v;
      else if (a == "--src") g_opt.src = v;
      else g_opt.png = v;
    } else {
      std::fprintf(stderr, "runnel_datagen: unknown argument %s\n", a.c_str());
      return usage();
    }
  }
  if (g_opt.out.empty() || g_opt.src.empty()) return usage();
  std::string about_en, about_fr;
  if (!read_text(g_opt.src + "/data/about_en.txt", about_en) ||
      !read_text(g_opt.src + "/data/about_fr.txt", about_fr)) {
    std::fprintf(stderr, "runnel_datagen: cannot read the about texts in %s/data\n", g_opt.src.c_str());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(g_opt.out + "/Graphics", ec);
  fs::create_directories(g_opt.out + "/sounds", ec);
  if (!g_opt.png.empty()) fs::create_directories(g_opt.png, ec);
  if (!fs::is_directory(g_opt.out + "/Graphics") || !fs::is_directory(g_opt.out + "/sounds")) {
    std::fprintf(stderr, "runnel_datagen: cannot create the folders under %s\n", g_opt.out.c_str());
    return 1;
  }

  save_picture("Graphics/intro.pcx", make_intro_picture());
  save_picture("Graphics/qmxspr.pcx", make_global_sheet());
  save_picture("Graphics/icon.pcx", make_icon());
  write_language(lang_en(), about_en);
  write_language(lang_fr(), about_fr);

  PlaceholderLevel lv = make_placeholder_level();
  save_picture("Graphics/" + lv.plan.under_name, lv.background);
  save_picture("Graphics/" + lv.plan.sdecor_name, lv.decor);
  save_picture("Graphics/" + lv.plan.level_sprite_name, lv.sheet);
  std::string level_path = g_opt.out + "/Graphics/Nivo1.qmx";
  std::string err;
  if (!write_level_file(level_path.c_str(), lv.plan, &err)) {
    std::fprintf(stderr, "runnel_datagen: level 1: %s\n", err.c_str());
    ++g_failures;
  }

  for (int slot = 0; slot < kEffectCount; ++slot) {
    std::string path = g_opt.out + "/sounds/" + kEffectNames[slot] + ".wav";
    if (!write_wav(path.c_str(), make_effect(slot), kEffectRate)) report_failure(path);
  }
  for (int t = 0; t < kTrackCount; ++t) {
    std::string path = g_opt.out + "/sounds/" + kTrackNames[t] + ".mod";
    if (!write_mod(path.c_str(), make_track(t))) report_failure(path);
  }

  std::string config = g_opt.out + "/config.ini";
  if (!write_ini(config.c_str(), {{"Game", "FullScreen", "0"},
                                  {"Game", "Video", "2"},
                                  {"Game", "Lang", "en"},
                                  {"Path", "GamePath", ".\\"}}))
    report_failure(config);
  return g_failures == 0 ? 0 : 1;
}
