// Tests of level solutions: the messages for malformed action lists, and the recorded input
// the converter writes (read back with the game's own replay reader).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "levels/level_source.h"
#include "levels/solution.h"
#include "shell/replay.h"

namespace {

// A 64 x 40 block level (512 x 320 pixels) with a time limit of 10 units (720 ticks).
const SourceLevel &fixture_level() {
  static SourceLevel level;
  static bool made = false;
  if (!made) {
    std::string text = "theme garden\nbars 5\nbombs 5\nbricks 20\nrequired 50\ntime 10\nmap\n";
    for (int r = 0; r < 40; ++r) {
      std::string row(64, r == 0 || r == 39 ? '#' : '.');
      row[0] = row[63] = '#';
      if (r == 1) row[5] = 'S';
      if (r == 38) row[30] = 'G';
      text += row + "\n";
    }
    text += "end\n";
    char error[300];
    EXPECT_TRUE(parse_level_source("fixture.txt", text.data(), text.size(), &level, error,
                                   sizeof error))
        << error;
    made = true;
  }
  return level;
}

Solution solution;

bool parse(const std::string &text, std::string *error) {
  char message[300] = "";
  bool ok = parse_solution("s.solution", text.data(), text.size(), fixture_level(), &solution,
                           message, sizeof message);
  *error = message;
  return ok;
}

TEST(LevelsSolution, ActionsAreReadWithTheirPlaces) {
  std::string error;
  ASSERT_TRUE(parse("; comment\n10 bar 100 60\n\n20 bomb 120 70 ; with a comment\n"
                    "30 bricks 10 20 60 40\n700 end\n",
                    &error))
      << error;
  ASSERT_EQ(solution.count, 4);
  EXPECT_EQ(solution.actions[0].kind, ACTION_BAR);
  EXPECT_EQ(solution.actions[0].tick, 10);
  EXPECT_EQ(solution.actions[0].x, 100);
  EXPECT_EQ(solution.actions[0].y, 60);
  EXPECT_EQ(solution.actions[1].kind, ACTION_BOMB);
  EXPECT_EQ(solution.actions[2].kind, ACTION_BRICKS);
  EXPECT_EQ(solution.actions[2].x2, 60);
  EXPECT_EQ(solution.actions[2].y2, 40);
  EXPECT_EQ(solution.actions[3].kind, ACTION_END);
  EXPECT_EQ(solution.actions[3].line, 6);
}

struct BadSolution {
  const char *what;
  const char *text;
  const char *message;
};

TEST(LevelsSolution, MalformedSolutionsAreRefusedWithLineAndReason) {
  const BadSolution cases[] = {
      {"no tick", "bar 10 10\n", "s.solution:1: expected a tick first, not \"bar\""},
      {"tick alone", "10\n", "s.solution:1: expected an action after the tick"},
      {"unknown action", "10 shovel 5 5\n", "s.solution:1: unknown action \"shovel\""},
      {"missing coordinate", "10 bar 5\n", "s.solution:1: expected \"TICK bar X Y\""},
      {"bricks need two points", "10 bricks 5 5 6\n",
       "s.solution:1: expected \"TICK bricks X1 Y1 X2 Y2\""},
      {"end takes nothing", "10 end now\n", "s.solution:1: expected \"TICK end\""},
      {"not a number", "10 bar 5 y\n", "s.solution:1: \"y\" is not a whole number"},
      {"x outside the level", "10 bar 512 5\n", "s.solution:1: x 512 lies outside the level (0 to 511)"},
      {"y outside the level", "10 bomb 5 -1\n", "s.solution:1: y -1 lies outside the level (0 to 319)"},
      {"tick before play", "0 bar 50 50\n", "s.solution:1: tick 0 is outside play (1 to 720)"},
      {"tick after the time", "721 bar 50 50\n", "s.solution:1: tick 721 is outside play"},
      {"ticks out of order", "50 bar 50 50\n40 bar 60 50\n",
       "s.solution:2: tick 40 comes before the previous action's 50"},
      {"first action before the tool can be chosen", "3 bar 50 50\n",
       "s.solution:1: bar at tick 3: too soon after the previous action (tick 5 at the earliest)"},
      {"second action on the heels of the first", "10 bar 50 50\n12 bomb 60 60\n",
       "s.solution:2: bomb at tick 12: too soon after the previous action (tick 14 at the earliest)"},
      {"no time to scroll to the far side", "10 bar 50 50\n16 bar 480 300\n",
       "s.solution:2: bar at tick 16: too soon after the previous action"},
      {"end during the previous release", "10 bar 50 50\n11 end\n",
       "s.solution:2: end at tick 11: too soon after the previous action (tick 12 at the earliest)"},
      {"a drag wider than the view", "10 bricks 10 50 400 50\n",
       "s.solution:1: bricks: the places do not fit in one view"},
      {"anything after end", "10 end\n20 bar 50 50\n", "s.solution:2: nothing may follow \"end\""},
      // The game drops a use of a tool whose stock is spent (the fixture has no bonus).
      {"more bars than the stock", "10 bar 50 50\n20 bar 60 50\n30 bar 70 50\n40 bar 80 50\n"
       "50 bar 90 50\n60 bar 100 50\n",
       "s.solution:6: bar: the level's stock holds 5 bars and no bonus gives more"},
      {"more bombs than the stock", "10 bomb 50 50\n20 bomb 60 50\n30 bomb 70 50\n40 bomb 80 50\n"
       "50 bomb 90 50\n60 bomb 100 50\n",
       "s.solution:6: bomb: the level's stock holds 5 bombs and no bonus gives more"},
  };
  for (const BadSolution &c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.text, &error)) << c.what;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << "\n  got:      " << error
                                             << "\n  expected: " << c.message;
  }
}

