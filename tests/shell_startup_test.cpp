/*
 * Tests three separate parts of starting and ending the program: making the folders of a path,
 * releasing the shared buffers and reading the command line. The folder tests point the user
 * folder at a fresh temporary one and set it back to null before removing it, so that later tests
 * do not work in a folder that is gone. The buffer test works on the program's global pointers.
 */
#include "game/program.h"
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "shell/paths.h"
#include "test_util.h"

namespace {

// Slash and backslash both end a folder name. A last name without one is not made: "./a/b/last"
// makes a and a/b, while "saves" alone makes nothing and gives 0. A drive such as "D:" is dropped,
// and "." and ".." need no folder, yet still give 1.
TEST(MakeDirectories, CreatesEachFolderFollowedByASeparator) {
  struct Row {
    const char *path;
    int result;
    std::vector<std::string> created;  // relative to the user folder
    std::vector<std::string> absent;
  } rows[] = {
      {".\\saves\\scores\\", 1, {"saves", "saves/scores"}, {}},
      {"saves", 0, {}, {"saves"}},
      {".\\", 1, {}, {}},
      {"D:\\Games\\Data\\", 1, {"Games", "Games/Data"}, {"D:"}},
      {"./a/b/last", 1, {"a", "a/b"}, {"a/b/last"}},
      // A relative GamePath gets its first folder too, or the records could never be kept.
      {"first/second/", 1, {"first", "first/second"}, {"second"}},
      {"saves\\", 1, {"saves"}, {}},
      {"..\\", 1, {}, {}},
  };
  for (const Row &r : rows) {
    // Each row needs its own empty folder: the first row makes "saves", which the second expects
    // to be absent.
    std::string home = make_temp_dir();
    set_user_dir(home.c_str());
    EXPECT_EQ(make_directories(r.path), r.result) << r.path;
    for (const std::string &d : r.created) {
      struct stat st;
      EXPECT_TRUE(stat((home + "/" + d).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          << r.path << " should create " << d;
    }
    for (const std::string &d : r.absent) EXPECT_FALSE(file_exists(home + "/" + d)) << r.path;
    set_user_dir(nullptr);
    remove_tree(home);
  }
  EXPECT_EQ(make_directories(nullptr), 0);
}

// A folder that cannot be made is said with its real cause, not that of a later call.
TEST(MakeDirectories, SaysWhyAFolderCannotBeMade) {
  std::string home = make_temp_dir();
  set_user_dir(home.c_str());
  // An ordinary file takes the name that the paths below need as a folder.
  FILE *f = fopen((home + "/plain").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  struct Row {
    const char *path;
    const char *said;
  } rows[] = {
      {"plain/scores/", "cannot create the records folder " },
      {"plain\\", "is not a folder"},
  };
  for (const Row &r : rows) {
    testing::internal::CaptureStderr();
    make_directories(r.path);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(r.said), std::string::npos) << r.path << ": " << said;
    // "No such file" would be the cause of some other call, since "plain" does exist.
    EXPECT_EQ(said.find("No such file"), std::string::npos) << r.path << ": " << said;
  }
  testing::internal::CaptureStderr();
  make_directories("plain/scores/");
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Not a directory"), std::string::npos) << said;
  set_user_dir(nullptr);
  remove_tree(home);
}

TEST(ReleaseAllBuffers, ReleasesOnceAndMarksReleased) {
  level_palette = static_cast<uint8_t *>(malloc(768));
  // One pointer is null from the start, so releasing must also cope with a buffer that was never
  // allocated.
  qmx_palette = nullptr;
  temp_mem1 = static_cast<uint8_t *>(malloc(TEMP_MEM_SIZE));
  temp_mem2 = static_cast<uint8_t *>(malloc(TEMP_MEM_SIZE));
  release_all_buffers();
  EXPECT_EQ(level_palette, nullptr);
  EXPECT_EQ(temp_mem1, nullptr);
  EXPECT_EQ(temp_mem2, nullptr);
  release_all_buffers();  // nothing is released twice (ASan would catch it)
}

// The seed must fit 32 bits, so 4294967295 is taken and 4294967296 refused; levels run from 1 to
// 50. A number followed by other characters is refused as a whole. Upper and lower case are alike
// in "-windowed", but the dash is required.
TEST(CommandLine, OptionsAndTheirErrors) {
  struct Row {
    std::vector<const char *> args;
    ParseResult result;
    bool windowed;
    // Stays 0 in rows without "--level", which is what the parser must then report.
    int level = 0;
  } rows[] = {
      {{"runnel"}, PARSE_RUN, false},
      {{"runnel", "-windowed"}, PARSE_RUN, true},
      {{"runnel", "-WINDOWED"}, PARSE_RUN, true},
      {{"runnel", "-WinDowed", "--data", "/tmp"}, PARSE_RUN, true},
      {{"runnel", "--data"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--bogus"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "windowed"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--seed", "-1"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--seed", "4294967296"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--seed", "12x"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--seed", "4294967295"}, PARSE_RUN, false},
      {{"runnel", "--level", "7"}, PARSE_RUN, false, 7},
      {{"runnel", "--level", "50", "-windowed"}, PARSE_RUN, true, 50},
      {{"runnel", "--level", "0"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--level", "51"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--level", "3a"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--level"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--replay", "a", "--record", "b"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--frames", "1"}, PARSE_EXIT_ERROR, false},
      {{"runnel", "--version"}, PARSE_EXIT_OK, false},
      {{"runnel", "--help"}, PARSE_EXIT_OK, false},
  };
  for (Row &r : rows) {
    GameOptions o;
    std::vector<char *> argv;
    for (const char *a : r.args) argv.push_back(const_cast<char *>(a));
    // As in main, the list ends with a null pointer that the argument count leaves out.
    argv.push_back(nullptr);
    EXPECT_EQ(parse_options((int)r.args.size(), argv.data(), &o), r.result) << r.args.back();
    // The options are compared only when the game is to run; for the other results the test
    // expects nothing of them.
    if (r.result == PARSE_RUN) {
      EXPECT_EQ(o.windowed, r.windowed) << r.args.back();
      EXPECT_EQ(o.level, r.level) << r.args.back();
    }
  }
}

}  // namespace
