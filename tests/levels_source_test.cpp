// Tests of the level source reader: what a valid source turns into, and the message (with its
// line) for every kind of malformed source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "levels/level_source.h"

namespace {

// A valid 32 x 25 block level (256 x 200 pixels): a source in the top left, a goal drain in
// the bottom row. Line numbers: 1..5 settings, 6 "map", 7..31 the rows, 32 "end".
std::string base_header() {
  return "name Test\n"
         "theme caves\n"
         "bombs 1\n"
         "required 50\n"
         "time 10\n";
}

// Each row ends in a line break, so row r starts at character r * (cols + 1). The source sits in
// block column 2 of row 1 and the goal in column 20 of the last row but one, so a map needs more
// than 21 columns to keep the goal off the right border.
std::string map_rows(int cols, int rows, char fill = '.') {
  std::string text;
  for (int r = 0; r < rows; ++r) {
    std::string row(cols, fill);
    // The top and bottom rows are rock whatever the fill is, and the next line closes the sides,
    // because the reader refuses a map with an open border.
    if (r == 0 || r == rows - 1) row.assign(cols, '#');
    row[0] = row[cols - 1] = '#';
    if (r == 1) row[2] = 'S';
    if (r == rows - 2) row[20] = 'G';
    text += row + "\n";
  }
  return text;
}

std::string base_source(const std::string &objects = "") {
  return base_header() + "map\n" + map_rows(32, 25) + "end\n" + objects;
}

// Shared by all tests and filled by the parse helper. A test that compares two results must copy
// the first before it parses again.
SourceLevel parsed;

bool parse(const std::string &text, std::string *error) {
  // Starts empty so that the caller gets an empty string when the reader writes no message.
  char message[300] = "";
  // The size is passed along with the pointer, so a text with a zero byte in it reaches the reader
  // whole.
  bool ok = parse_level_source("t.txt", text.data(), text.size(), &parsed, message, sizeof message);
  *error = message;
  return ok;
}

TEST(LevelsSource, ValidSourceFillsTheTables) {
  std::string error;
  // A plain pair is a block column and row, while "@" marks a place in pixels. Both forms are
  // mixed here to check that they end up in the same units.
  std::string objects =
      "source 5,5 phase 3 count 2\n"
      "goal @100,80 width 3\n"
      "teleport 8,10 to 12,3 width 2\n"
      "door 4,4 kind 2\n"
      "plug @40,40\n"
      "lift 10,10 load 2\n"
      "bonus 16,4 kind random\n"
      "hard 1,1 2,2\n"
      "arrow 20,5 side 1\n";
  ASSERT_TRUE(parse(base_source(objects), &error)) << error;
  EXPECT_STREQ(parsed.name, "Test");
  EXPECT_EQ(parsed.theme, THEME_CAVES);
  EXPECT_EQ(parsed.width, 256);
  EXPECT_EQ(parsed.height, 200);
  // The level is exactly one view of 256 x 200 in size, so there is nothing to scroll and the
  // default background is as large as the level.
  EXPECT_EQ(parsed.under_width, 256);
  EXPECT_EQ(parsed.under_height, 200);
  // The map's S first (block centre), then the two sources of the object line.
  ASSERT_EQ(parsed.source_count, 3);
  // Places are held in columns of 2 pixels across and in single pixels down. A block of 8 x 8
  // pixels is thus 4 columns wide, and the S in column 2, row 1 lands at 10 across and 12 down.
  // Without a phase in the source it gets -1.
  EXPECT_EQ(parsed.sources[0].x, 2 * 4 + 2);
  EXPECT_EQ(parsed.sources[0].y, 8 + 4);
  EXPECT_EQ(parsed.sources[0].phase, -1);
  // "count 2" makes two entries with the same place and phase; index 2 is the second of them.
  EXPECT_EQ(parsed.sources[2].x, 5 * 4 + 2);
  EXPECT_EQ(parsed.sources[2].phase, 3);
  // The G block gives four goal cells on its top row, then three cells from pixel 100,80.
  ASSERT_EQ(parsed.goal_count, 7);
  // A goal cell is one column wide and is not centred: block 20 begins at column 20 * 4 = 80.
  EXPECT_EQ(parsed.goals[0].x, 80);
  EXPECT_EQ(parsed.goals[0].y, 23 * 8);
  // Pixel 100 is column 50, so the three cells are 50, 51 and 52, and index 6 is the last one.
  EXPECT_EQ(parsed.goals[6].x, 52);
  EXPECT_EQ(parsed.goals[6].y, 80);
  // Entries and exits alternate, so the i-th entry pairs with the i-th exit.
  ASSERT_EQ(parsed.teleport_count, 4);
  // An entry starts at the left column and top row of its block: 8 * 4 = 32 and 10 * 8 = 80.
  EXPECT_EQ(parsed.teleports[0].x, 32);
  EXPECT_EQ(parsed.teleports[0].y, 80);
  EXPECT_EQ(parsed.teleports[0].kind, 0);
  // The exit takes the centre of its block instead: 12 * 4 + 2 = 50 and 3 * 8 + 4 = 28.
  EXPECT_EQ(parsed.teleports[1].x, 50);
  EXPECT_EQ(parsed.teleports[1].y, 28);
  EXPECT_EQ(parsed.teleports[1].kind, 1);
  // "width 2" makes a second pair, whose entry lies one column to the right of the first.
  EXPECT_EQ(parsed.teleports[2].x, 33);
  ASSERT_EQ(parsed.door_count, 2);
  EXPECT_EQ(parsed.doors[0].kind, 2);
  // A plug shares the door table as kind 0. A door line accepts only kinds 1 to 4, so the two
  // cannot be confused.
  EXPECT_EQ(parsed.doors[1].kind, 0);
  EXPECT_EQ(parsed.doors[1].x, 20);
  ASSERT_EQ(parsed.lift_count, 1);
  EXPECT_EQ(parsed.lifts[0].load, 2);
  ASSERT_EQ(parsed.bonus_count, 1);
  EXPECT_EQ(parsed.bonuses[0].kind, 7);
  ASSERT_EQ(parsed.hard_zone_count, 1);
  // Both corners of a zone belong to it. Blocks 1 to 2 cover columns 4 to 11 and pixel rows 8 to
  // 23, not 12 and 24.
  EXPECT_EQ(parsed.hard_zones[0].x1, 4);
  EXPECT_EQ(parsed.hard_zones[0].y1, 8);
  EXPECT_EQ(parsed.hard_zones[0].x2, 11);
  EXPECT_EQ(parsed.hard_zones[0].y2, 23);
  ASSERT_EQ(parsed.arrow_count, 1);
  EXPECT_EQ(parsed.arrows[0].side, 1);
}

// The idea line keeps every word as written (more words than any other setting may have),
// stops at a comment, and leaves the level itself unchanged.
TEST(LevelsSource, IdeaLineIsKeptWholeAndChangesNothingElse) {
  std::string error;
  ASSERT_TRUE(parse(base_source(), &error)) << error;
  static SourceLevel without;
  // The next parse overwrites the shared level, so the result without an idea is kept here.
  without = parsed;
  EXPECT_STREQ(without.idea, "");
  const std::string idea =
      "a bar turned the wrong way sends the water to a plug that must burst first, then a bomb "
      "opens the floor";
  // The idea is put first, with blanks before it, a tab after the keyword and spaces before the
  // comment. None of these may end up in the stored text.
  ASSERT_TRUE(parse("  idea\t " + idea + "   ; not part of it\n" + base_source(), &error)) << error;
  EXPECT_EQ(std::string(parsed.idea), idea);
  // Clearing the whole field, not just its first character, leaves the idea out of the
  // byte-for-byte comparison, so a difference in another field shows up.
  std::memset(parsed.idea, 0, sizeof parsed.idea);
  EXPECT_EQ(std::memcmp(&parsed, &without, sizeof parsed), 0);
  // "ideas" is an unknown word, not an idea.
  EXPECT_FALSE(parse(base_source("ideas 1\n"), &error));
}

TEST(LevelsSource, HardRockBecomesMergedRectangles) {
  // A 2 x 3 patch of '%' and a separate single one give two zones; the border '%' of the
  // last row gives a third.
  std::string map = map_rows(32, 25);
  // Rows are 32 characters and a line break, hence the 33. The map is changed before the header is
  // put in front of it, as the offsets count from its first row.
  auto put = [&](int row, int col) { map[row * 33 + col] = '%'; };
  put(3, 5); put(3, 6); put(4, 5); put(4, 6); put(5, 5); put(5, 6);
  put(10, 10);
  for (int c = 0; c < 32; ++c) put(24, c);
  std::string error;
  ASSERT_TRUE(parse(base_header() + "map\n" + map + "end\n", &error)) << error;
  // Zones come from top to bottom. The patch covers columns 5 * 4 = 20 to 6 * 4 + 3 = 27 and pixel
  // rows 24 to 47; the single block ends at pixel row 87, and the bottom row reaches the last
  // column, 127.
  ASSERT_EQ(parsed.hard_zone_count, 3);
  EXPECT_EQ(parsed.hard_zones[0].x1, 20);
  EXPECT_EQ(parsed.hard_zones[0].y1, 24);
  EXPECT_EQ(parsed.hard_zones[0].x2, 27);
  EXPECT_EQ(parsed.hard_zones[0].y2, 47);
  EXPECT_EQ(parsed.hard_zones[1].x1, 40);
  EXPECT_EQ(parsed.hard_zones[1].y2, 87);
  EXPECT_EQ(parsed.hard_zones[2].x2, 127);
}

TEST(LevelsSource, DefaultBackgroundScrollsAtHalfSpeed) {
  std::string error;
  std::string text = base_header() + "map\n" + map_rows(64, 50) + "end\n";
  ASSERT_TRUE(parse(text, &error)) << error;
  EXPECT_EQ(parsed.width, 512);
  EXPECT_EQ(parsed.height, 400);
  // The background gets one view plus half the distance the level can scroll: 256 + (512 - 256) /
  // 2 = 384 across and 200 + (400 - 200) / 2 = 300 down.
  EXPECT_EQ(parsed.under_width, 384);
  EXPECT_EQ(parsed.under_height, 300);
}

struct BadSource {
  const char *what;
  // A std::string rather than a pointer, because one case holds a zero byte that would end a C
  // string early.
  std::string text;
  const char *message; // expected start of the message
};

// Changes the first match only. When nothing matches, it returns a text that is no level source,
// so a case whose search text has gone stale does not run on the unchanged good source.
std::string replace(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  if (at == std::string::npos) return "REPLACE FAILED: " + from;
  return text.replace(at, from.size(), to);
}

TEST(LevelsSource, MalformedSourcesAreRefusedWithLineAndReason) {
  std::string good = base_source();
  std::string wide_row = map_rows(32, 25);
  wide_row.replace(33 * 5, 33, std::string(33, '#') + "\n");
  // The first plain row of the map (row 2) and the same row all rock.
  const std::string interior = "\n#" + std::string(30, '.') + "#\n";
  // Same length as the plain row, so no line number moves. The row covers pixel rows 16 to 23,
  // where the centre of a 32 x 32 picture placed at @16,0 falls.
  const std::string rock_row = "\n" + std::string(32, '#') + "\n";
  // Several values sit just past a limit. Time runs at 72 ticks a unit, so 138 gives 9936 and 139
  // gives 10008, five digits. The 97 goal cells would fit across the level, but with the four of
  // the G block they make 101. In "plug 3;3" the semicolon starts a comment, which leaves "3" as
  // the place. With three sources at phase 8 only the map's own is released, short of the required
  // half of four.
  const BadSource cases[] = {
      {"unknown word", good + "fountain 3,3\n", "t.txt:33: unknown word \"fountain\""},
      {"unknown theme", replace(good, "theme caves", "theme jungle"),
       "t.txt:2: theme: unknown theme \"jungle\""},
      {"bad number", replace(good, "bombs 1", "bombs x1"), "t.txt:3: bombs: \"x1\" is not"},
      {"stock out of range", replace(good, "bombs 1", "bombs 100"),
       "t.txt:3: bombs: 100 is out of range (0 to 99)"},
      {"percent above 100", replace(good, "required 50", "required 101"),
       "t.txt:4: required: 101 is out of range"},
      {"zero time", replace(good, "time 10", "time 0"), "t.txt:5: time: 0 is out of range"},
      {"time beyond the panel's four digits", replace(good, "time 10", "time 139"),
       "t.txt:5: time: 139 is out of range (1 to 138)"},
      {"setting given twice", replace(good, "time 10\n", "time 10\ntime 12\n"),
       "t.txt:6: \"time\" given twice"},
      {"extra word", replace(good, "time 10", "time 10 20"), "t.txt:5: expected \"time UNITS\""},
      {"water channel above 63", replace(good, "bombs 1", "water 10 64 10"),
       "t.txt:3: water: 64 is out of range (0 to 63)"},
      {"name too long", replace(good, "name Test", "name A very long level name"),
       "t.txt:1: name: \"A very long level name\" is longer"},
      {"missing theme", replace(good, "theme caves\n", ""), "t.txt:31: end of file: \"theme\" is missing"},
      {"missing map", base_header(), "t.txt:5: end of file: \"map\" is missing"},
      {"map not closed", base_header() + "map\n" + map_rows(32, 25),
       "t.txt:6: the map is not closed with \"end\""},
      {"unknown map character", replace(good, "#.S.", "#.Sx"),
       "t.txt:8: map column 4: unknown map character 'x'"},
      {"uneven map rows", base_header() + "map\n" + wide_row + "end\n",
       "t.txt:12: map row is 33 blocks wide, the first row 32"},
      {"map too small", base_header() + "map\n" + map_rows(31, 25) + "end\n",
       "t.txt:32: the map is 31x25 blocks (248x200 pixels)"},
      {"map too tall", base_header() + "map\n" + map_rows(32, 129) + "end\n",
       "t.txt:135: the map has more than 128 rows"},
      {"open border", replace(good, "#.S", "..S"),
       "t.txt:8: map column 1: the border of the map must be rock"},
      {"empty line in the map", replace(good, "#.S", "\n#.S"),
       "t.txt:8: empty line inside the map"},
      {"object before the map", replace(good, "time 10\n", "time 10\nsource 3,3\n"),
       "t.txt:6: source: objects are placed after the map"},
      {"place outside the map", good + "source 40,3\n",
       "t.txt:33: source: block 40,3 lies outside the 32x25 map"},
      {"badly written place", good + "plug 3;3\n", "t.txt:33: plug: place \"3\" must be"},
      {"source inside rock", good + "source 0,5\n", "t.txt:33: source: pixel 4,44 is inside terrain"},
      {"source phase out of range", good + "source 3,3 phase 9\n",
       "t.txt:33: source phase: 9 is out of range (-1 to 8)"},
      {"unknown source setting", good + "source 3,3 speed 2\n",
       "t.txt:33: source: unknown setting \"speed\""},
      {"setting without value", good + "source 3,3 phase\n",
       "t.txt:33: source: \"phase\" needs a value"},
      {"too many sources", good + "source 3,3 count 100\n", "t.txt:33: too many sources"},
      {"door without kind", good + "door 3,3\n", "t.txt:33: door: expected \"kind K\""},
      {"door kind out of range", good + "door 3,3 kind 5\n",
       "t.txt:33: door kind: 5 is out of range (1 to 4)"},
      {"odd pixel column", good + "plug @41,40\n", "t.txt:33: plug: pixel column 41 must be even"},
      {"sprite leaving the level", good + "bonus 30,3 kind bars\n",
       "t.txt:33: bonus: its 32x32 picture at pixel 240,24 leaves the level"},
      {"unknown bonus kind", good + "bonus 3,3 kind gold\n",
       "t.txt:33: bonus: unknown kind \"gold\""},
      {"lift with no room to sink", good + "lift 3,20\n", "t.txt:33: lift: no room below it"},
      // Water reaching its centre bursts a bonus or a plug: in rock it would burst at once.
      {"bonus with its centre in rock", replace(good, interior, rock_row) + "bonus @16,0 kind bars\n",
       "t.txt:33: bonus: its centre (pixel 32,16) lies in rock"},
      {"plug with its centre in rock", replace(good, interior, rock_row) + "plug @16,0\n",
       "t.txt:33: plug: its centre (pixel 32,16) lies in rock"},
      {"teleport without to", good + "teleport 3,3 from 10,3\n",
       "t.txt:33: teleport: expected \"to\""},
      {"teleport exit in rock", good + "teleport 3,3 to 0,3\n",
       "t.txt:33: teleport: the exit at pixel 4,28 is inside terrain"},
      {"goal leaving the level", good + "goal @250,100 width 5\n",
       "t.txt:33: goal: 5 cells from column 125 leave the level"},
      {"too many goal cells", good + "goal @2,100 width 97\n", "t.txt:33: too many goal cells"},
      {"hard zone corners swapped", good + "hard 5,5 3,3\n",
       "t.txt:33: hard: the second corner must lie right of and below"},
      {"arrow side out of range", good + "arrow 3,3 side 2\n",
       "t.txt:33: arrow side: 2 is out of range (0 to 1)"},
      {"no goal", replace(good, "G", "."), "t.txt:32: end of file: the level has no goal"},
      {"no source", replace(good, "S", "."), "t.txt:32: end of file: the level has no source"},
      {"required share never released", good + "source 3,3 phase 8 count 3\n",
       "t.txt:33: end of file: only 1 of 4 sources are ever released"},
      {"background larger than the level", replace(good, "time 10", "time 10\nbackground 300 200"),
       "t.txt:33: end of file: the background (300x200) is larger than the level (256x200)"},
      {"moving background over a fixed-width level",
       base_header() + "background 256 260\nmap\n" + map_rows(32, 25) + "end\n",
       "t.txt:33: end of file: the background (256x260) is larger than the level"},
      {"idea given twice", replace(good, "time 10\n", "time 10\nidea one\nidea two\n"),
       "t.txt:7: \"idea\" given twice"},
      {"idea without words", replace(good, "time 10\n", "time 10\nidea   ; nothing\n"),
       "t.txt:6: expected \"idea TEXT\""},
      {"idea too long", replace(good, "time 10\n", "time 10\nidea " + std::string(160, 'x') + "\n"),
       "t.txt:6: idea: longer than 159 characters"},
      {"zero byte", replace(good, "bombs 1", std::string("bombs 1\0", 8)),
       "t.txt:3: the line holds a zero byte"},
  };
  for (const BadSource &c : cases) {
    std::string error;
    // A failed check does not end the loop, so one run reports every case that goes wrong.
    EXPECT_FALSE(parse(c.text, &error)) << c.what;
    // Searching backwards from position 0 can match only at the start, so the table may leave out
    // the end of a long message but not the file name and line.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << "\n  got:      " << error
                                             << "\n  expected: " << c.message;
  }
}

} // namespace
