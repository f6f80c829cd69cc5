// --level N on the command line: a level the game data does not hold is refused before
// any window opens, with the reason, instead of ending the game with "Erreur de fichier".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "test_util.h"

namespace {

TEST(LevelOption, ALevelTheDataLacksIsRefusedAtOnce) {
  const std::string root = make_temp_dir();
  mkdir((root + "/data").c_str(), 0755);
  mkdir((root + "/data/Graphics").c_str(), 0755);
  write_text(root + "/data/Graphics/nivo3.qmx", "not a level, but there");  // any letter case
  write_text(root + "/one.rpl", "runnel-replay 1\nseed 1\nframe 16 0 0\n");
  struct Row {
    int level;
    int status;
    const char *message;  // expected in standard error, or "" for none of ours
  } rows[] = {
      {3, 0, ""},
      {4, 2, "--level 4: the game data in "},
  };
  for (const Row &r : rows) {
    const std::string cmd = "cd '" + root + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                            root + "/xdg' XDG_CONFIG_HOME='" + root + "/cfg' '" RUNNEL_BINARY_DIR
                            "/runnel' --data data --replay one.rpl --level " + std::to_string(r.level) +
                            " 2> err.txt > out.txt";
    const int st = std::system(cmd.c_str());
    const Bytes e = read_file(root + "/err.txt");
    const std::string err(e.begin(), e.end());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == r.status) << r.level << ": " << err;
    if (r.message[0]) {
      EXPECT_NE(err.find(r.message), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.find("--level"), std::string::npos) << err;
    }
  }
  remove_tree(root);
}

}  // namespace
