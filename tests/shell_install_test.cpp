// The game as a packager installs it: the program in <prefix>/bin and its data in
// <prefix>/share/runnel, found wherever that prefix lies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "test_util.h"

namespace {

// Copies the built program into <root>/bin, runs one frame headless with an empty user
// configuration and returns what it wrote on standard error.
std::string run_installed(const std::string &root) {
  mkdir((root + "/bin").c_str(), 0755);
  mkdir((root + "/cfg").c_str(), 0755);
  write_text(root + "/one.rpl", "runnel-replay 1\nseed 1\nframe 16 0 0\n");
  std::string cmd = "cp '" RUNNEL_BINARY_DIR "/runnel' '" + root + "/bin/runnel' && cd '" + root +
                    "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy RUNNEL_DATA= XDG_CONFIG_HOME='" +
                    root + "/cfg' XDG_DATA_HOME='" + root + "/xdg' ./bin/runnel --replay one.rpl 2> err.txt";
  int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << cmd;
  Bytes e = read_file(root + "/err.txt");
  return std::string(e.begin(), e.end());
}

TEST(Install, DataInShareBesideTheProgramIsFoundWhateverThePrefix) {
  struct Row {
    bool share;               // <prefix>/share/runnel exists
    const char *expected;     // in standard error
  } rows[] = {
      // The share folder's config.ini is read: its odd display size is reported.
      {true, "[Game] Video = 9"},
      {false, "no game data found"},
  };
  for (const Row &r : rows) {
    std::string root = make_temp_dir();
    if (r.share) {
      mkdir((root + "/share").c_str(), 0755);
      mkdir((root + "/share/runnel").c_str(), 0755);
      write_text(root + "/share/runnel/config.ini", "[Game]\nVideo=9\n");
    } else {
      struct stat st;
      if (stat(RUNNEL_SHARE_DIR, &st) == 0) {
        remove_tree(root);
        continue;  // the built-in prefix holds an installed game here
      }
    }
    std::string err = run_installed(root);
    EXPECT_NE(err.find(r.expected), std::string::npos) << err;
    if (r.share) {
      EXPECT_EQ(err.find("no game data found"), std::string::npos) << err;
    }
    remove_tree(root);
  }
}

}  // namespace
