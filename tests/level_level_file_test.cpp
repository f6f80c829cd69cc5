// Level file: the byte layout, the picture names, and the refusal of damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "level/level_file.h"
#include "level_fixtures.h"
#include "shell/paths.h"

using level_fixture::LevelImage;

namespace {

// The smallest valid level: four acceptable picture names and zeros elsewhere. With every count at
// 0, no table entry is checked.
LevelImage good_image() {
  LevelImage img;
  img.name(0, "spare.pcx");
  img.name(1, "back.pcx");
  img.name(2, "decor.pcx");
  img.name(3, "sprites.pcx");
  return img;
}

}  // namespace

// Each row writes one value at a byte position and reads it back by field name, which pins the
// layout. The record starts at file byte 65. Sources begin 32 bytes into it and take 12 bytes
// each, so sources[1].release_phase, 8 bytes into its entry, is at 65 + 32 + 12 + 8 = 117.
TEST(LevelFile, FieldsComeFromTheirFileOffsets) {
  LevelImage img = good_image();
  struct Row {
    size_t file_offset;
    int32_t value;
    // A function rather than a value, because level_data must be read after the row's file has
    // been loaded.
    std::function<int32_t()> field;
  };
  const Row rows[] = {
      {65, 11, [] { return level_data.bomb_stock; }},
      {69, 12, [] { return level_data.bar_stock; }},
      {73, 13, [] { return level_data.brick_stock; }},
      {77, 60, [] { return level_data.required_percent; }},
      {81, 3, [] { return level_data.time_limit; }},
      {85, 63, [] { return level_data.water_red; }},
      {93, 32, [] { return level_data.water_blue; }},
      {65 + 32 + 12 + 8, -1, [] { return level_data.sources[1].release_phase; }},
      {65 + 1232, 2, [] { return level_data.source_count; }},
      {65 + 1236 + 4, 77, [] { return level_data.goals[0].y; }},
      {65 + 2036, 1, [] { return level_data.goal_count; }},
      {65 + 2040 + 8, 5, [] { return level_data.lifts[0].load_code; }},
      {65 + 2140 + 28 + 8, 4, [] { return level_data.doors[1].kind; }},
      {65 + 2140 + 24, -9, [] { return level_data.doors[0].spare[3]; }},
      {65 + 2588, 1234, [] { return level_data.door_spare_a; }},
      {65 + 2592, 5678, [] { return level_data.door_spare_b; }},
      {65 + 2596, 2, [] { return level_data.door_count; }},
      {65 + 2600 + 12 + 8, 9, [] { return level_data.teleports[1].kind; }},
      {65 + 5600, 2, [] { return level_data.teleport_count; }},
      {65 + 5612 + 16 + 8, 7, [] { return level_data.bonuses[1].kind; }},
      {65 + 5740, 8, [] { return level_data.bonus_count; }},
      {65 + 5744 + 16 * 499 + 12, 99, [] { return level_data.hard_zones[499].y2; }},
      {65 + 13744, 500, [] { return level_data.hard_zone_count; }},
      {65 + 13748 + 12 * 7 + 8, 1, [] { return level_data.arrows[7].side; }},
      {65 + 13844, 8, [] { return level_data.arrow_count; }},
      {65 + 1236, -300000, [] { return level_data.goals[0].x; }},
      {65 + 0, int32_t(0x80000001u), [] { return level_data.bomb_stock; }},
  };
  for (const Row &r : rows) {
    LevelImage one = img;
    // Door 1's kind and teleport 1's kind need a partner to keep the file valid.
    one.data_i32(2596, 2);
    one.data_i32(2140 + 28 + 8, 1);
    one.data_i32(5600, 2);
    one.data_i32(2600 + 12 + 8, 1);
    // Written last so that the row's value wins over the setup: the doors[1].kind row replaces the
    // 1 put there above with 4.
    one.file_i32(r.file_offset, r.value);
    // An ASSERT, because a refused file leaves the previous level in level_data and the field
    // check would then compare stale data.
    ASSERT_EQ(load_level_bytes(one.bytes.data(), one.bytes.size(), "t.qmx"), LEVEL_LOADED)
        << "offset " << r.file_offset << ": " << level_file_error;
    EXPECT_EQ(r.field(), r.value) << "offset " << r.file_offset;
  }
}

