// Tests of the screen state machine, played headless from recorded input with fixed frame
// times: every screen, every way in and out, fades, scrolling, name entry and the records.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "play/level_flow.h"
#include "frontend/menu.h"
#include "frontend/pages.h"
#include "records/records.h"
#include "frontend_fixtures.h"
#include "game/session.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "game/game_state.h"
#include "shell/input.h"
#include "shell/paths.h"
#include "shell/replay.h"
#include "shell/startup.h"

namespace {

// A change of state shows as ran differing from state in the same snapshot, and hash covers the
// picture together with the colours it is shown in.
struct Snap {
  int ran;    // the state whose step ran this frame
  int state;  // the state after it
  float fade;
  int direction;
  int selected;
  float scroll;
  int result;
  uint64_t hash;
};

// One folder serves the whole suite, so a test that alters a file in it has to put it back for the
// tests that follow.
std::string data_dir_for_tests;

// The game keeps its state in globals, so tests that go through a table call SetUp again for each
// row to start from state 0 with fresh records.
class GameStateReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_dir_for_tests = fixtures::make_temp_dir("runnel_state_data");
    fixtures::write_game_data(data_dir_for_tests);
  }
  static void TearDownTestSuite() { fixtures::remove_tree(data_dir_for_tests); }

  // Both folders are set before load_records, because the records file is the one in this test's
  // own user folder.
  void SetUp() override {
    set_data_dir(data_dir_for_tests.c_str());
    user = fixtures::make_temp_dir("runnel_state_user");
    set_user_dir(user.c_str());
    std::snprintf(game_path, sizeof game_path, ".\\");
    std::snprintf(menu_path, sizeof menu_path, "Graphics\\Menu_fr\\");
    load_records();
    start_new_game(NewGame{1, 0});
    free_page_buffers();
  }
  void TearDown() override {
    free_page_buffers();
    fixtures::remove_tree(user);
  }

  // Plays the frames of a replay text (without its header) through the game's frame
  // function, one snapshot per frame.
  std::vector<Snap> play(const std::string &body) {
    // fmemopen reads straight from this string's memory, so text has to outlive f.
    std::string text = "runnel-replay 1\nseed 1\n" + body;
    FILE *f = fmemopen(text.data(), text.size(), "r");
    uint32_t seed = 0;
    int line = 0;
    // The idle count lives across reads, because one "idle N" line stands for N further frames. It
    // starts empty for each call of play.
    ReplayIdle idle = {};
    char err[256] = "";
    std::vector<Snap> snaps;
    if (!replay_read_header(f, &seed, &line, err, sizeof err)) {
      ADD_FAILURE() << err;
      std::fclose(f);
      return snaps;
    }
    // Static storage keeps the frame's content from one call of play to the next.
    static ReplayFrame frame;
    // State 100 belongs to the level flow and its own tests: a run stops when a game starts.
    while (running && game_state != 100) {
      // A result of 1 means a frame was read and a negative one an error. Anything but 1 ends the
      // run, so an error is reported once and the snapshots taken so far are still returned.
      int got = replay_read_frame(f, &frame, &line, &idle, err, sizeof err);
      if (got < 0) ADD_FAILURE() << "line " << line << ": " << err;
      if (got != 1) break;
      // The state is taken before run_frame, since both the frame's input and its step can change
      // it. A state entered and left within one frame therefore never appears as ran.
      int ran = game_state;
      int result = run_frame(frame) ? 1 : 0;
      // The snapshot is stored before the result is tested, so the frame that ends the game is the
      // last one in the list, with result 0.
      snaps.push_back({ran, game_state, fade_level, fade_direction, selected_item, scroll_position,
                       result, frame_hash(frame_buffer, screen_colors)});
      if (!result) break;
    }
    std::fclose(f);
    return snaps;
  }

  std::string user;
};

// The states whose steps ran, each once per stay: "0 1 2 10 11".
std::string path_of(const std::vector<Snap> &snaps) {
  std::string path;
  // No state has the number -1, so the first frame always starts the path, even in state 0. A
  // state that is left and entered again is listed twice, as in "11 30 11".
  int last = -1;
  for (const Snap &s : snaps)
    if (s.ran != last) {
      path += (path.empty() ? "" : " ") + std::to_string(s.ran);
      last = s.ran;
    }
  return path;
}

