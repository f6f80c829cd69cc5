// The level compiler of the data generator: every level source levels/nivoN.txt becomes
// "Graphics\\NivoN.qmx" with its decor, background and level sprite sheet pictures.
#include "levels/level_compiler.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ini_png_writers.h"
#include "level_writer.h"
#include "levels/level_build.h"
#include "levels/level_source.h"
#include "levels/solution.h"
#include "levels/theme_review.h"
#include "pcx_writer.h"
#include "sheet_template.h"

// The level sheet: the template moved from the panel colours 224..254 into the level's
// sprite colours 161..191 (255 goes to the nearest of them).
void make_theme_sheet(const Picture &sheet_template, int theme, BuiltLevel *level,
                      Picture *sheet) {
  theme_sprite_colours(theme, sheet_template.pal + 3 * 224, level->palette);
  uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  for (int i = 224; i < 255; ++i) map[i] = static_cast<uint8_t>(PAL_SPRITE + i - 224);
  int best = PAL_SPRITE, best_distance = 1 << 30;
  for (int i = 224; i < 255; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
      int e = sheet_template.pal[3 * 255 + c] - sheet_template.pal[3 * i + c];
      d += e * e;
    }
    if (d < best_distance) { best_distance = d; best = PAL_SPRITE + i - 224; }
  }
  map[255] = static_cast<uint8_t>(best);
  *sheet = sheet_template;
  recolor_picture(*sheet, map);
  // Anything the template drew outside the panel colours would fall outside the level's
  // colours: such pixels take the darkest sprite colour.
  for (uint8_t &v : sheet->px)
    if (v != 0 && (v < PAL_SPRITE || v > PAL_LAST_LEVEL_COLOUR)) v = PAL_SPRITE;
  memcpy(sheet->pal, level->palette, 768);
}

namespace {

bool write_picture(const std::string &path, const uint8_t *pixels, int w, int h,
                   const uint8_t *palette) {
  if (write_pcx(path.c_str(), pixels, w, h, palette)) return true;
  std::fprintf(stderr, "runnel_datagen: cannot write %s\n", path.c_str());
  return false;
}

} // namespace

int compile_levels(const char *src_root, const char *out_dir, std::vector<Picture> *review) {
  static SourceLevel source;
  static BuiltLevel level;
  const Picture sheet_template = make_level_sheet_template();
  auto source_path = [&](int number) {
    return std::string(src_root) + "/levels/nivo" + std::to_string(number) + ".txt";
  };
  auto source_exists = [&](int number) {
    FILE *probe = std::fopen(source_path(number).c_str(), "rb");
    if (probe) std::fclose(probe);
    return probe != nullptr;
  };
  int failures = 0;
  std::vector<IniLine> names, hints;
  for (int number = 1; number <= 9999; ++number) {
    std::string path = source_path(number);
    if (!source_exists(number)) {
      // The game plays the levels in order and ends at the first missing file, so a level
      // after a gap could never be reached: say so rather than leave it out quietly.
      for (int later = number + 1; later <= number + 50; ++later)
        if (source_exists(later)) {
          std::fprintf(stderr, "runnel_datagen: %s exists but %s is missing\n",
                       source_path(later).c_str(), path.c_str());
          ++failures;
          break;
        }
      break;
    }
    char error[512];
    if (!load_level_source(path.c_str(), &source, error, sizeof error)) {
      std::fprintf(stderr, "runnel_datagen: %s\n", error);
      ++failures;
      continue;
    }
    const std::string section = "Level " + std::to_string(number);
    names.push_back({section, "name", source.name});
    if (source.name_fr[0]) names.push_back({section, "name_fr", source.name_fr});
    // The hints of the ready step: the first actions of the level's own solution, one key a
    // level ("bar 76 67; bricks 40 60 120 50"), at most two of them.
    {
      static Solution solution;
      char why[512];
      const std::string solution_path = std::string(src_root) + "/levels/nivo" + std::to_string(number) + ".solution";
      if (load_solution(solution_path.c_str(), source, &solution, why, sizeof why)) {
        std::string text;
        int given = 0;
        for (int i = 0; i < solution.count && given < 2; ++i) {
          const SolutionAction &a = solution.actions[i];
          if (a.kind == ACTION_END) continue;
          if (given++) text += "; ";
          if (a.kind == ACTION_BRICKS)
            text += "bricks " + std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.x2) + " " +
                    std::to_string(a.y2);
          else
            text += std::string(a.kind == ACTION_BAR ? "bar " : "bomb ") + std::to_string(a.x) + " " + std::to_string(a.y);
        }
        if (!text.empty()) hints.push_back({"Level " + std::to_string(number), "hint", text});
      }
    }
    build_level(source, number, &level);
    Picture sheet;
    make_theme_sheet(sheet_template, source.theme, &level, &sheet);
    const std::string graphics = std::string(out_dir) + "/Graphics/";
    bool ok = write_picture(graphics + level.decor_name, level.decor, level.width, level.height,
                            level.palette) &&
              write_picture(graphics + level.under_name, level.under, level.under_width,
                            level.under_height, level.palette) &&
              write_picture(graphics + level.sprite_name, sheet.px.data(), sheet.w, sheet.h,
                            level.palette);
    std::string file = graphics + "Nivo" + std::to_string(number) + ".qmx";
    std::string message;
    const LevelFileNames names = {level.spare_name, level.under_name, level.decor_name,
                                  level.sprite_name};
    if (ok && !write_level_file(file.c_str(), names, level.data, &message)) {
      std::fprintf(stderr, "runnel_datagen: %s: %s\n", file.c_str(), message.c_str());
      ok = false;
    }
    if (!ok) ++failures;
    if (review) add_level_reviews({&level, &sheet}, review);
  }
  const std::string ini = std::string(out_dir) + "/Graphics/levels.ini";
  if (!write_ini(ini.c_str(), names)) {
    std::fprintf(stderr, "runnel_datagen: cannot write %s\n", ini.c_str());
    ++failures;
  }
  const std::string hint_ini = std::string(out_dir) + "/Graphics/hints.ini";
  if (!write_ini(hint_ini.c_str(), hints)) {
    std::fprintf(stderr, "runnel_datagen: cannot write %s\n", hint_ini.c_str());
    ++failures;
  }
  return failures;
}
