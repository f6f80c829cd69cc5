// Saving the records survives being killed at any moment: a process saves in a loop and is
// killed at random moments; the records file is always a whole file from one save or the
// next, never a mixture or a cut one, and the next start removes what the kill left.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "records/records.h"
#include "shell/config.h"
#include "shell/paths.h"
#include "test_util.h"

namespace {

constexpr int PLAYERS_CYCLE = 40;

// Save number n: every record's time and every player's level is n, with up to 40 players,
// so that a file holding parts of two saves, or a cut one, is told apart. Each save is a
// better result than the one before on every level, so a save keeps all of them.
void make_save(int n) {
  for (level_record &r : records) {
    r.time = n;
    r.amount = n;
  }
  std::memset(record_changed, 1, sizeof record_changed);
  player_count = n < PLAYERS_CYCLE ? n : PLAYERS_CYCLE;
  for (int j = 0; j < player_count; j++) {
    std::snprintf(player_list[j].name, RECORD_NAME_SIZE, "P%d", j);
    player_list[j].level = n;
  }
}

// The temporaries of saves beside `path` ("score.kmo.tmp...").
std::vector<std::string> temporaries_beside(const std::string &path) {
  std::vector<std::string> found;
  std::string folder = path.substr(0, path.rfind('/'));
  std::string base = path.substr(path.rfind('/') + 1) + ".tmp";
  if (DIR *d = opendir(folder.c_str())) {
    while (struct dirent *e = readdir(d))
      if (std::strncmp(e->d_name, base.c_str(), base.size()) == 0) found.push_back(e->d_name);
    closedir(d);
  }
  return found;
}

// Checks the file on disk and returns its save number, or -1 with a failure.
int save_number_of(const std::string &path) {
  Bytes b = read_file(path);
  testing::internal::CaptureStderr();
  int sound = decode_records(b.data(), b.size());
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(sound, 1) << "the records file is damaged (" << b.size() << " bytes): " << said;
  if (!sound) return -1;
  // The first start writes the default table (no record, no player): save number 0.
  int n = records[0].time;
  for (const level_record &r : records) EXPECT_EQ(r.time, n) << "a record from another save";
  if (n < 0) n = 0;
  EXPECT_EQ(player_count, n < PLAYERS_CYCLE ? n : PLAYERS_CYCLE);
  for (int j = 0; j < player_count; j++) EXPECT_EQ(player_list[j].level, n);
  return n;
}

TEST(RecordsKill, AKilledSaveLeavesTheOldOrTheNewWholeFile) {
  std::string dir = make_temp_dir();
  set_user_dir(dir.c_str());
  std::snprintf(game_path, sizeof game_path, "scores/");
  ASSERT_EQ(mkdir((dir + "/scores").c_str(), 0755), 0);
  const std::string path = dir + "/scores/score.kmo";
  std::mt19937 random(20261215);
  int last = 0, kills = 0, temporaries_left = 0;
  for (int round = 0; round < 40; round++) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The saving process: starts as the game does, then saves over and over; it says when
      // its first save is done, so that every kill lands in the middle of the saving.
      close(ready[0]);
      load_records();
      int n = records[0].time < 0 ? 0 : records[0].time;
      for (bool told = false;;) {
        make_save(++n);
        save_records();
        if (!told && write(ready[1], "s", 1) == 1) told = true;
      }
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the saving process never saved";
    close(ready[0]);
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 20000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself";
    kills++;
    temporaries_left += static_cast<int>(temporaries_beside(path).size());
    int n = save_number_of(path);
    ASSERT_GE(n, last) << "an older save came back after the kill";
    last = n;
    // The next start removes a temporary left by the kill and loads the same table.
    testing::internal::CaptureStderr();
    load_records();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(temporaries_beside(path).empty()) << "round " << round;
    EXPECT_EQ(records[0].time < 0 ? 0 : records[0].time, n);
  }
  EXPECT_EQ(kills, 40);
  EXPECT_GT(last, 0) << "no save was ever finished";
  RecordProperty("temporaries_left_by_kills", temporaries_left);
  set_user_dir(nullptr);
  remove_tree(dir);
}