// The three names checked against a path get the folder in front, while spare_name is kept as
// stored. A field holds 16 characters and may be full with no zero at the end, so the loader has
// to stop at the field's width and not run on into the next name.
TEST(LevelFile, PictureNamesGetTheGraphicsFolder) {
  struct Row {
    const char *stored;
    const char *path;
  };
  const Row rows[] = {
      {"back.pcx", "Graphics\\back.pcx"},
      {"ABCDEFGHIJKL.raw", "Graphics\\ABCDEFGHIJKL.raw"},  // 16 characters, no terminator
      {"", "Graphics\\"},
  };
  for (const Row &r : rows) {
    LevelImage img = good_image();
    img.name(0, "spare_is_kept");
    img.name(1, r.stored);
    img.name(2, r.stored);
    img.name(3, r.stored);
    ASSERT_EQ(load_level_bytes(img.bytes.data(), img.bytes.size(), "t.qmx"), LEVEL_LOADED);
    EXPECT_STREQ(under_name, r.path);
    EXPECT_STREQ(sdecor_name, r.path);
    EXPECT_STREQ(level_sprite_name, r.path);
    EXPECT_STREQ(spare_name, "spare_is_kept");
  }
  // The longest path is 9 characters of folder plus 16 of name, so a buffer for it needs 26 bytes
  // with the terminator.
  EXPECT_EQ(strlen("Graphics\\ABCDEFGHIJKL.raw"), 25u);
}

// Each refusal has to name the file and the field, and leave the level loaded before it untouched.
// The hard zones show how sharp a limit is: 501 is refused here, while 500 loads in the offset
// test above.
TEST(LevelFile, DamagedFilesAreRefusedAndChangeNothing) {
  struct Row {
    const char *what;
    std::function<void(LevelImage &)> damage;
    const char *field;  // must appear in the message
  };
  const Row rows[] = {
      {"one byte short", [](LevelImage &i) { i.bytes.pop_back(); }, "13913"},
      {"empty file", [](LevelImage &i) { i.bytes.clear(); }, "0 bytes"},
      {"too many sources", [](LevelImage &i) { i.data_i32(1232, 101); }, "source_count"},
      {"negative sources", [](LevelImage &i) { i.data_i32(1232, -1); }, "source_count"},
      {"too many goals", [](LevelImage &i) { i.data_i32(2036, 101); }, "goal_count"},
      {"too many lifts", [](LevelImage &i) { i.data_i32(2136, 9); }, "lift_count"},
      {"too many doors", [](LevelImage &i) { i.data_i32(2596, 17); }, "door_count"},
      {"too many teleports", [](LevelImage &i) { i.data_i32(5600, 251); }, "teleport_count"},
      {"too many bonuses", [](LevelImage &i) { i.data_i32(5740, 9); }, "bonus_count"},
      {"too many hard zones", [](LevelImage &i) { i.data_i32(13744, 501); }, "hard_zone_count"},
      {"too many arrows", [](LevelImage &i) { i.data_i32(13844, 9); }, "arrow_count"},
      {"huge arrow count", [](LevelImage &i) { i.data_i32(13844, INT32_MIN); }, "arrow_count"},
      {"door kind 5",
       [](LevelImage &i) {
         // The count has to reach 2 first, since entries beyond it are not checked. The kind of
         // doors[1] is then at 2140 + 28 + 8 in the record.
         i.data_i32(2596, 2);
         i.data_i32(2140 + 28 + 8, 5);
       },
       "doors[1].kind"},
      {"door kind -1",
       [](LevelImage &i) {
         i.data_i32(2596, 1);
         i.data_i32(2140 + 8, -1);
       },
       "doors[0].kind"},
      {"release phase -2",
       [](LevelImage &i) {
         i.data_i32(1232, 3);
         i.data_i32(32 + 24 + 8, -2);
       },
       "sources[2].release_phase"},
      {"entry without exit",
       [](LevelImage &i) {
         // Kinds 0, 1 and 0: the first two form a pair and the third teleport is left without a
         // partner.
         i.data_i32(5600, 3);
         i.data_i32(2600 + 8, 0);
         i.data_i32(2600 + 12 + 8, 1);
         i.data_i32(2600 + 24 + 8, 0);
       },
       "teleports"},
      {"lone exit",
       [](LevelImage &i) {
         i.data_i32(5600, 1);
         i.data_i32(2600 + 8, 3);
       },
       "teleports"},
      {"background in a parent folder", [](LevelImage &i) { i.name(1, "../secret.pcx"); }, "under_name"},
      {"decor with a slash", [](LevelImage &i) { i.name(2, "a/b.pcx"); }, "sdecor_name"},
      {"sheet with a backslash", [](LevelImage &i) { i.name(3, "a\\b.pcx"); }, "level_sprite_name"},
      {"dots in a name", [](LevelImage &i) { i.name(2, "x..pcx"); }, "sdecor_name"},
      {"time limit overflowing", [](LevelImage &i) { i.data_i32(16, 40000000); }, "time_limit"},
  };
  for (const Row &r : rows) {
    LevelImage before = good_image();
    before.data_i32(0, 7);  // bomb_stock of the level loaded before
    ASSERT_EQ(load_level_bytes(before.bytes.data(), before.bytes.size(), "old.qmx"), LEVEL_LOADED);
    LevelImage img = good_image();
    // These valid edits would show if the loader stored anything before refusing: bomb_stock would
    // read 99 instead of 7, and under_name would end in new.pcx instead of back.pcx.
    img.name(1, "new.pcx");
    img.data_i32(0, 99);
    r.damage(img);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_level_bytes(img.bytes.data(), img.bytes.size(), "Graphics\\Nivo9.qmx"),
              LEVEL_FILE_INVALID)
        << r.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string(level_file_error).find("Graphics\\Nivo9.qmx"), std::string::npos) << r.what;
    EXPECT_NE(std::string(level_file_error).find(r.field), std::string::npos)
        << r.what << ": " << level_file_error;
    EXPECT_NE(err.find(r.field), std::string::npos) << r.what;
    EXPECT_EQ(level_data.bomb_stock, 7) << r.what;
    EXPECT_STREQ(under_name, "Graphics\\back.pcx") << r.what;
  }
}