// The key goes down in one frame and up in the next, so a press takes two frames. Both frames also
// report the pointer, so coordinates other than the previous ones move it, which on the menu can
// change the chosen item.
std::string press(const char *key, int x = 0, int y = 0, int ms = 16) {
  char frame[64];
  std::snprintf(frame, sizeof frame, "frame %d %d %d\n", ms, x, y);
  return std::string(frame) + "key-down " + key + "\n" + frame + "key-up " + key + "\n";
}
// The frame line itself counts as the first frame and idle repeats it: wait(40) gives one frame
// and "idle 39", wait(1) gives "idle 0".
std::string wait(int frames, int x = 0, int y = 0, int ms = 16) {
  char text[64];
  std::snprintf(text, sizeof text, "frame %d %d %d\nidle %d\n", ms, x, y, frames - 1);
  return text;
}
std::string click(int x, int y) {
  char frame[64];
  std::snprintf(frame, sizeof frame, "frame 16 %d %d\n", x, y);
  return std::string(frame) + "button-down 1\n" + frame + "button-up 1\n";
}

// Intro, Return, the menu fully shown; the pointer rests at (0, 0).
const std::string TO_MENU = wait(3) + press("return") + wait(40);
// A menu item chosen with the keys, then the pointer moved to the middle and the next screen
// left to open and fade in.
std::string open_item(int item) {
  // The keys start from item 0, so item n takes n presses of Down. Return comes in the same frame
  // as the pointer's jump to y 100, which lies in the band of item 2. The tests rely on the item
  // chosen by the keys being opened all the same.
  std::string s = TO_MENU;
  for (int i = 0; i < item; i++) s += press("down");
  return s + press("return", 160, 100) + wait(80, 160, 100);
}

