// Tests of the level compiler as the data generator runs it: which files a source tree gives,
// and that a bad source or a gap in the numbering fails the generation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "levels/level_compiler.h"

namespace fs = std::filesystem;

namespace {

std::string small_level(const char *extra = "") {
  std::string text = "theme factory\nrequired 50\ntime 5\nmap\n";
  for (int r = 0; r < 25; ++r) {
    std::string row(33, r == 0 || r == 24 ? '#' : '.');
    row[0] = row[32] = '#';
    if (r == 1) row[4] = 'S';
    if (r == 23) row[4] = 'G';
    text += row + "\n";
  }
  return text + "end\n" + extra;
}

// A scratch source tree and data folder under the system's temporary folder.
struct Scratch {
  fs::path root;
  fs::path out;
};

Scratch make_scratch(const char *name) {
  Scratch s;
  s.root = fs::temp_directory_path() / ("runnel_levels_" + std::string(name));
  fs::remove_all(s.root);
  fs::create_directories(s.root / "levels");
  s.out = s.root / "data";
  fs::create_directories(s.out / "Graphics");
  return s;
}

void write(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct TreeCase {
  const char *what;
  const char *files[3]; // level sources present: "1", "2" or "3" with "bad" marking a bad one
  int failures;
  const char *written[4]; // level files expected in Graphics
};

TEST(LevelsCompiler, SourceTreesGiveTheirFilesOrFail) {
  const TreeCase cases[] = {
      {"two good levels", {"1", "2", nullptr}, 0, {"Nivo1.qmx", "n1decor.pcx", "Nivo2.qmx", "n2spr.pcx"}},
      {"a bad second level", {"1", "2bad", nullptr}, 1, {"Nivo1.qmx", "n1back.pcx", nullptr, nullptr}},
      {"a gap before level 3", {"1", "3", nullptr}, 1, {"Nivo1.qmx", nullptr, nullptr, nullptr}},
      {"no levels at all", {nullptr, nullptr, nullptr}, 0, {nullptr, nullptr, nullptr, nullptr}},
  };
  int index = 0;
  for (const TreeCase &c : cases) {
    Scratch s = make_scratch(("tree" + std::to_string(index++)).c_str());
    for (const char *f : c.files) {
      if (!f) continue;
      std::string number(1, f[0]);
      bool bad = std::string(f).find("bad") != std::string::npos;
      write(s.root / "levels" / ("nivo" + number + ".txt"),
            bad ? small_level("source 0,0\n") : small_level());
    }
    EXPECT_EQ(compile_levels(s.root.c_str(), s.out.c_str()), c.failures) << c.what;
    for (const char *name : c.written) {
      if (!name) continue;
      EXPECT_TRUE(fs::exists(s.out / "Graphics" / name)) << c.what << ": " << name;
    }
    if (c.failures > 0) {
      // Nothing is written for a refused level.
      EXPECT_FALSE(fs::exists(s.out / "Graphics" / "Nivo2.qmx")) << c.what;
    }
    fs::remove_all(s.root);
  }
}

// The names of the levels go into Graphics/levels.ini for the overview, the French one only
// where the source gives it.
TEST(LevelsCompiler, LevelNamesAreWrittenForTheGame) {
  Scratch s = make_scratch("names");
  write(s.root / "levels" / "nivo1.txt", "name Two Ponds\nname_fr Deux \xC3\xA9tangs\n" + small_level());
  write(s.root / "levels" / "nivo2.txt", "name Dry Run\n" + small_level());
  ASSERT_EQ(compile_levels(s.root.c_str(), s.out.c_str()), 0);
  std::ifstream in(s.out / "Graphics" / "levels.ini", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "[Level 1]\r\nname=Two Ponds\r\nname_fr=Deux \xC3\xA9tangs\r\n\r\n"
            "[Level 2]\r\nname=Dry Run\r\n");
  fs::remove_all(s.root);
}

} // namespace