// Two games on one records file, started together, each playing three levels with its own
// player: nobody's name, level reached or best result is lost. 100 pairs, ten pairs at a
// time, each pair released at the same moment.
TEST(RecordsConcurrent, GamesSharingOneFileLoseNothing) {
  std::string dir = make_temp_dir();
  set_user_dir(dir.c_str());
  std::snprintf(game_path, sizeof game_path, "scores/");
  ASSERT_EQ(mkdir((dir + "/scores").c_str(), 0755), 0);
  const std::string path = dir + "/scores/score.kmo";
  level_select_used = 0;  // games started from the menu, which keep their records
  constexpr int PAIRS = 100, PAIRS_AT_ONCE = 10, PLAYERS = 2 * PAIRS, LEVELS_PLAYED = 3;
  // Player p's water on level L: for each level every player has another amount, so the best
  // result of each level is one player's.
  auto amount = [](int p, int level) { return (37 * p + 11 * level) % PLAYERS + 1; };
  for (int batch = 0; batch < PAIRS / PAIRS_AT_ONCE; batch++) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> games;
    for (int k = 0; k < 2 * PAIRS_AT_ONCE; k++) {
      const int p = batch * 2 * PAIRS_AT_ONCE + k;
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // One game: waits for the start, loads the records, takes its name, and after each
        // level won stores its result and the level reached, as the game does.
        close(go[1]);
        char byte;
        if (read(go[0], &byte, 1) != 0) _exit(3);
        load_records();
        std::snprintf(entered_name, sizeof entered_name, "P%d", p);
        int level = choose_start_level(entered_name);
        if (level != 1) _exit(4);
        for (int l = 1; l <= LEVELS_PLAYED; l++) {
          record_level_result(l, amount(p, l), 100.0f + static_cast<float>(p));
          update_player_level(l + 1);
        }
        _exit(records_save_failed ? 5 : 0);
      }
      games.push_back(child);
    }
    close(go[0]);
    close(go[1]);  // every game of the batch starts now
    for (pid_t g : games) {
      int status = 0;
      ASSERT_EQ(waitpid(g, &status, 0), g);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
  }
  Bytes b = read_file(path);
  testing::internal::CaptureStderr();
  const int sound = decode_records(b.data(), b.size());
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(sound, 1) << said;
  EXPECT_EQ(player_count, PLAYERS);
  std::vector<int> reached(PLAYERS, 0);
  for (int j = 0; j < player_count; j++) {
    int p = -1;
    ASSERT_EQ(std::sscanf(player_list[j].name, "P%d", &p), 1);
    ASSERT_TRUE(p >= 0 && p < PLAYERS);
    reached[p] = player_list[j].level;
  }
  int lost = 0, behind = 0;
  for (int p = 0; p < PLAYERS; p++) {
    lost += reached[p] == 0;
    behind += reached[p] != 0 && reached[p] != LEVELS_PLAYED + 1;
  }
  EXPECT_EQ(lost, 0) << "players lost";
  EXPECT_EQ(behind, 0) << "players left behind the level they reached";
  for (int l = 1; l <= LEVELS_PLAYED; l++) {
    EXPECT_EQ(records[l - 1].amount, PLAYERS) << "level " << l << ": the best result was lost";
    int best = -1;
    for (int p = 0; p < PLAYERS; p++)
      if (amount(p, l) == PLAYERS) best = p;
    EXPECT_EQ(std::string(records[l - 1].name), "P" + std::to_string(best)) << "level " << l;
  }
  EXPECT_TRUE(temporaries_beside(path).empty());
  set_user_dir(nullptr);
  remove_tree(dir);
}

}  // namespace
