// Saving the records survives being killed at any moment: a process saves in a loop and is
// killed at random moments; the records file is always a whole file from one save or the
// next, never a mixture or a cut one, and the next start removes what the kill left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "frontend/records.h"
#include "shell/config.h"
#include "shell/paths.h"
#include "test_util.h"

namespace {

constexpr int PLAYERS_CYCLE = 40;

// Save number n: every record's time and every player's level is n, with n % 40 players,
// so that a file holding parts of two saves, or a cut one, is told apart.
void make_save(int n) {
  for (level_record &r : records) {
    r.time = n;
    r.amount = n % 1000;
  }
  player_count = n % PLAYERS_CYCLE;
  for (int j = 0; j < player_count; j++) {
    std::snprintf(player_list[j].name, RECORD_NAME_SIZE, "P%d", j);
    player_list[j].level = n;
  }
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
  EXPECT_EQ(player_count, n % PLAYERS_CYCLE);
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
    if (access((path + ".tmp").c_str(), F_OK) == 0) temporaries_left++;
    int n = save_number_of(path);
    ASSERT_GE(n, last) << "an older save came back after the kill";
    last = n;
    // The next start removes a temporary left by the kill and loads the same table.
    testing::internal::CaptureStderr();
    load_records();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0) << "round " << round;
    EXPECT_EQ(records[0].time < 0 ? 0 : records[0].time, n);
  }
  EXPECT_EQ(kills, 40);
  EXPECT_GT(last, 0) << "no save was ever finished";
  RecordProperty("temporaries_left_by_kills", temporaries_left);
  set_user_dir(nullptr);
  remove_tree(dir);
}

}  // namespace
