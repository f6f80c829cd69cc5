// Tests of the records file: its byte layout, damaged files, safe saving, the new-record rule
// and the player list.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"
#include "records/records.h"
#include "shell/config.h"
#include "game/game_state.h"
#include "shell/paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes &b, size_t at, int32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

int32_t get32(const Bytes &b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// A file image: the 50 records {time 100 + i, amount i, "P<i>"} and the given players.
Bytes make_file(int32_t count, const std::vector<std::pair<std::string, int>> &players) {
  Bytes b(RECORDS_HEADER_BYTES + PLAYER_ENTRY_BYTES * players.size(), 0);
  for (int i = 0; i < RECORD_LEVELS; i++) {
    put32(b, 40 * i, 100 + i);
    put32(b, 40 * i + 4, i);
    std::snprintf(reinterpret_cast<char *>(&b[40 * i + 8]), 32, "P%d", i);
  }
  put32(b, 2000, count);
  for (size_t j = 0; j < players.size(); j++) {
    std::memcpy(&b[2004 + 36 * j], players[j].first.c_str(), players[j].first.size() + 1);
    put32(b, 2004 + 36 * j + 32, players[j].second);
  }
  return b;
}

std::string player_names() {
  std::string s;
  for (int j = 0; j < player_count; j++) s += std::string(player_list[j].name) + ",";
  return s;
}

void write_file(const std::string &path, const Bytes &b) {
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

bool exists_at(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// The temporaries a save leaves beside `path` ("score.kmo.tmp..."), with their sizes.
std::vector<std::pair<std::string, size_t>> temporaries_of(const std::string &path) {
  std::vector<std::pair<std::string, size_t>> found;
  std::string folder = path.substr(0, path.rfind('/'));
  std::string base = path.substr(path.rfind('/') + 1) + ".tmp";
  if (DIR *d = opendir(folder.c_str())) {
    while (struct dirent *e = readdir(d)) {
      if (std::strncmp(e->d_name, base.c_str(), base.size()) == 0)
        found.push_back({e->d_name, read_file(folder + "/" + e->d_name).size()});
    }
    closedir(d);
  }
  return found;
}

// Each test runs with its own user folder and GamePath "scores/" inside it.
class RecordsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/runnel_records_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    set_user_dir(dir.c_str());
    ASSERT_EQ(mkdir((dir + "/scores").c_str(), 0755), 0);
    std::snprintf(game_path, sizeof game_path, "scores/");
    path = dir + "/scores/score.kmo";
    level_select_used = 0;
    std::memset(entered_name, 0, sizeof entered_name);
    records_write_limit = SIZE_MAX;
  }
  void TearDown() override {
    records_write_limit = SIZE_MAX;
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string dir, path;
};

TEST(RecordsFormat, DefaultTableIsTheFirstStartFile) {
  set_default_records();
  decode_records(nullptr, 0);  // no file at all: defaults, empty list
  Bytes b(records_file_bytes());
  ASSERT_EQ(b.size(), 2004u);
  ASSERT_EQ(encode_records(b.data(), b.size()), 2004u);
  for (int i = 0; i < RECORD_LEVELS; i++) {
    EXPECT_EQ(get32(b, 40 * i), -1);
    EXPECT_EQ(get32(b, 40 * i + 4), -1);
    EXPECT_STREQ(reinterpret_cast<const char *>(&b[40 * i + 8]), "KMO Games");
  }
  EXPECT_EQ(get32(b, 2000), 0);
  EXPECT_EQ(encode_records(b.data(), 2003), 0u) << "a buffer too small is refused";
}

TEST(RecordsFormat, DecodesSoundAndDamagedFiles) {
  auto three = make_file(3, {{"AB", 4}, {"CD", 7}, {"EF", 50}});
  auto older = make_file(0, {});
  auto negative = make_file(-5, {{"AB", 2}, {"CD", 3}});
  auto too_many = make_file(9, {{"AB", 2}, {"CD", 3}});
  too_many.resize(too_many.size() + 20);  // half an entry more: ignored
  auto huge = make_file(0x7fffffff, {});
  auto fewer = make_file(1, {{"AB", 2}, {"CD", 3}});  // extra entries beyond the count
  const Bytes whole = make_file(0, {});
  Bytes short_table(whole.begin(), whole.begin() + 1010);
  Bytes no_count(whole.begin(), whole.begin() + 2002);
  struct Row {
    const char *what;
    Bytes bytes;
    int sound;
    int records_read;  // records taken from the image; the rest are defaults
    std::string players;
  } rows[] = {
      {"three players", three, 1, 50, "AB,CD,EF,"},
      {"older writer: count 0", older, 1, 50, ""},
      {"negative count keeps the whole entries", negative, 0, 50, "AB,CD,"},
      {"count beyond the file keeps the whole entries", too_many, 0, 50, "AB,CD,"},
      {"impossible count with no entries", huge, 0, 50, ""},
      {"count below the entries present", fewer, 1, 50, "AB,"},
      {"file cut inside the table", short_table, 0, 25, ""},
      {"file cut inside the count", no_count, 0, 50, ""},
      {"empty file", Bytes(), 0, 0, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(decode_records(row.bytes.data(), row.bytes.size()), row.sound);
    for (int i = 0; i < RECORD_LEVELS; i++) {
      if (i < row.records_read) {
        EXPECT_EQ(records[i].time, 100 + i);
        EXPECT_EQ(records[i].amount, i);
        EXPECT_EQ(std::string(records[i].name), "P" + std::to_string(i));
      } else {
        EXPECT_EQ(records[i].time, -1);
        EXPECT_EQ(records[i].amount, -1);
        EXPECT_STREQ(records[i].name, "KMO Games");
      }
    }
    EXPECT_EQ(player_names(), row.players);
    EXPECT_EQ(player_capacity, player_count + PLAYER_ROOM_EXTRA);
  }
  decode_records(three.data(), three.size());
  EXPECT_EQ(player_list[1].level, 7);
  EXPECT_EQ(player_list[2].level, 50);
}

TEST(RecordsFormat, SaveWritesThePlayerList) {
  auto three = make_file(3, {{"AB", 4}, {"CD", 7}, {"EF", 50}});
  decode_records(three.data(), three.size());
  Bytes out(records_file_bytes());
  ASSERT_EQ(out.size(), 2004u + 3 * 36);
  encode_records(out.data(), out.size());
  EXPECT_EQ(out, three);
}

TEST(RecordsRule, NewRecordComparesAmountThenTime) {
  struct Row {
    int32_t stored_time, stored_amount;
    int amount;
    float ticks;
    int expected;
  } rows[] = {
      {500, 40, 41, 9999.0f, 1},  // more water wins whatever the time
      {500, 40, 40, 499.0f, 1},   // same water, fewer ticks
      {500, 40, 40, 500.0f, 1},   // same water, same ticks
      {500, 40, 40, 500.5f, 0},   // compared before truncation
      {500, 40, 40, 501.0f, 0},   // same water, more ticks
      {500, 40, 39, 1.0f, 0},     // less water
      {-1, -1, 0, 3000.0f, 1},    // empty record, any amount from 0
      {-1, 40, 40, 3000.0f, 1},   // stored time -1 with equal amount
  };
  for (const Row &row : rows) {
    level_record rec = {row.stored_time, row.stored_amount, "X"};
    EXPECT_EQ(is_new_record(&rec, row.amount, row.ticks), row.expected)
        << row.stored_amount << "/" << row.stored_time << " vs " << row.amount << "/" << row.ticks;
  }
}

TEST_F(RecordsFile, PlayerEntryChoice) {
  struct Row {
    std::vector<std::pair<std::string, int>> before;
    const char *name;
    std::string after;
    int level;
    int current;
  } rows[] = {
      // A name typed again keeps the players after it (their progress is stored).
      {{{"AB", 4}, {"CD", 7}, {"EF", 9}}, "CD", "AB,CD,EF,", 7, 1},
      {{{"AB", 4}, {"CD", 7}, {"EF", 9}}, "AB", "AB,CD,EF,", 4, 0},
      {{{"AB", 4}}, "GH", "AB,GH,", 1, 1},
      {{{"AB", 4}}, "ab", "AB,ab,", 1, 1},  // case-sensitive
      {{{"AB", 0}}, "AB", "AB,", 1, 0},     // stored level outside 1..50
      {{{"AB", 51}}, "AB", "AB,", 1, 0},
      {{}, "", ",", 1, 0},  // an empty name is a player too
      {{{"", 6}, {"X", 2}}, "", ",X,", 6, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    write_file(path, make_file(static_cast<int32_t>(row.before.size()), row.before));
    load_records();
    EXPECT_EQ(choose_player_entry(row.name), row.level);
    EXPECT_EQ(player_names(), row.after);
    EXPECT_EQ(current_player, row.current);
  }
}

TEST_F(RecordsFile, StartLevelFromTypedName) {
  struct Row {
    const char *name;
    int level;
    int select_used;
    std::string players;  // the list after, from the list "A"
  } rows[] = {
      {"WARPS12", 12, 1, "A,"},      {"WARPS50", 50, 1, "A,"},
      {"WARPS1", 1, 1, "A,"},        {"WARPS77", 1, 0, "A,"},
      {"WARPS", 1, 0, "A,"},         {"WARPS0", 1, 0, "A,"},
      {"WARPS3X", 3, 1, "A,"},       {"WARPS99999999999", 1, 0, "A,"},
      {"WARP12", 1, 0, "A,WARP12,"}, {"A", 5, 0, "A,"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto file = make_file(1, {{"A", 5}});
    decode_records(file.data(), file.size());
    level_select_used = 0;
    EXPECT_EQ(choose_start_level(row.name), row.level);
    EXPECT_EQ(level_select_used, row.select_used);
    EXPECT_EQ(player_names(), row.players);
    // A level-select start plays for nobody in the list.
    if (std::strncmp(row.name, "WARPS", 5) == 0) {
      EXPECT_EQ(current_player, -1);
    }
  }
  level_select_used = 0;
}

TEST_F(RecordsFile, FirstStartCreatesTheDefaultFile) {
  ASSERT_EQ(load_records(), 1);
  Bytes b = read_file(path);
  ASSERT_EQ(b.size(), 2004u);
  EXPECT_EQ(get32(b, 0), -1);
  EXPECT_STREQ(reinterpret_cast<const char *>(&b[49 * 40 + 8]), "KMO Games");
  EXPECT_EQ(get32(b, 2000), 0);
  EXPECT_EQ(player_count, 0);
  EXPECT_EQ(player_capacity, PLAYER_ROOM_EXTRA);
  EXPECT_TRUE(temporaries_of(path).empty()) << "no temporary file left";
}

TEST_F(RecordsFile, OlderAndNewerFilesLoad) {
  write_file(path, make_file(0, {}));
  load_records();
  EXPECT_EQ(records[3].amount, 3);
  EXPECT_EQ(player_count, 0);
  write_file(path, make_file(3, {{"AB", 4}, {"CD", 7}, {"EF", 9}}));
  load_records();
  EXPECT_EQ(player_names(), "AB,CD,EF,");
}

TEST_F(RecordsFile, PlayerProgressOutlivesTheRun) {
  load_records();
  std::strcpy(entered_name, "ANNA");
  EXPECT_EQ(choose_start_level(entered_name), 1);
  update_player_level(2);
  // Next run.
  load_records();
  EXPECT_EQ(player_names(), "ANNA,");
  EXPECT_EQ(choose_start_level("ANNA"), 2);
}

TEST_F(RecordsFile, NewRecordIsStoredAndSaved) {
  load_records();
  std::strcpy(entered_name, "BOB");
  EXPECT_EQ(record_level_result(4, 120, 845.75f), 1);
  EXPECT_EQ(records[3].amount, 120);
  EXPECT_EQ(records[3].time, 845);
  EXPECT_STREQ(records[3].name, "BOB");
  // The rest of the name field keeps its old bytes ("KMO Games" beyond "BOB\0").
  EXPECT_EQ(std::memcmp(records[3].name + 4, "Games", 6), 0);
  Bytes b = read_file(path);
  EXPECT_EQ(get32(b, 3 * 40 + 4), 120);
  EXPECT_EQ(get32(b, 3 * 40), 845);
  EXPECT_EQ(record_level_result(4, 119, 1.0f), 0);
  EXPECT_EQ(record_level_result(0, 500, 1.0f), 0);
  EXPECT_EQ(record_level_result(51, 500, 1.0f), 0);
}

TEST_F(RecordsFile, LevelSelectRunLeavesTheFileUntouched) {
  load_records();
  Bytes before = read_file(path);
  EXPECT_EQ(choose_start_level("WARPS12"), 12);
  std::strcpy(entered_name, "WARPS12");
  EXPECT_EQ(record_level_result(12, 300, 10.0f), 1) << "still reported as a record";
  EXPECT_EQ(records[11].amount, -1);
  update_player_level(13);
  EXPECT_EQ(read_file(path), before);
  // Also for a later player of the same run.
  std::strcpy(entered_name, "ZOE");
  choose_start_level("ZOE");
  EXPECT_EQ(record_level_result(1, 300, 10.0f), 1);
  EXPECT_EQ(records[0].amount, -1);
  level_select_used = 0;
}

TEST_F(RecordsFile, CrashMidWriteLeavesTheOldFile) {
  load_records();
  std::strcpy(entered_name, "OLD");
  record_level_result(1, 10, 100.0f);
  Bytes before = read_file(path);
  records_write_limit = 1000;
  std::strcpy(entered_name, "NEW");
  EXPECT_EQ(record_level_result(2, 10, 100.0f), 1);
  EXPECT_EQ(read_file(path), before);
  auto left = temporaries_of(path);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].second, 1000u) << "the crash left a half-written temporary";
  load_records();
  EXPECT_STREQ(records[0].name, "OLD");
  EXPECT_EQ(records[1].amount, -1);
  // The next save goes through and replaces the stale temporary.
  records_write_limit = SIZE_MAX;
  std::strcpy(entered_name, "NEW");
  EXPECT_EQ(record_level_result(2, 10, 100.0f), 1);
  load_records();
  EXPECT_STREQ(records[1].name, "NEW");
  EXPECT_TRUE(temporaries_of(path).empty());
}

TEST_F(RecordsFile, UnwritableFolderKeepsTheTable) {
  load_records();
  std::remove((path + ".lock").c_str());
  ASSERT_EQ(mkdir((path + ".lock").c_str(), 0755), 0);  // the save cannot be locked
  Bytes before = read_file(path);
  std::strcpy(entered_name, "CAT");
  EXPECT_EQ(record_level_result(7, 5, 5.0f), 1);
  EXPECT_EQ(records[6].amount, 5) << "the table keeps the new record";
  EXPECT_EQ(save_records(), 0);
  EXPECT_EQ(read_file(path), before);
}

TEST_F(RecordsFile, UnreadableFileIsNeverReplaced) {
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // something that cannot be read as a file
  EXPECT_EQ(load_records(), 1);
  EXPECT_EQ(records[0].amount, -1);
  EXPECT_EQ(reset_records(), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(RecordsFile, ResetKeepsPlayers) {
  write_file(path, make_file(2, {{"AB", 4}, {"CD", 7}}));
  load_records();
  EXPECT_EQ(reset_records(), 1);
  load_records();
  EXPECT_EQ(records[0].amount, -1);
  EXPECT_STREQ(records[0].name, "KMO Games");
  EXPECT_EQ(player_names(), "AB,CD,");
}

TEST_F(RecordsFile, FullPlayerListRefusesNewNames) {
  load_records();
  for (int i = 0; i < PLAYER_ROOM_EXTRA; i++) {
    std::string name = "N" + std::to_string(i);
    choose_start_level(name.c_str());
  }
  ASSERT_EQ(player_count, PLAYER_ROOM_EXTRA);
  choose_start_level("N99");
  update_player_level(9);
  std::string before = player_names();
  EXPECT_EQ(choose_start_level("LATE"), 1);
  EXPECT_EQ(current_player, -1);
  EXPECT_EQ(player_names(), before);
  update_player_level(30);  // the unstored name's progress touches nobody
  EXPECT_EQ(player_list[PLAYER_ROOM_EXTRA - 1].level, 9);
  // A name already in the list still plays from its level.
  EXPECT_EQ(choose_start_level("N99"), 9);
}

// A records file that is a link (into a synced folder, say) is read and saved at the link's
// target; the link stays a link. A link whose target is gone is said so, and the new file
// is made at the target.
TEST_F(RecordsFile, ALinkedFileIsSavedAtItsTarget) {
  ASSERT_EQ(mkdir((dir + "/synced").c_str(), 0755), 0);
  std::string target = dir + "/synced/score.kmo";
  write_file(target, make_file(1, {{"AB", 4}}));
  struct Row {
    std::string link_to;  // what the records file links to
  } rows[] = {{"../synced/score.kmo"}, {target}, {dir + "/synced/second-link"}};
  ASSERT_EQ(symlink("score.kmo", (dir + "/synced/second-link").c_str()), 0);
  int round = 0;
  for (const Row &r : rows) {
    std::remove(path.c_str());
    ASSERT_EQ(symlink(r.link_to.c_str(), path.c_str()), 0);
    load_records();
    EXPECT_EQ(player_names(), "AB,") << r.link_to;
    std::snprintf(entered_name, sizeof entered_name, "R%d", round);
    EXPECT_EQ(record_level_result(10 + round, 1000, 5.0f), 1);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << r.link_to << ": the link was replaced by a file";
    Bytes b = read_file(target);
    ASSERT_EQ(b.size(), 2040u) << r.link_to;
    EXPECT_EQ(get32(b, (9 + round) * 40 + 4), 1000) << r.link_to;
    EXPECT_TRUE(temporaries_of(target).empty());
    EXPECT_TRUE(temporaries_of(path).empty());
    ++round;
  }

  std::remove(path.c_str());
  std::string gone = dir + "/synced/gone.kmo";
  ASSERT_EQ(symlink(gone.c_str(), path.c_str()), 0);
  testing::internal::CaptureStderr();
  load_records();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("is a link to " + gone + ", which does not exist"), std::string::npos) << said;
  EXPECT_EQ(read_file(gone).size(), 2004u) << "the first-start file is made at the target";
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A damaged file loads what it holds; before the first save replaces it, a copy of it is
// kept beside it and the player is told where. A sound file leaves no copy.
TEST_F(RecordsFile, ADamagedFileIsKeptBeforeItIsReplaced) {
  Bytes random_bytes(777);
  for (size_t i = 0; i < random_bytes.size(); i++) random_bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  Bytes lying = make_file(5, {{"AB", 4}, {"CD", 7}});  // says 5 players, holds 2
  Bytes negative = make_file(-3, {{"AB", 4}});
  Bytes ragged = make_file(1, {{"AB", 4}});
  ragged.resize(ragged.size() + 20, 0xEE);  // a partial entry at the end
  struct Row {
    const char *what;
    Bytes bytes;
    const char *copy;  // name of the copy beside score.kmo, "" = none
  } rows[] = {
      {"random bytes", random_bytes, ".damaged"},
      {"empty", Bytes(), ".damaged2"},
      {"a count it cannot hold", lying, ".damaged3"},
      {"a negative count", negative, ".damaged4"},
      {"sound", make_file(1, {{"AB", 4}}), ""},
  };
  for (const Row &r : rows) {
    write_file(path, r.bytes);
    testing::internal::CaptureStderr();
    load_records();
    std::string said = testing::internal::GetCapturedStderr();
    std::string copy = path + r.copy;
    if (r.copy[0]) {
      EXPECT_EQ(read_file(copy), r.bytes) << r.what;
      EXPECT_NE(said.find("kept as " + copy), std::string::npos) << r.what << ": " << said;
    } else {
      EXPECT_EQ(said, "") << r.what;
    }
    EXPECT_EQ(reset_records(), 1) << r.what;
    EXPECT_EQ(read_file(path).size(), records_file_bytes()) << r.what;
    if (r.copy[0]) {
      EXPECT_EQ(read_file(copy), r.bytes) << r.what << ": the copy stays as it was";
    }
  }
  EXPECT_NE(access((path + ".damaged5").c_str(), F_OK), 0);
  // With no room for a copy, the damaged file is not replaced at all.
  write_file(path, random_bytes);
  for (int i = 5; i <= 9; i++) write_file(path + ".damaged" + std::to_string(i), Bytes());
  load_records();
  EXPECT_EQ(reset_records(), 0);
  EXPECT_EQ(read_file(path), random_bytes);
}

// A file with more players than the game keeps is never cut short by a save: the game runs
// with an empty table and leaves the file alone, and says so.
TEST_F(RecordsFile, AnOverLongFileIsLeftAlone) {
  std::vector<std::pair<std::string, int>> many(PLAYER_FILE_MAX + 1, {"P", 3});
  Bytes big = make_file(PLAYER_FILE_MAX + 1, many);
  Bytes lying_big = big;
  put32(lying_big, 2000, 7);  // says 7 players but goes on
  for (const Bytes *b : {&big, &lying_big}) {
    write_file(path, *b);
    testing::internal::CaptureStderr();
    load_records();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("leaves that file alone"), std::string::npos) << said;
    EXPECT_EQ(player_count, 0);
    EXPECT_EQ(records[0].amount, -1);
    std::strcpy(entered_name, "NEW");
    EXPECT_EQ(record_level_result(1, 5, 5.0f), 1);
    EXPECT_EQ(choose_start_level("NEW"), 1);
    EXPECT_EQ(save_records(), 0);
    EXPECT_TRUE(read_file(path) == *b) << "the file is untouched";
  }
}

// Temporaries left by saves that were cut short are removed at the next start; a file of
// another name is left alone.
TEST_F(RecordsFile, AStaleTemporaryIsRemovedAtStart) {
  write_file(path, make_file(1, {{"AB", 4}}));
  for (const char *stale : {".tmp", ".tmp.123.0", ".damaged.tmp.77.3"})
    write_file(path + stale, Bytes(1000, 0x55));
  write_file(path + ".tmp.notes", Bytes(10, 0x55));
  load_records();
  auto left = temporaries_of(path);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].first, "score.kmo.tmp.notes");
  EXPECT_FALSE(exists_at(path + ".damaged.tmp.77.3"));
  EXPECT_EQ(player_names(), "AB,");
}

// While another game holds the lock it is saving: its temporary is live, and a game starting
// at that moment leaves it alone (it used to remove it in the middle of the other's save).
TEST_F(RecordsFile, AnotherGamesLiveTemporaryIsLeftAlone) {
  write_file(path, make_file(1, {{"AB", 4}}));
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The other game, in the middle of a save: lock held, temporary written.
    int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    FILE *f = std::fopen((path + ".tmp.99999.0").c_str(), "wb");
    if (!f) _exit(1);
    std::fclose(f);
    char byte = 'r';
    if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(1);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  testing::internal::CaptureStderr();
  load_records();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(exists_at(path + ".tmp.99999.0")) << "the live temporary was removed";
  EXPECT_EQ(player_names(), "AB,") << "the file is still read";
  ASSERT_EQ(write(done[1], "d", 1), 1);
  int status = 0;
  waitpid(other, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace

namespace {

// Another game saved between this game's start and its save: the save merges that in. A
// level this game changed keeps the better of the two records; every other level takes the
// file's; a player keeps the highest level either game reached, and new names are added.
TEST_F(RecordsFile, ASaveMergesWhatAnotherGameSaved) {
  struct Row {
    const char *what;
    int32_t other_amount, other_time;  // what the other game saved for level 5
    int mine_amount;                   // this game's new record on level 5 (ticks 50)
    int32_t kept_amount;
    const char *kept_name;
  } rows[] = {
      {"mine has more water", 10, 40, 20, 20, "ME"},
      {"theirs has more water", 30, 90, 20, 30, "THEM"},
      {"as much water, mine faster", 20, 60, 20, 20, "ME"},
      {"as much water, theirs faster", 20, 40, 20, 20, "THEM"},
  };
  for (const Row &r : rows) {
    std::remove(path.c_str());
    load_records();  // this game starts: an empty table, no players
    std::strcpy(entered_name, "ME");
    ASSERT_EQ(choose_start_level("ME"), 1);
    // The other game saves its player and its records meanwhile.
    Bytes other = make_file(2, {{"THEM", 9}, {"ME", 3}});
    put32(other, 40 * 4, r.other_time);
    put32(other, 40 * 4 + 4, r.other_amount);
    std::snprintf(reinterpret_cast<char *>(&other[40 * 4 + 8]), 32, "THEM");
    write_file(path, other);
    ASSERT_EQ(record_level_result(5, r.mine_amount, 50.0f), 1) << r.what;
    update_player_level(2);  // lower than the 3 the other game stored for ME
    Bytes saved = read_file(path);
    ASSERT_EQ(decode_records(saved.data(), saved.size()), 1) << r.what;
    EXPECT_EQ(records[4].amount, r.kept_amount) << r.what;
    EXPECT_STREQ(records[4].name, r.kept_name) << r.what;
    EXPECT_EQ(records[0].amount, 0) << r.what << ": a level this game did not change is the file's";
    EXPECT_STREQ(records[0].name, "P0") << r.what;
    EXPECT_EQ(player_names(), "THEM,ME,") << r.what;
    EXPECT_EQ(player_list[0].level, 9) << r.what;
    EXPECT_EQ(player_list[1].level, 3) << r.what << ": the highest level reached is kept";
  }
}

// The merged table becomes this game's, and the game's own player stays current in it.
TEST_F(RecordsFile, AfterAMergeTheGameGoesOnWithTheMergedList) {
  load_records();
  std::strcpy(entered_name, "NEW");
  choose_start_level("NEW");
  write_file(path, make_file(2, {{"AB", 4}, {"CD", 7}}));
  update_player_level(6);
  EXPECT_EQ(player_names(), "AB,CD,NEW,");
  ASSERT_GE(current_player, 0);
  EXPECT_STREQ(player_list[current_player].name, "NEW");
  EXPECT_EQ(player_list[current_player].level, 6);
  EXPECT_EQ(choose_start_level("CD"), 7) << "another game's player is known at once";
}

// A reset (F1) wins over the records the file holds, but the players stay; another game's
// reset wins over this game's unchanged old records in the same way.
TEST_F(RecordsFile, AResetIsNotUndoneByTheMerge) {
  write_file(path, make_file(1, {{"AB", 4}}));
  load_records();
  EXPECT_EQ(reset_records(), 1);
  Bytes b = read_file(path);
  ASSERT_EQ(decode_records(b.data(), b.size()), 1);
  for (const level_record &r : records) EXPECT_EQ(r.amount, -1);
  EXPECT_EQ(player_names(), "AB,");

  write_file(path, make_file(1, {{"AB", 4}}));
  Bytes reset_by_other = make_file(1, {{"AB", 4}});
  for (int i = 0; i < RECORD_LEVELS; i++) {
    put32(reset_by_other, 40 * i, -1);
    put32(reset_by_other, 40 * i + 4, -1);
  }
  load_records();
  write_file(path, reset_by_other);  // the other game resets after this one started
  std::strcpy(entered_name, "ME");
  choose_start_level("ME");
  b = read_file(path);
  ASSERT_EQ(decode_records(b.data(), b.size()), 1);
  EXPECT_EQ(records[3].amount, -1) << "the other game's reset was undone";
}

// The list never holds more players than the game reads back: at the limit a new name is
// refused (and plays unremembered), and the file written loads again whole.
TEST_F(RecordsFile, TheLimitOfPlayersHoldsOnBothSides) {
  std::vector<std::pair<std::string, int>> many(PLAYER_FILE_MAX);
  for (int j = 0; j < PLAYER_FILE_MAX; j++) many[j] = {"N" + std::to_string(j), 2};
  write_file(path, make_file(PLAYER_FILE_MAX, many));
  load_records();
  ASSERT_EQ(player_count, PLAYER_FILE_MAX);
  EXPECT_EQ(choose_start_level("ONEMORE"), 1);
  EXPECT_EQ(current_player, -1);
  EXPECT_EQ(choose_start_level("N7"), 2);
  update_player_level(3);
  testing::internal::CaptureStderr();
  load_records();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "") << "the game refuses the file it wrote";
  EXPECT_EQ(player_count, PLAYER_FILE_MAX);
  EXPECT_EQ(player_list[7].level, 3);
}

// A save that fails is known to the game (the result screen says so); the next one that
// goes through clears it.
TEST_F(RecordsFile, AFailedSaveIsKnown) {
  load_records();
  EXPECT_EQ(records_save_failed, 0);
  std::remove((path + ".lock").c_str());
  ASSERT_EQ(mkdir((path + ".lock").c_str(), 0755), 0);
  testing::internal::CaptureStderr();
  std::strcpy(entered_name, "CAT");
  record_level_result(7, 5, 5.0f);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(records_save_failed, 1);
  EXPECT_NE(said.find("Is a directory"), std::string::npos) << "the real cause: " << said;
  ASSERT_EQ(rmdir((path + ".lock").c_str()), 0);
  EXPECT_EQ(save_records(), 1);
  EXPECT_EQ(records_save_failed, 0);
}

}  // namespace