// What the converter cannot see in the text alone, the game's own log of the presses it
// performed tells: a solution with a click the game drops is refused with its line and the
// reason, by the verification command that plays it.
TEST(LevelsSolution, ClicksTheGameDropsAreRefusedWithLineAndReason) {
  const std::string exe = std::string(RUNNEL_BINARY_DIR) + "/runnel_verify";
  const std::string data = std::string(RUNNEL_BINARY_DIR) + "/data";
  if (FILE *f = fopen(exe.c_str(), "rb")) {
    fclose(f);
  } else {
    GTEST_SKIP() << "runnel_verify not built";
  }
  char folder[] = "/tmp/runnel_dropped_XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  struct Row {
    const char *what;
    int level;
    const char *solution;
    const char *message;
  } rows[] = {
      {"a second line while the first wall is laid", 22,
       "150 bricks 148 86 148 50\n185 bricks 20 80 60 100\n",
       "nivo22.solution:2: bricks at tick 185: the game does not perform it: a brick wall is "
       "still being laid"},
      {"the bricks chosen before their bonus bursts", 8, "10 bricks 132 128 196 155\n",
       "nivo8.solution:1: bricks at tick 10: the game does not perform it: no tool is in hand"},
  };
  for (const Row &r : rows) {
    const std::string base = std::string(folder) + "/nivo" + std::to_string(r.level);
    const std::string copy = "cp '" + std::string(RUNNEL_SOURCE_DIR) + "/levels/nivo" +
                             std::to_string(r.level) + ".txt' '" + base + ".txt'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    FILE *f = fopen((base + ".solution").c_str(), "w");
    ASSERT_TRUE(f);
    fputs(r.solution, f);
    fclose(f);
    const std::string err = std::string(folder) + "/err.txt";
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + exe + "' --data '" +
                            data + "' --solution '" + base + ".solution' >/dev/null 2>'" + err + "'";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << r.what;
    EXPECT_EQ(WEXITSTATUS(rc), 2) << r.what;
    std::string said;
    if (FILE *e = fopen(err.c_str(), "r")) {
      char buffer[1000];
      size_t n = fread(buffer, 1, sizeof buffer - 1, e);
      said.assign(buffer, n);
      fclose(e);
    }
    EXPECT_NE(said.find(r.message), std::string::npos) << r.what << ": " << said;
  }
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

