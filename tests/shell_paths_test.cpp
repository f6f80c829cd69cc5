/*
 * Checks how file names written with backslashes, drive letters or the wrong letter case become
 * real paths. Names of game data are looked up below the data folder and open for reading only,
 * while names of the player's files are resolved below a user folder that relative names cannot
 * leave. Both folders are state shared by the whole process, as are the environment variables that
 * the user and settings folders depend on. Tests therefore set them before the call they check and
 * put the folders back with a null pointer at the end.
 */
#include "shell/paths.h"
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "test_util.h"

namespace {

// Builds a small data folder whose names mix upper and lower case, so a lookup has to find the
// spelling on disk.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir();
    mkdir((root + "/Graphics").c_str(), 0755);
    mkdir((root + "/Graphics/Menu_fr").c_str(), 0755);
    mkdir((root + "/sounds").c_str(), 0755);
    write_text(root + "/Graphics/Intro.PCX", "x");
    write_text(root + "/Graphics/Menu_fr/texte.ini", "x");
    write_text(root + "/sounds/wait.mod", "x");
    write_text(root + "/config.ini", "x");
    set_data_dir(root.c_str());
  }
  void TearDown() override {
    // Done before the tree goes, so the data folder never points at a removed path.
    set_data_dir(nullptr);
    remove_tree(root);
  }
  std::string root;
};

TEST_F(PathsTest, GameNamesResolveWhateverTheirCaseAndSeparators) {
  // A leading slash still means the data folder. Any \"..\" is refused, even in
  // Graphics\\..\\config.ini, which would lead to a file that exists.
  struct Row {
    const char *name;
    const char *expected;  // relative to root, or null when it must not resolve
  } rows[] = {
      {"Graphics\\intro.pcx", "Graphics/Intro.PCX"},
      {"graphics/INTRO.pcx", "Graphics/Intro.PCX"},
      {"Sounds/wait.mod", "sounds/wait.mod"},
      {"SOUNDS\\\\WAIT.MOD", "sounds/wait.mod"},
      {".\\config.ini", "config.ini"},
      {".\\Graphics\\Menu_fr\\texte.ini", "Graphics/Menu_fr/texte.ini"},
      {"/Graphics/intro.pcx", "Graphics/Intro.PCX"},
      {"Graphics\\missing.pcx", nullptr},
      {"Graphics\\..\\config.ini", nullptr},
      {"..\\etc\\passwd", nullptr},
      {"", nullptr},
  };
  for (const Row &r : rows) {
    char out[1024];
    bool ok = resolve_data_path(r.name, out, sizeof out);
    if (r.expected) {
      EXPECT_TRUE(ok) << r.name;
      EXPECT_EQ(std::string(out), root + "/" + r.expected) << r.name;
    } else {
      EXPECT_FALSE(ok) << r.name;
    }
  }
}

TEST_F(PathsTest, DataFilesOpenForReadingOnly) {
  FILE *f = open_data_file("graphics\\intro.pcx", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(open_data_file("graphics\\intro.pcx", "wb"), nullptr);
  EXPECT_EQ(open_data_file("graphics\\intro.pcx", "r+b"), nullptr);
  // Append mode would create the file, so the check after it looks for one left behind.
  EXPECT_EQ(open_data_file("newfile.txt", "ab"), nullptr);
  EXPECT_FALSE(file_exists(root + "/newfile.txt"));
  EXPECT_EQ(open_data_file("Graphics", "rb"), nullptr);  // a folder is not a file
}

TEST_F(PathsTest, AResultThatDoesNotFitIsRefusedNotCut) {
  char small[8];
  EXPECT_FALSE(resolve_data_path("Graphics\\intro.pcx", small, sizeof small));
  // The buffer is left as an empty string, not holding the first part of a path.
  EXPECT_EQ(small[0], 0);
}

TEST(UserPaths, RelativeNamesLieInsideTheUserFolder) {
  std::string home = make_temp_dir();
  set_user_dir((home + "/runnel").c_str());
  // mkdir makes one level only, so this relies on set_user_dir having created the runnel folder.
  mkdir((home + "/runnel/Saves").c_str(), 0755);
  // An empty expected marks a refusal. Drive letters are dropped and absolute paths kept; \"..\"
  // may undo folders named before it, but a/b/../../../ climbs three levels after going down two.
  struct Row {
    const char *name;
    std::string expected;
  } rows[] = {
      {".\\score.kmo", home + "/runnel/score.kmo"},
      {"saves\\score.kmo", home + "/runnel/Saves/score.kmo"},
      {"D:\\Games\\score.kmo", home + "/runnel/Games/score.kmo"},
      {"/var/tmp/x/score.kmo", "/var/tmp/x/score.kmo"},
      {"saves\\..\\score.kmo", home + "/runnel/Saves/../score.kmo"},
      // A relative name never leads out of the user's folder.
      {"..\\..\\..\\escape\\score.kmo", ""},
      {"D:..\\score.kmo", ""},
      {"a/b/../../../score.kmo", ""},
  };
  for (const Row &r : rows) {
    char out[1024];
    EXPECT_EQ(resolve_user_path(r.name, out, sizeof out), !r.expected.empty()) << r.name;
    EXPECT_EQ(std::string(out), r.expected) << r.name;
  }
  // Nor are folders made outside it.
  make_directories("..\\escape\\deeper\\");
  EXPECT_FALSE(file_exists(home + "/escape"));
  FILE *f = open_user_file(".\\score.kmo", "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(file_exists(home + "/runnel/score.kmo"));
  set_user_dir(nullptr);
  remove_tree(home);
}

TEST(UserPaths, UserFolderFollowsXdgDataHomeAndIsCreated) {
  std::string home = make_temp_dir();
  setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
  // Forgets any folder set earlier, so that user_dir works it out again from the variable set just
  // before.
  set_user_dir(nullptr);
  EXPECT_EQ(std::string(user_dir()), home + "/share/runnel");
  struct stat st;
  EXPECT_EQ(stat((home + "/share/runnel").c_str(), &st), 0);
  unsetenv("XDG_DATA_HOME");
  set_user_dir(nullptr);
  remove_tree(home);
}

// Without HOME the settings are still looked for in the user's own folder (from the user
// database), never in whatever folder the game was started from.
TEST(UserPaths, WithoutHomeTheUserDatabaseGivesTheFolder) {
  const char *saved = getenv("HOME");
  // Copied because the pointer from getenv may not outlive unsetenv.
  std::string old_home = saved ? saved : "";
  const struct passwd *pw = getpwuid(getuid());
  ASSERT_TRUE(pw && pw->pw_dir && pw->pw_dir[0] == '/');
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(std::string(user_config_dir()), std::string(pw->pw_dir) + "/.config/runnel");
  if (saved) setenv("HOME", old_home.c_str(), 1);
}

// A user folder that cannot be made is said with its real cause.
TEST(UserPaths, AFolderThatCannotBeMadeIsSaidWithItsCause) {
  std::string home = make_temp_dir();
  FILE *f = fopen((home + "/plain").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // plain is a regular file, so no folder can be made below it and the system reports \"Not a
  // directory\".
  setenv("XDG_DATA_HOME", (home + "/plain/share").c_str(), 1);
  set_user_dir(nullptr);
  testing::internal::CaptureStderr();
  user_dir();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("(Not a directory)"), std::string::npos) << said;
  unsetenv("XDG_DATA_HOME");
  set_user_dir(nullptr);
  remove_tree(home);
}

}  // namespace