TEST_F(GameStateReplay, IntroLeadsToTheMenu) {
  struct Row {
    const char *what;
    std::string script;
    const char *path;  // a release on the intro leaves it while the frame's input is handled,
                       // so that frame's step is already the one after the intro
  } rows[] = {
      {"Return, still held when the menu opens",
       wait(3) + "frame 16 0 0\nkey-down return\n" + wait(80), "0 1 2 10 11"},
      {"a click", wait(3) + click(5, 5) + wait(80), "0 1 2 10 11"},
      {"a button release alone", wait(3) + "frame 16 0 0\nbutton-up 1\n" + wait(80), "0 1 10 11"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // Each row needs a game back at the intro, as the row before it left the menu open.
    SetUp();
    auto snaps = play(row.script);
    EXPECT_EQ(path_of(snaps), row.path);
    // Direction 1 is the fade-in. A confirm would have turned it round, as
    // ConfirmFadesOutFromWhereTheFadeStands checks.
    EXPECT_EQ(snaps.back().direction, 1)
        << "the press that left the intro does not confirm the menu";
    EXPECT_GT(snaps.back().fade, 32.0f);
  }
}

TEST_F(GameStateReplay, IntroFadesInOneStepPerFrame) {
  auto snaps = play(wait(40, 0, 0, 100));
  ASSERT_EQ(snaps.size(), 40u);
  EXPECT_EQ(snaps[0].state, 1);
  // Frame 0 runs state 0 and enters the intro, so by index 33 the intro has stepped 33 times. On
  // the menu, 50 ms frames move the fade by 3, so a timed fade would be far beyond 33 here.
  EXPECT_EQ(snaps[33].fade, 33.0f) << "whole steps whatever the frame time";
  EXPECT_EQ(screen_colors[200][0], 200) << "full colour reached";
}

// The menu, the records and about pages and name entry fade in to full colour whatever
// the frame time (16 ms frames step the fade by 0.96, over 32 from 31.68).
TEST_F(GameStateReplay, FrontEndFadesInEndOnFullColour) {
  const struct Row {
    const char *what;
    int item;  // -1: the menu itself
    int ms;
  } rows[] = {{"menu", -1, 16}, {"menu", -1, 17}, {"records", 1, 16}, {"about", 2, 16},
              {"name entry", 0, 16}, {"about", 2, 50}};
  for (const Row &r : rows) {
    // Going back to state 0 and dropping the page buffers is enough between these rows, since
    // nothing here depends on the records.
    start_new_game(NewGame{1, 0});
    free_page_buffers();
    // TO_MENU and open_item are fixed at 16 ms, so the same walk is built here with the row's own
    // frame time.
    std::string script = wait(3, 0, 0, r.ms) + press("return", 0, 0, r.ms) + wait(60, 0, 0, r.ms);
    if (r.item >= 0) {
      for (int i = 0; i < r.item; i++) script += press("down", 0, 0, r.ms);
      script += press("return", 160, 100, r.ms) + wait(120, 160, 100, r.ms);
    }
    const std::vector<Snap> snaps = play(script);
    ASSERT_FALSE(snaps.empty());
    // The menu fades in to a palette of its own, the pages and name entry to current_palette.
    const uint8_t *full = r.item < 0 ? menu_palette : current_palette;
    // The palette holds three bytes per colour, so entry 200 is compared with bytes 600 to 602.
    // Entry 0 is left out of the comparison.
    for (int i = 1; i < 256; ++i)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(screen_colors[i][c], full[3 * i + c]) << r.what << " " << r.ms << " ms, entry " << i;
  }
}

TEST_F(GameStateReplay, MenuItemsByKeysAndPointer) {
  struct Row {
    const char *what;
    std::string choice;
    // Only the end of the path is compared, because the way through the intro is the same for each
    // row. The quit rows end in 11, as no other state follows the menu.
    std::string path_end;
    int ended;
  } rows[] = {
      {"Return on the first item", press("return"), "11 12 50 51", 0},
      {"Down, Return", press("down") + press("return"), "11 20 21", 0},
      {"Down twice, Return", press("down") + press("down") + press("return"), "11 30 32", 0},
      {"Up wraps to quit", press("up") + press("return"), "11", 1},
      {"pointer on item 1, click", wait(2, 160, 60) + click(160, 60), "11 20 21", 0},
      {"pointer on item 2, click", wait(2, 160, 100) + click(160, 100), "11 30 32", 0},
      {"pointer on item 3, Return", wait(2, 160, 150) + press("return", 160, 150), "11", 1},
      {"pointer on item 0, click", wait(2, 160, 10) + click(160, 10), "11 12 50 51", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    // The pointer moves to the middle only after the confirm, when the menu is already fading out,
    // so it no longer changes the choice. The 100 frames cover the fade-out and the opening of the
    // next screen.
    auto snaps = play(TO_MENU + row.choice + wait(100, 160, 100));
    std::string path = path_of(snaps);
    EXPECT_EQ(path.substr(path.size() - row.path_end.size()), row.path_end) << path;
    EXPECT_EQ(snaps.back().result == 0, row.ended == 1);
    if (row.ended) {
      // The fade has to pass below 0: at level 0 the menu still runs, and it ends at -1 or lower.
      EXPECT_LE(snaps.back().fade, -1.0f) << "the game ends once the menu is black";
    }
  }
}

TEST_F(GameStateReplay, ConfirmFadesOutFromWhereTheFadeStands) {
  // 50 ms frames: the fade moves by 3 per frame.
  std::string to_menu = wait(3) + press("return", 0, 0, 50);
  // Three shown frames bring the fade to 9 and the confirm frame still adds its 3, which gives 12.
  // After 200 frames the fade-out starts from 32.0, which is no multiple of 3, so the level is
  // held to full colour at the confirm.
  struct Row {
    const char *what;
    int menu_frames;   // menu frames shown before the confirm frame
    float at_confirm;  // fade right after the confirm frame
  } rows[] = {{"during the fade-in", 3, 12.0f}, {"long after it", 200, 32.0f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    // One frame more for the step that enters the menu.
    auto snaps = play(to_menu + wait(row.menu_frames + 1, 0, 0, 50) +
                      "frame 50 0 0\nkey-down return\n" + wait(40, 0, 0, 50));
    // This finds the first frame whose direction is no longer 1. The scan begins at frame 0, so it
    // relies on the intro having direction 1 as well.
    size_t confirm = 0;
    while (confirm < snaps.size() && snaps[confirm].direction == 1) confirm++;
    // The next two checks read snaps[confirm] and the frame after it, so both have to exist.
    ASSERT_LT(confirm + 1, snaps.size());
    EXPECT_NEAR(snaps[confirm].fade, row.at_confirm, 0.01);
    EXPECT_NEAR(snaps[confirm + 1].fade, row.at_confirm - 3.0f, 0.01);
    size_t left = confirm;
    while (left < snaps.size() && snaps[left].state == 11) left++;
    // From 12 the menu shows 12, 9, 6, 3 and 0, which is floor(12 / 3) + 1 = 5 frames, and is left
    // at -3. From 32 it shows 32 down to 2 in 11 frames and is left at -1.
    EXPECT_EQ(left - confirm, static_cast<size_t>(std::floor(row.at_confirm / 3.0f) + 1))
        << "frames of fade-out until the menu is left";
  }
}

TEST_F(GameStateReplay, KeysAndPointerChooseTheItem) {
  // The items lie in bands 40 pixels high: item 0 above y 44, item 1 from 44, item 2 from 84 and
  // item 3 from 124 down. The keys wrap round at both ends. The pointer chooses only when it
  // moves, so a resting pointer does not undo a choice made with the keys.
  struct Row {
    const char *what;
    std::string input;
    int selected;
  } rows[] = {
      {"pointer y 43", wait(2, 100, 43), 0},
      {"pointer y 44", wait(2, 100, 44), 1},
      {"pointer y 83", wait(2, 100, 83), 1},
      {"pointer y 84", wait(2, 100, 84), 2},
      {"pointer y 123", wait(2, 100, 123), 2},
      {"pointer y 124", wait(2, 100, 124), 3},
      {"pointer below the screen", wait(2, 100, 400), 3},
      {"Up on item 0", press("up"), 3},
      {"Down on item 3", press("up") + press("down"), 0},
      {"Down twice", press("down") + press("down"), 2},
      {"Up and Down in one frame", "frame 16 0 0\nkey-down up\nkey-down down\n" + wait(2), 0},
      {"a still pointer keeps the key choice",
       wait(2, 100, 100) + press("down", 100, 100) + wait(5, 100, 100), 3},
      {"a moved pointer overrides it",
       wait(2, 100, 100) + press("down", 100, 100) + wait(1, 100, 101), 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    auto snaps = play(TO_MENU + row.input);
    EXPECT_EQ(snaps.back().state, 11);
    EXPECT_EQ(snaps.back().selected, row.selected);
    // The snapshot and the menu's own variable have to agree, not just the value drawn.
    EXPECT_EQ(menu_item, row.selected);
  }
}

TEST_F(GameStateReplay, RecordsPageScrolls) {
  // The page starts at 10, which is also its upper limit, and ends at 2660. Down moves it by 1 per
  // 16 ms frame: 60 frames give 10 + 60 = 70, and the key-up frame adds nothing. The bottom edge
  // scrolls by time, 300 a second, so 20 frames of 50 ms and 100 frames of 10 ms both reach 310. A
  // wheel notch is the release of button 5 (down) or 4 (up) and moves 8, so three notches give 34.
  struct Row {
    const char *what;
    std::string input;
    float scroll;
  } rows[] = {
      {"nothing held", wait(5, 160, 100), 10.0f},
      {"Down held 60 frames",
       "frame 16 160 100\nkey-down down\nidle 59\nframe 16 160 100\nkey-up down\n", 70.0f},
      {"Up held at the top",
       "frame 16 160 100\nkey-down up\nidle 30\nframe 16 160 100\nkey-up up\n", 10.0f},
      {"pointer at the bottom edge for 1 s at 20 frames a second",
       wait(20, 160, 195, 50) + wait(1, 160, 100), 310.0f},
      {"pointer at the bottom edge for 1 s at 100 frames a second",
       wait(100, 160, 195, 10) + wait(1, 160, 100), 310.0f},
      {"pointer at the top edge", wait(10, 160, 195) + wait(10, 160, 8) + wait(1, 160, 100), 10.0f},
      {"wheel down three notches",
       "frame 16 160 100\nbutton-up 5\nbutton-up 5\nbutton-up 5\n" + wait(1, 160, 100), 34.0f},
      {"wheel up at the top", "frame 16 160 100\nbutton-up 4\n" + wait(1, 160, 100), 10.0f},
      {"Down held past the end",
       "frame 16 160 100\nkey-down down\nidle 3000\nframe 16 160 100\nkey-up down\n", 2660.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    auto snaps = play(open_item(1) + row.input);
    EXPECT_EQ(snaps.back().state, 21);
    EXPECT_NEAR(snaps.back().scroll, row.scroll, 0.5);
  }
}

TEST_F(GameStateReplay, PagesAreLeftByTheirInputs) {
  struct Row {
    const char *what;
    int item;
    std::string input;
    std::string path_end;
  } rows[] = {
      {"records: Escape", 1, press("escape", 160, 100), "20 21 22 11"},
      {"records: click", 1, click(160, 100), "20 21 22 11"},
      {"records: Return", 1, press("return", 160, 100), "20 21 22 11"},
      {"about: Escape", 2, press("escape", 160, 100), "30 32 33 11"},
      {"about: click", 2, click(160, 100), "30 32 33 11"},
      {"name entry: Escape does nothing", 0, press("escape", 160, 100), "12 50 51"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    auto snaps = play(open_item(row.item) + row.input + wait(80, 160, 100));
    std::string path = path_of(snaps);
    EXPECT_EQ(path.substr(path.size() - row.path_end.size()), row.path_end) << path;
    // This picks the rows that return to the menu. "12 50 51" ends in 1 too but has only 8
    // characters, while "20 21 22 11" has 11, so the length keeps name entry out, whose page is
    // still open.
    if (row.path_end.back() == '1' && row.path_end.size() > 9) {
      EXPECT_EQ(snaps.back().direction, 1);
      EXPECT_EQ(page_content, nullptr) << "page buffers released";
    }
  }
}

TEST_F(GameStateReplay, MenuGlowSurvivesAPageVisit) {
  // The pointer stays at y 100, inside the band of item 2, so on the return to the menu it agrees
  // with the choice made by the keys.
  auto snaps = play(open_item(2) + press("escape", 160, 100) + wait(60, 160, 100));
  EXPECT_EQ(snaps.back().state, 11);
  EXPECT_EQ(snaps.back().selected, 2) << "the selection is kept";
  EXPECT_EQ(item_glow[2], MENU_GLOW_MAX);
}

TEST_F(GameStateReplay, F1ResetsTheRecordsOnTheRecordsPage) {
  std::strcpy(entered_name, "ZED");
  // Level 1 is stored at index 0 of records. An amount of -1 marks an empty record.
  record_level_result(1, 7, 100.0f);
  ASSERT_EQ(records[0].amount, 7);
  // play goes on from wherever the game stands, so the second call below finds the records page
  // still open. Scrolling first gives a position other than the starting 10, so that a reset of it
  // would show.
  auto before = play(open_item(1) +
                     "frame 16 160 100\nkey-down down\nidle 9\nframe 16 160 100\nkey-up down\n");
  ASSERT_EQ(before.back().state, 21);
  float scroll = scroll_position;
  uint64_t page_before = frame_hash(page_content, screen_colors);
  // F1 acts on release.
  auto after =
      play("frame 16 160 100\nkey-down f1\n" + wait(1, 160, 100) + "frame 16 160 100\nkey-up f1\n");
  EXPECT_EQ(after.back().state, 21);
  EXPECT_EQ(records[0].amount, -1);
  EXPECT_FLOAT_EQ(scroll_position, scroll) << "scroll carries on";
  EXPECT_NE(frame_hash(page_content, screen_colors), page_before) << "page rebuilt";
  std::string path = user + "/score.kmo";
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  uint8_t head[8];
  ASSERT_EQ(std::fread(head, 1, 8, f), 8u);
  std::fclose(f);
  // Bytes 4 to 7 hold the first record's amount, and four 0xff bytes are -1 as a 32-bit integer.
  EXPECT_EQ(std::memcmp(head + 4, "\xff\xff\xff\xff", 4), 0) << "the file holds the empty record";
  // F1 elsewhere does nothing.
  SetUp();
  // The record is made after SetUp, which loads the records anew and would drop it.
  record_level_result(2, 9, 100.0f);
  play(TO_MENU + "frame 16 0 0\nkey-down f1\nframe 16 0 0\nkey-up f1\n");
  EXPECT_EQ(records[1].amount, 9);
}

TEST_F(GameStateReplay, AboutPageScrollLimits) {
  // This page uses the same start of 10 and the same 8 per wheel notch as the records page, but it
  // ends at 100. Holding Down for 301 frames would pass that limit by far.
  struct Row {
    const char *what;
    std::string input;
    float scroll;
  } rows[] = {
      {"Down held long",
       "frame 16 160 100\nkey-down down\nidle 300\nframe 16 160 100\nkey-up down\n", 100.0f},
      {"Up held", "frame 16 160 100\nkey-down up\nidle 30\nframe 16 160 100\nkey-up up\n", 10.0f},
      {"wheel", "frame 16 160 100\nbutton-up 5\n" + wait(1, 160, 100), 18.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    auto snaps = play(open_item(2) + row.input);
    EXPECT_EQ(snaps.back().state, 32);
    EXPECT_NEAR(snaps.back().scroll, row.scroll, 0.01);
  }
}

TEST_F(GameStateReplay, MissingAboutPictureGoesBackToTheMenu) {
  std::string about = data_dir_for_tests + "/Graphics/Menu_fr/about.pcx";
  // If the rename fails the picture is still there and the rest would test nothing, so the test
  // stops here.
  ASSERT_EQ(std::rename(about.c_str(), (about + ".away").c_str()), 0);
  auto snaps =
      play(TO_MENU + press("down") + press("down") + press("return", 0, 100) + wait(60, 0, 100) +
           press("up", 0, 100) + press("return", 0, 100) + wait(80, 0, 100));
  // The picture goes back before any expectation is checked, because the data folder is shared
  // with the other tests.
  std::rename((about + ".away").c_str(), about.c_str());
  std::string path = path_of(snaps);
  // State 30 runs and falls back to 11 without reaching 32. The pointer then rests at y 100 on
  // item 2, so a single Up chooses item 1, the records.
  EXPECT_NE(path.find("11 30 11"), std::string::npos) << path;
  EXPECT_EQ(path.substr(path.size() - 8), "11 20 21") << "the menu still works: " << path;
}

TEST_F(GameStateReplay, NameEntryEditing) {
  // A character that is neither letter nor digit is dropped without ending the name: "ab1 c!D"
  // loses the space and the exclamation mark and becomes AB1CD. Letters after the tenth are
  // dropped as well.
  struct Row {
    const char *what;
    std::string typing;
    const char *name;
  } rows[] = {
      {"letters and digits in capitals", "frame 16 160 100\ntype ab1 c!D\n", "AB1CD"},
      {"ten characters at most", "frame 16 160 100\ntype abcdefghijkl\n", "ABCDEFGHIJ"},
      {"Backspace", "frame 16 160 100\ntype abc\n" + press("backspace", 160, 100), "AB"},
      {"Backspace on an empty name", press("backspace", 160, 100), ""},
      {"Escape is ignored", "frame 16 160 100\ntype xy\n" + press("escape", 160, 100), "XY"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    auto snaps = play(open_item(0) + row.typing + wait(10, 160, 100));
    EXPECT_EQ(snaps.back().state, 51);
    EXPECT_STREQ(entered_name, row.name);
    // The Return that opened this screen must not stay pending, or it would confirm the name.
    EXPECT_EQ(key_return, 0);
  }
}

TEST_F(GameStateReplay, TypedNameStartsAGame) {
  // The pointer rests where the menu last saw it all along.
  auto snaps = play(TO_MENU + press("return") + wait(80) + "frame 16 0 0\ntype anna\n" +
                    press("return") + wait(120));
  std::string path = path_of(snaps);
  // The first "11" in the path is the menu, so this cuts off the intro. The path stops at 52
  // because play ends before a step of state 100 runs, and 100 shows only as the last snapshot's
  // state.
  EXPECT_EQ(path.substr(path.find("11")), "11 12 50 51 52") << path;
  EXPECT_EQ(snaps.back().state, 100);
  EXPECT_EQ(current_level, 1);
  ASSERT_EQ(player_count, 1);
  EXPECT_STREQ(player_list[0].name, "ANNA");
  EXPECT_EQ(page_content, nullptr) << "name entry released its buffers";
  // The records file knows the player at the next start.
  load_records();
  ASSERT_EQ(player_count, 1);
  EXPECT_STREQ(player_list[0].name, "ANNA");
  EXPECT_EQ(player_list[0].level, 1);
}

TEST_F(GameStateReplay, LeavingAGameFadesBackToTheMenu) {
  // A global buffer of start-up, released with free() by release_all_buffers.
  bool own_qmx = !qmx_palette;
  if (own_qmx) qmx_palette = static_cast<uint8_t *>(std::malloc(768));
  ASSERT_NE(qmx_palette, nullptr);
  // This ramp runs opposite to the one in current_palette, so a fade-out of the wrong palette
  // shows: byte 600 is 255 - 88 = 167 here and 88 there.
  for (int i = 0; i < 768; i++) qmx_palette[i] = static_cast<uint8_t>(255 - i % 256);
  struct Row {
    int leave;  // what the level flow writes
    const char *path;
    const uint8_t *faded;  // the palette the fade-out shows
  } rows[] = {{14, "14 15 19 11", current_palette}, {16, "16 17 19 11", qmx_palette}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.leave);
    SetUp();
    for (int i = 0; i < 768; i++) current_palette[i] = static_cast<uint8_t>(i % 256);
    // The second Return confirms an empty name, which starts a game just as well.
    auto start = play(TO_MENU + press("return") + wait(80) + press("return") + wait(60));
    ASSERT_EQ(start.back().state, 100);
    // The screens on the way into the game use current_palette themselves, so the ramp is written
    // again just before the fade-out that shows it.
    for (int i = 0; i < 768; i++) current_palette[i] = static_cast<uint8_t>(i % 256);
    // Without this write play would stop at once, as it runs no frame while the state is 100.
    game_state = row.leave;  // Escape during play, as the level flow answers it
    // 50 ms frames; each frame uploads the level the previous one reached.
    auto snaps = play(wait(5, 0, 0, 50));
    ASSERT_EQ(snaps.size(), 5u);
    EXPECT_NEAR(snaps[3].fade, 32.0f - 9.0f, 0.01);
    // Byte 600 is the red of entry 200. The last of the five frames uploads level 23, the one
    // snaps[3] reached, so the first row shows (88 * 23) >> 5 = 63 and the second (167 * 23) >> 5
    // = 120.
    EXPECT_EQ(screen_colors[200][0], (row.faded[600] * static_cast<int>(snaps[3].fade)) >> 5);
    auto rest = play(wait(60));
    // Joined, the two runs form one path, and a state that spans the cut is still listed once.
    snaps.insert(snaps.end(), rest.begin(), rest.end());
    EXPECT_EQ(path_of(snaps), row.path);
    EXPECT_EQ(snaps.back().selected, 0)
        << "item 0, chosen before the game, until the pointer moves";
    EXPECT_EQ(snaps.back().direction, 1);
    auto moved = play(wait(2, 160, 150));
    EXPECT_EQ(moved.back().selected, 3);
  }
  if (own_qmx) {
    std::free(qmx_palette);
    qmx_palette = nullptr;
  }
}

TEST_F(GameStateReplay, LevelSelectPrefix) {
  // The prefix works in either case. With 12 or 50 behind it that level starts, while 77 or no
  // number starts level 1 and does not count as a level select.
  struct Row {
    const char *typed;
    int level;
    int select_used;
  } rows[] = {
      {"warps12", 12, 1}, {"WARPS50", 50, 1}, {"warps77", 1, 0}, {"warps", 1, 0}, {"bob", 1, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.typed);
    SetUp();
    play(open_item(0) + "frame 16 160 100\ntype " + row.typed + "\n" + press("return", 160, 100) +
         wait(50, 160, 100));
    EXPECT_EQ(current_level, row.level);
    EXPECT_EQ(level_select_used, row.select_used);
    // Only bob is entered as a player. A name with the prefix is not, even when its number is
    // refused.
    EXPECT_EQ(player_count, row.typed[0] == 'b' ? 1 : 0)
        << "the prefix leaves the player list alone";
  }
}

TEST_F(GameStateReplay, LevelAskedOnTheCommandLineSkipsTheIntroAndKeepsNoRecords) {
  // This is set after SetUp and before the first frame, since state 0 already goes on to 10
  // instead of the intro.
  direct_start_level = 12;
  auto snaps = play(wait(10));
  EXPECT_EQ(path_of(snaps), "0 10");
  EXPECT_EQ(game_state, 100);
  EXPECT_EQ(current_level, 12);
  EXPECT_EQ(level_select_used, 1);
  EXPECT_EQ(direct_start_level, 0) << "asked once: Escape leads to the menu as usual";
  EXPECT_EQ(player_count, 0) << "nobody's progress changes";
}

TEST_F(GameStateReplay, FramesAreStableFromRunToRun) {
  std::string script = open_item(1) + wait(20, 160, 195) + press("escape", 160, 100) +
                       wait(60, 160, 100) + press("down", 160, 100) + press("return", 160, 100) +
                       wait(100, 160, 100);
  auto first = play(script);
  SetUp();
  auto second = play(script);
  // The sizes are compared first, as the loop indexes both lists by the length of the first.
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); i++)
    ASSERT_EQ(first[i].hash, second[i].hash) << "frame " << i;
}

}  // namespace

// Whole-program runs of the built game on recorded input, headless, with the frame hashes the
// game writes for every frame.
class WholeGame : public ::testing::Test {
 protected:
  void SetUp() override {
    binary = std::string(RUNNEL_BINARY_DIR) + "/runnel";
    // A skip leaves SetUp before work is set. TearDown still runs then, which is why it tests for
    // an empty path.
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "the game is not built";
    work = fixtures::make_temp_dir("runnel_whole_game");
    fixtures::write_game_data(work + "/data");
    // Records and settings get folders of their own, which run passes in the environment, so the
    // user's real files stay out of the test.
    mkdir((work + "/xdg").c_str(), 0755);
    mkdir((work + "/cfg").c_str(), 0755);
  }
  void TearDown() override {
    if (!work.empty()) fixtures::remove_tree(work);
  }
  // Runs the replay; returns the exit status and fills `frames` with (state, hash) per frame.
  int run(const std::string &body, const std::string &tag,
          std::vector<std::pair<int, std::string>> *frames) {
    // The tag names the files of one run, so two runs in the same test do not overwrite each
    // other.
    std::string replay = work + "/" + tag + ".replay", hashes = work + "/" + tag + ".hashes";
    FILE *f = std::fopen(replay.c_str(), "w");
    std::fprintf(f, "runnel-replay 1\nseed 7\n%s", body.c_str());
    std::fclose(f);
    std::string cmd =
        "cd '" + work + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" + work +
        "/xdg' XDG_CONFIG_HOME='" + work + "/cfg' '" + binary + "' --data data --replay '" +
        replay + "' --frame-hashes '" + hashes + "' >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    // The list is cleared before the hash file is opened, so a run that wrote none leaves it empty
    // rather than holding old frames.
    frames->clear();
    FILE *h = std::fopen(hashes.c_str(), "r");
    if (!h) return -1;
    int n, state;
    // The 31 in the scan format leaves room for the terminating null.
    char hash[32];
    while (std::fscanf(h, " frame %d state %d hash %31s", &n, &state, hash) == 3)
      frames->push_back({state, hash});
    std::fclose(h);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // This joins states as path_of does, but the game's list begins with 1 where path_of begins with
  // 0, and it includes state 100.
  static std::string states(const std::vector<std::pair<int, std::string>> &frames) {
    std::string path;
    int last = -1;
    for (const auto &f : frames)
      if (f.first != last) {
        path += (path.empty() ? "" : " ") + std::to_string(f.first);
        last = f.first;
      }
    return path;
  }
  std::string binary, work;
};

TEST_F(WholeGame, MenuRecordsAboutAndQuitAreStable) {
  // On the last visit to the menu Down moves from the about item to quit, and Return ends the game
  // there, so the walk closes with 11.
  std::string script = TO_MENU + press("down") + press("return", 160, 100) + wait(60, 160, 100) +
                       wait(10, 160, 195) + press("escape", 160, 100) + wait(60, 160, 100) +
                       // back on the menu the pointer, seen moved, picks the about item
                       press("return", 160, 100) + wait(60, 160, 100) + press("escape", 160, 100) +
                       wait(60, 160, 100) + press("down", 160, 100) + press("return", 160, 100) +
                       wait(100, 160, 100);
  std::vector<std::pair<int, std::string>> first, second;
  run(script, "first", &first);
  run(script, "second", &second);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(states(first), "1 2 10 11 20 21 22 11 30 32 33 11");
  EXPECT_EQ(first, second) << "the same input gives the same frames";
  EXPECT_LT(first.size(), 460u) << "the game ended by itself at the quit item";
}

TEST_F(WholeGame, ClosingTheWindowEndsTheGame) {
  std::vector<std::pair<int, std::string>> frames;
  run(TO_MENU + press("down") + press("return", 160, 100) + wait(60, 160, 100) +
          "frame 16 160 100\nquit\n" + wait(50, 160, 100),
      "quit", &frames);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().first, 21) << "the frame of the close request still runs";
  // The close request comes in frame 110: 45 frames to the menu, 4 for the two presses, 60 of
  // waiting and its own. The whole script has 160, so fewer than 120 shows that the rest was not
  // played.
  EXPECT_LT(frames.size(), 120u);
}

TEST_F(WholeGame, TypedNameIsStoredInTheUsersRecordsFile) {
  std::vector<std::pair<int, std::string>> frames;
  run(TO_MENU + press("return") + wait(80) + "frame 16 0 0\ntype anna\n" + press("return") +
          wait(120),
      "name", &frames);
  // What follows in state 100 is the level flow's.
  std::string walk = states(frames);
  // Only the first 25 characters, the length of the expected walk, are compared, because the game
  // goes on from there.
  EXPECT_EQ(walk.substr(0, 25), "1 2 10 11 12 50 51 52 100") << walk;
  std::string path = work + "/xdg/runnel/score.kmo";
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f) << path;
  // The buffer is larger than the expected file, so a file that is too long shows up in size.
  std::vector<uint8_t> bytes(4096);
  size_t size = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // The first player's entry begins at byte 2004 and takes 36 bytes. The name stands at its start,
  // the level at offset 32, and byte 2000 holds the number of players.
  ASSERT_EQ(size, 2004u + 36u);
  EXPECT_EQ(bytes[2000], 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(&bytes[2004]), "ANNA");
  EXPECT_EQ(bytes[2004 + 32], 1);
  EXPECT_NE(access((work + "/data/score.kmo").c_str(), F_OK), 0) << "never in the data folder";
  EXPECT_NE(access((work + "/score.kmo").c_str(), F_OK), 0);
}

// The same walk over the game's own generated data, when the build has it.
TEST_F(WholeGame, WalkOverTheGeneratedData) {
  std::string data = std::string(RUNNEL_BINARY_DIR) + "/data";
  if (access((data + "/Graphics").c_str(), F_OK) != 0) GTEST_SKIP() << "no generated data";
  // symlink fails when the name already exists, so the folder made by SetUp has to go first.
  fixtures::remove_tree(work + "/data");
  ASSERT_EQ(symlink(data.c_str(), (work + "/data").c_str()), 0);
  std::vector<std::pair<int, std::string>> frames;
  // The about page is left with the pointer at y 10, so the move chooses item 0 and the next
  // Return opens name entry.
  run(TO_MENU + press("down") + press("return", 160, 100) + wait(60, 160, 100) +
          wait(30, 160, 195) + press("escape", 160, 100) + wait(60, 160, 100) +
          press("return", 160, 100) + wait(60, 160, 195) + press("escape", 160, 10) +
          wait(60, 160, 10) + press("return", 160, 10) + wait(60, 160, 10) +
          "frame 16 160 10\ntype Runnel\n" + press("return", 160, 10) + wait(100, 160, 10),
      "data", &frames);
  std::string path = states(frames);
  EXPECT_EQ(path.substr(0, 49), "1 2 10 11 20 21 22 11 30 32 33 11 12 50 51 52 100") << path;
}