// One frame of a written replay, as the game reads it back.
struct ReadFrame {
  int x, y;
  std::vector<InputEvent> events;
};

std::vector<ReadFrame> replay_of(const Solution *s) {
  std::vector<ReadFrame> frames;
  FILE *f = tmpfile();
  write_solution_replay(fixture_level(), s, f);
  rewind(f);
  uint32_t seed = 0;
  int line = 0;
  ReplayIdle pending = {};
  char err[200] = "";
  EXPECT_TRUE(replay_read_header(f, &seed, &line, err, sizeof err)) << err;
  EXPECT_EQ(seed, kReplaySeed);
  static ReplayFrame frame;
  for (;;) {
    int got = replay_read_frame(f, &frame, &line, &pending, err, sizeof err);
    EXPECT_GE(got, 0) << "line " << line << ": " << err;
    if (got <= 0) break;
    EXPECT_EQ(frame.elapsed_ms, static_cast<uint32_t>(kReplayFrameMs));
    frames.push_back({frame.pointer_x, frame.pointer_y,
                      std::vector<InputEvent>(frame.events, frame.events + frame.event_count)});
  }
  fclose(f);
  return frames;
}

// Frame indexes (from 0) where the left button goes down.
std::vector<int> presses(const std::vector<ReadFrame> &frames) {
  std::vector<int> at;
  for (size_t i = 0; i < frames.size(); ++i)
    for (const InputEvent &e : frames[i].events)
      if (e.kind == INPUT_BUTTON_DOWN && e.code == 1) at.push_back(static_cast<int>(i));
  return at;
}

TEST(LevelsSolution, ReplayPressesStartThenClicksAtTheActionTicks) {
  std::string error;
  // The first click needs no scrolling; the second lies beyond the first view.
  ASSERT_TRUE(parse("10 bar 100 60\n100 bomb 400 250\n", &error)) << error;
  std::vector<ReadFrame> frames = replay_of(&solution);
  std::vector<int> down = presses(frames);
  // Overview, start, bar icon, bar click, bomb icon, bomb click.
  ASSERT_EQ(down.size(), 6u);
  const int start = down[1];
  EXPECT_EQ(frames[start].x, 287);
  EXPECT_EQ(frames[start].y, 15);
  // Play's first tick is the start frame: the click of tick T comes T - 1 frames later.
  EXPECT_EQ(down[3], start + 9);
  EXPECT_EQ(frames[down[3]].x, 100);
  EXPECT_EQ(frames[down[3]].y, 60);
  EXPECT_EQ(down[2], down[3] - 2); // the bar icon just before
  EXPECT_GE(frames[down[2]].x, 265);
  EXPECT_LE(frames[down[2]].x, 310);
  EXPECT_GE(frames[down[2]].y, 65);
  EXPECT_LE(frames[down[2]].y, 106);
  EXPECT_EQ(down[5], start + 99);
  // The view scrolled by whole steps of 6 with the arrow keys held before the bomb icon:
  // the screen place plus the view is the level place.
  int right = 0, downward = 0;
  int held_right = -1, held_down = -1;
  for (int i = down[3]; i <= down[4]; ++i)
    for (const InputEvent &e : frames[i].events) {
      if (e.kind == INPUT_KEY_DOWN && e.code == KEY_RIGHT) held_right = i;
      if (e.kind == INPUT_KEY_UP && e.code == KEY_RIGHT) right = i - held_right;
      if (e.kind == INPUT_KEY_DOWN && e.code == KEY_DOWN) held_down = i;
      if (e.kind == INPUT_KEY_UP && e.code == KEY_DOWN) downward = i - held_down;
    }
  int vx = right * 6 > 256 ? 256 : right * 6, vy = downward * 6 > 120 ? 120 : downward * 6;
  EXPECT_GT(right, 0);
  EXPECT_GT(downward, 0);
  EXPECT_EQ(frames[down[5]].x + vx, 400);
  EXPECT_EQ(frames[down[5]].y + vy, 250);
  // The clicks stay clear of the edges that scroll the view.
  for (int i : down) {
    EXPECT_GT(frames[i].x, 5);
    EXPECT_LT(frames[i].y, 194);
  }
  // Then play runs until its time is over: start + 721 ticks and the result screen.
  EXPECT_GE(static_cast<int>(frames.size()), start + 721);
}

