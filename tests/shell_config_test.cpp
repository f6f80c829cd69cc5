#include "shell/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "shell/paths.h"
#include "test_util.h"

namespace {

IniTable table;

TEST(Profile, ReadsLikeTheProfileFunctions) {
  ini_clear(&table);
  ini_load_string(&table,
                  "[game]\n"
                  "fullscreen=1\n"
                  "VIDEO = 2\n"
                  "Lang=\"en\"\n"
                  "Neg=-12\n"
                  "Trail=34abc\n"
                  "Word=abc\n"
                  "Big=99999999999\n"
                  "Dup=first\n"
                  "Dup=second\n"
                  "  Indented=kept\n"
                  "Semi=a;b\n"
                  "[Text]\n"
                  "HighScore=RECORDS\n",
                  "test");
  struct IntRow {
    const char *section, *key;
    int def, expected;
  } ints[] = {
      {"Game", "FullScreen", 0, 1}, {"GAME", "video", 0, 2}, {"Game", "Neg", 0, -12},
      {"Game", "Trail", 0, 34},     {"Game", "Word", 5, 0},  {"Game", "Big", 5, 0},
      {"Game", "Absent", 7, 7},     {"Nope", "Video", 3, 3},
  };
  for (const IntRow &r : ints)
    EXPECT_EQ(profile_int(&table, r.section, r.key, r.def), r.expected) << r.key;

  struct StrRow {
    const char *section, *key, *def;
    size_t size;
    const char *expected;
  } strs[] = {
      {"Game", "Lang", "fr", 32, "en"},       // quotes removed
      {"game", "LANG", "fr", 2, "e"},         // cut to size - 1
      {"Game", "Missing", "fr", 32, "fr"},    // default
      {"Game", "Missing", "abcdef", 4, "abc"},// default cut too
      {"Game", "Dup", "", 32, "first"},       // first occurrence counts
      {"Game", "Indented", "", 32, "kept"},   // no continuation lines
      {"Game", "Semi", "", 32, "a;b"},        // no comments after a value
      {"text", "highscore", "", 64, "RECORDS"},
  };
  for (const StrRow &r : strs) {
    char out[64];
    profile_string(&table, r.section, r.key, r.def, out, r.size);
    EXPECT_STREQ(out, r.expected) << r.key << " size " << r.size;
  }
}

TEST(Profile, ALongGamePathIsReadWhole) {
  ini_clear(&table);
  std::string path(1100, 'p');
  ini_load_string(&table, ("[Path]\nGamePath=" + path + "\n").c_str(), "test");
  apply_configuration(&table);
  EXPECT_EQ(std::string(game_path), path.substr(0, 1023));
}

// A relative GamePath lies inside the user's data folder; one that would climb out of it
// is refused with a message and the default folder is used.
TEST(Configuration, AGamePathLeadingOutOfTheUserFolderIsRefused) {
  struct Row {
    const char *value;
    const char *game_path;  // after reading
    bool refused;
  } rows[] = {
      {"..\\..\\..\\escape\\", ".\\", true},
      {"saves/../../x/", ".\\", true},
      {"D:..\\up\\", ".\\", true},
      {"..", ".\\", true},
      {"D:/../x/", ".\\", true},
      {".:\\..\\x\\", ".:\\..\\x\\", false},  // ".:" is a folder name, not a drive
      {"saves\\..\\scores\\", "saves\\..\\scores\\", false},
      {"a\\b\\..\\..\\c\\", "a\\b\\..\\..\\c\\", false},
      {"/tmp/runnel-scores/", "/tmp/runnel-scores/", false},  // absolute: as it stands
      {"...\\x\\", "...\\x\\", false},  // a folder named "..." is no parent
  };
  for (const Row &r : rows) {
    ini_clear(&table);
    ini_load_string(&table, (std::string("[Path]\nGamePath=") + r.value + "\n").c_str(), "test");
    testing::internal::CaptureStderr();
    apply_configuration(&table);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(game_path, r.game_path) << r.value;
    EXPECT_EQ(said.find("leads out of the user's data folder") != std::string::npos, r.refused)
        << r.value << ": " << said;
  }
}

TEST(Configuration, DefaultsWithoutFilesAndPlayerFileOverridesKeyByKey) {
  std::string root = make_temp_dir();
  std::string cfg = make_temp_dir();
  setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
  set_data_dir(root.c_str());
  read_configuration();
  EXPECT_EQ(full_screen, 0);
  EXPECT_EQ(video_mode, 0);
  EXPECT_STREQ(language, "fr");
  EXPECT_EQ(clear_look, 0) << "the design's look unless asked";
  EXPECT_STREQ(game_path, ".\\");
  EXPECT_STREQ(menu_path, "Graphics\\Menu_fr\\");
  EXPECT_STREQ(highscore_text, "HIGHSCORE");
  EXPECT_STREQ(level_text, "LEVEL");

  write_text(root + "/CONFIG.INI", "[Game]\nFullScreen=1\nVideo=2\nLang=en\n");
  mkdir((cfg + "/runnel").c_str(), 0755);
  write_text(cfg + "/runnel/config.ini", "[game]\nvideo=3\nclearlook=1\n");
  mkdir((root + "/graphics").c_str(), 0755);
  mkdir((root + "/graphics/menu_en").c_str(), 0755);
  write_text(root + "/graphics/menu_en/TEXTE.ini", "[Text]\nLevel=NIVEAU\n");
  read_configuration();
  EXPECT_EQ(full_screen, 1);
  EXPECT_EQ(video_mode, 3);
  EXPECT_EQ(clear_look, 1);
  EXPECT_STREQ(language, "en");
  EXPECT_STREQ(menu_path, "Graphics\\Menu_en\\");
  EXPECT_STREQ(level_text, "NIVEAU");
  EXPECT_STREQ(highscore_text, "HIGHSCORE");

  unsetenv("XDG_CONFIG_HOME");
  set_data_dir(nullptr);
  read_configuration();
  EXPECT_EQ(clear_look, 0);
  remove_tree(root);
  remove_tree(cfg);
}

// A Lang the data has no menu folder for would leave every menu black: the shipped
// language is used instead when its folder is there.
TEST(Configuration, AMissingLanguageFallsBackToTheShippedOne) {
  struct Row {
    const char *shipped;  // Lang of the data folder's config.ini ("" = no such key)
    const char *player;   // Lang of the player's config.ini
    const char *folders;  // menu folders in the data, e.g. "en fr"
    const char *language; // expected result
    const char *said;     // on standard error ("" = nothing)
  } rows[] = {
      {"en", "de", "en fr", "en", "no folder Graphics/Menu_de; the menus are shown in \"en\""},
      {"en", "FR", "en fr", "FR", ""},          // any letter case finds the folder
      {"", "de", "fr", "fr", "Menu_de"},        // shipped default
      {"en", "../../etc", "en", "en", "Menu_../../etc"},  // never outside the data folder
      {"en", "de", "", "de", "Menu_de; the menus stay blank"},  // nothing to fall back on
      {"en", "", "en", "en", ""},
      // The shipped language itself has no menus: the player is told why they are black.
      {"en", "", "", "en", "no folder Graphics/Menu_en for its language \"en\"; the menus stay blank"},
      {"", "", "", "fr", "no folder Graphics/Menu_fr"},
  };
  for (const Row &r : rows) {
    std::string root = make_temp_dir();
    std::string cfg = make_temp_dir();
    setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
    set_data_dir(root.c_str());
    if (r.shipped[0]) write_text(root + "/config.ini", std::string("[Game]\nLang=") + r.shipped + "\n");
    mkdir((cfg + "/runnel").c_str(), 0755);
    if (r.player[0]) write_text(cfg + "/runnel/config.ini", std::string("[Game]\nLang=") + r.player + "\n");
    mkdir((root + "/Graphics").c_str(), 0755);
    std::string folders = r.folders;
    for (size_t at = 0; at < folders.size();) {
      size_t end = folders.find(' ', at);
      if (end == std::string::npos) end = folders.size();
      mkdir((root + "/Graphics/Menu_" + folders.substr(at, end - at)).c_str(), 0755);
      at = end + 1;
    }
    testing::internal::CaptureStderr();
    read_configuration();
    std::string said = testing::internal::GetCapturedStderr();
    if (r.said[0])
      EXPECT_NE(said.find(r.said), std::string::npos) << r.player << " with " << r.folders << ": " << said;
    else
      EXPECT_EQ(said, "") << r.player << " with " << r.folders;
    EXPECT_STREQ(language, r.language) << r.player << " with " << r.folders;
    EXPECT_EQ(std::string(menu_path), std::string("Graphics\\Menu_") + r.language + "\\") << r.player;
    unsetenv("XDG_CONFIG_HOME");
    set_data_dir(nullptr);
    remove_tree(root);
    remove_tree(cfg);
  }
}

}  // namespace