TEST(LevelFile, PaddingBeyondTheCountsIsNotChecked) {
  LevelImage img = good_image();
  img.data_i32(2596, 1);                 // one door of kind 0
  img.data_i32(2140 + 28 * 5 + 8, 77);   // a stray kind in the padding
  img.data_i32(32 + 12 * 50 + 8, -50);   // a stray phase in the padding
  img.bytes.push_back(0xAB);             // and a byte after the record
  // Both stray values lie past their counts: doors[5] with one door, sources[50] with no source.
  // The image is now 13914 bytes long; a surplus byte is accepted, though one byte too few is
  // refused.
  EXPECT_EQ(load_level_bytes(img.bytes.data(), img.bytes.size(), "t.qmx"), LEVEL_LOADED);
  // The padding is loaded with the rest of the record, not cleared.
  EXPECT_EQ(level_data.doors[5].kind, 77);
}

TEST(LevelFile, MissingFileSaysSoWithItsNameOnStandardError) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "runnel_level_file_test";
  // Clears what an interrupted run may have left, since a leftover nivo404.QMX would make the
  // first load succeed.
  fs::remove_all(dir);
  fs::create_directories(dir / "Graphics");
  set_data_dir(dir.string().c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_level_file("Graphics\\Nivo404.qmx"), LEVEL_FILE_MISSING);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // rfind from position 0 can match only at the start, so the message must begin with this text.
  EXPECT_EQ(err.rfind("Erreur de fichier: Graphics\\Nivo404.qmx", 0), 0u) << err;
  EXPECT_NE(err.find(dir.string()), std::string::npos) << err;

  // The same file present (any letter case) loads.
  LevelImage img = good_image();
  img.data_i32(4, 21);
  // The name on disk differs in case from the one requested below, so on a case-sensitive file
  // system opening the name as given would fail. The backslash in the request also has to work as
  // a folder separator.
  ASSERT_TRUE(level_fixture::write_file((dir / "Graphics" / "nivo404.QMX").string(), img.bytes));
  EXPECT_EQ(load_level_file("Graphics\\Nivo404.qmx"), LEVEL_LOADED);
  EXPECT_EQ(level_data.bar_stock, 21);
  fs::remove_all(dir);
}