// Follows the view through the replay as the game moves it: one step of 6 pixels a frame on
// each axis whose arrow key is held, within the level.
struct ViewAt { int x, y; };
std::vector<ViewAt> views_of(const std::vector<ReadFrame> &frames, int max_x, int max_y) {
  std::vector<ViewAt> views;
  bool left = false, right = false, up = false, down = false;
  int vx = 0, vy = 0;
  for (const ReadFrame &f : frames) {
    for (const InputEvent &e : f.events) {
      const bool held = e.kind == INPUT_KEY_DOWN;
      if (e.kind != INPUT_KEY_DOWN && e.kind != INPUT_KEY_UP) continue;
      if (e.code == KEY_LEFT) left = held;
      if (e.code == KEY_RIGHT) right = held;
      if (e.code == KEY_UP) up = held;
      if (e.code == KEY_DOWN) down = held;
    }
    vx += right ? 6 : left ? -6 : 0;
    vy += down ? 6 : up ? -6 : 0;
    vx = vx < 0 ? 0 : vx > max_x ? max_x : vx;
    vy = vy < 0 ? 0 : vy > max_y ? max_y : vy;
    views.push_back({vx, vy});
  }
  return views;
}

TEST(LevelsSolution, AScrollHoldsEachArrowKeyForItsOwnAxisOnly) {
  // A long way right and a short way down: holding the down key as long as the right key
  // would carry the view 18 pixels too far and the click would land below its place.
  struct Case { const char *what, *text; int level_x, level_y; } cases[] = {
      {"right far, down a little", "10 bar 40 40\n100 bomb 480 200\n", 480, 200},
      {"far right and down before start, then back", "10 bar 480 300\n100 bomb 60 150\n", 60, 150},
  };
  for (const Case &c : cases) {
    std::string error;
    ASSERT_TRUE(parse(c.text, &error)) << c.what << ": " << error;
    std::vector<ReadFrame> frames = replay_of(&solution);
    std::vector<int> down = presses(frames);
    ASSERT_EQ(down.size(), 6u) << c.what;
    std::vector<ViewAt> views = views_of(frames, 512 - 256, 320 - 200);
    // The view a click sees is the one left by the frame before it.
    const ViewAt v = views[down[5] - 1];
    EXPECT_EQ(frames[down[5]].x + v.x, c.level_x) << c.what;
    EXPECT_EQ(frames[down[5]].y + v.y, c.level_y) << c.what;
  }
}

TEST(LevelsSolution, BricksAreOneDragAndIdleRunsOnlyPressStart) {
  std::string error;
  ASSERT_TRUE(parse("20 bricks 40 100 200 140\n", &error)) << error;
  std::vector<ReadFrame> frames = replay_of(&solution);
  std::vector<int> down = presses(frames);
  ASSERT_EQ(down.size(), 4u);
  const int press = down[3];
  EXPECT_EQ(frames[press].x, 40);
  EXPECT_EQ(frames[press].y, 100);
  // Held while the pointer moves to the end, released there.
  int release = -1;
  for (size_t i = press + 1; i < frames.size() && release < 0; ++i)
    for (const InputEvent &e : frames[i].events)
      if (e.kind == INPUT_BUTTON_UP) release = static_cast<int>(i);
  ASSERT_GT(release, press + 1);
  EXPECT_EQ(frames[release].x, 200);
  EXPECT_EQ(frames[release].y, 140);
  EXPECT_EQ(frames[release - 1].x, 200);

  std::vector<ReadFrame> idle = replay_of(nullptr);
  EXPECT_EQ(presses(idle).size(), 2u); // the overview and start, nothing else
}

} // namespace
