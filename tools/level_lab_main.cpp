// runnel_levellab: plays level solutions through the game in one process, for writing levels
// and for measuring how forgiving they are.
//
//   runnel_levellab --data DIR --src ROOT show N [--idle] [--seed S] [--at T1,T2,...]
//     plays level N's solution (or the idle run) and prints the end state; at each tick
//     given, and on the last tick of play, prints the level's blocks as the source map
//     draws them, with water ('w' a little, 'W' mostly full), laid bricks and bars ('='),
//     and says at which tick each bonus bursts, each lift sinks and each plug gives way.
//   runnel_levellab --data DIR --src ROOT measure [--copies K] [--reordered Q] [--random R]
//                   [--list] [N ...]
//     for each level (all of them by default) prints one line of its figures (see
//     levels/README.md, "How to read the table"): required, solution and idle shares, the
//     execution robustness over K copies (50 by default) and over the first 8 of them, the
//     naive plans won (everything at once, Q reorderings, R random plans; 10 and 16 by
//     default) over all of them and over the sample the test replays, the largest overlap
//     with another level, the air, the lowest water contrast along the solution's water,
//     size, theme and whether the proof holds; --list adds a comment line per level with
//     every copy's and every naive plan's share.
//   runnel_levellab --data DIR --src ROOT about [N ...]
//     for each level, one line of words split by tabs: number, name, tools (stocks and
//     bonuses) and idea, for the course table.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "records/records.h"
#include "game/session.h"
#include "play/level_flow.h"
#include "level/view.h"
#include "level/water.h"
#include "level/level_setup.h"
#include "levels/level_build.h"
#include "levels/level_measure.h"
#include "levels/level_source.h"
#include "levels/solution.h"
#include "objects/panel.h"
#include "shell/config.h"
#include "device/display.h"
#include "device/window.h"
#include "shell/paths.h"
#include "shell/replay.h"
#include "shell/startup.h"

namespace {

const char *const kThemeNames[THEME_COUNT] = {"caves", "garden", "factory", "ice", "desert", "temple"};

std::string g_src_root;
constexpr int kMaxLevelsMeasured = 64;
char g_replay_path[256];
uint32_t g_seed = kReplaySeed;  // gameplay seed of the runs

struct Outcome {
  bool ok;  // the attempt ended
  EndState state;
  int last_arrival;  // tick of play at which the last drop arrived
};

void dump_map(const SourceLevel &src, int tick) {
  std::printf("-- tick %d\n", tick);
  const int cells_per_block = kBlockSize / 2;
  for (int row = 0; row < src.map_rows; ++row) {
    std::string line;
    for (int col = 0; col < src.map_cols; ++col) {
      int water = 0, laid = 0, free_cells = 0, goal = 0, pad = 0;
      const char m = src.map[row][col];
      // A drop on a half-filled cell reads like solid rock: only blocks that hold air count.
      const bool can_hold_water = m != MAP_ROCK && m != MAP_HARD && m != MAP_GOAL;
      for (int y = row * kBlockSize; y < (row + 1) * kBlockSize; ++y) {
        const uint8_t *r = schoc_base + static_cast<long>(y) * schoc_stride;
        for (int x = col * cells_per_block; x < (col + 1) * cells_per_block; ++x) {
          const uint8_t v = r[x];
          if (can_hold_water && (v & 0x80) && (v & 0x7F) < 0x40 && v != 0x81 && v != 0xA1) ++water;
          if ((v & 0x41) == 0x41 && (v & 0x80) == 0) ++laid;
          if (v <= 0x20) ++free_cells;
          if ((v & 0x7F) == 0x22) ++goal;
          if ((v & 0x7F) == 0x24) ++pad;
        }
      }
      char c = src.map[row][col];
      if (c == 'S') c = '.';
      if (laid > 0) c = '=';
      if (c == '#' && free_cells == kBlockSize * cells_per_block) c = '_';  // blown away
      if (pad > 0) c = 'T';
      if (goal > 0 && c != 'G') c = 'g';
      if (water > 0) c = water * 2 > kBlockSize * cells_per_block ? 'W' : 'w';
      line += c;
    }
    std::printf("%2d %s\n", row, line.c_str());
  }
}

// Plays one replay file through the real frame path; dumps the map at the given ticks.
// With `visited` (map_cols x map_rows), marks every block that water is seen in, looked at
// every fourth tick.
Outcome play(const SourceLevel &src, int level, const int *dump_ticks, int dump_count,
             uint8_t *visited = nullptr) {
  Outcome o = {};
  if (!replay_open(g_replay_path)) return o;
  start_new_game(NewGame{g_seed, level});
  static ReplayFrame frame;
  frame = {};
  int next_dump = 0;
  const int last_tick = src.time_limit * 72 - 1;
  bool dumped_last = false;
  int arrived_before = 0;
  int bonus_seen[MAX_BONUSES] = {}, lift_seen[MAX_LIFTS] = {}, plug_seen[MAX_DOORS] = {};
  for (long guard = 0; guard < 200000; ++guard) {
    if (!replay_next_frame(&frame)) frame.event_count = 0;
    const bool go_on = run_frame(frame);
    if (attempt_in_play() && schoc_base) {
      const int tick = static_cast<int>(level_ticks);
      if (visited && tick % 4 == 0) {
        for (int k = 0; k < active_drops && k < drop_total; ++k) {
          const int x = drops[k].x * 2, y = drops[k].y;
          if (x >= 0 && x < src.width && y >= 0 && y < src.height)
            visited[(y / kBlockSize) * src.map_cols + x / kBlockSize] = 1;
        }
      }
      if (arrived_drops != arrived_before) {
        arrived_before = arrived_drops;
        o.last_arrival = tick;
      }
      if (dump_ticks) {  // show: say when bonuses burst, lifts sink and plugs give way
        for (int k = 0; k < bonus_count; ++k)
          if (bonuses[k].state != 0 && !bonus_seen[k]) {
            bonus_seen[k] = 1;
            std::printf("event tick %d: bonus %d burst\n", tick, k + 1);
          }
        for (int k = 0; k < lift_count; ++k)
          if (lifts[k].state != 0 && !lift_seen[k]) {
            lift_seen[k] = 1;
            std::printf("event tick %d: lift %d sinks\n", tick, k + 1);
          }
        for (int k = 0; k < door_count; ++k)
          if (doors[k].axis == -1 && doors[k].frame != 0 && !plug_seen[k]) {
            plug_seen[k] = 1;
            std::printf("event tick %d: plug %d bursts\n", tick, k + 1);
          }
      }
      while (next_dump < dump_count && tick >= dump_ticks[next_dump]) {
        dump_map(src, tick);
        ++next_dump;
      }
      if (dump_count >= 0 && !dumped_last && tick >= last_tick && dump_ticks) {
        dump_map(src, tick);
        dumped_last = true;
      }
    }
    if (end_states_taken() > 0) {
      o.ok = true;
      o.state = latest_end_state();
      break;
    }
    if (!go_on) break;
  }
  replay_close();
  return o;
}

bool write_replay(const SourceLevel &src, const Solution *s) {
  FILE *f = std::fopen(g_replay_path, "w");
  if (!f) return false;
  write_solution_replay(src, s, f);
  std::fclose(f);
  return true;
}

bool load_level(int n, SourceLevel *src, Solution *sol) {
  char error[400];
  const std::string base = g_src_root + "/levels/nivo" + std::to_string(n);
  if (!load_level_source((base + ".txt").c_str(), src, error, sizeof error)) {
    std::fprintf(stderr, "%s\n", error);
    return false;
  }
  if (!load_solution((base + ".solution").c_str(), *src, sol, error, sizeof error)) {
    std::fprintf(stderr, "%s\n", error);
    return false;
  }
  return true;
}

bool g_list_copies = false;  // measure --list: also print every copy's and naive plan's share

// The sample the test replays: the first copies and the first naive plans of each kind.
constexpr int kSampleCopies = 8, kSampleReordered = 3, kSampleRandom = 4;

// Every level's map windows, for the overlaps.
std::vector<uint64_t> g_windows[kMaxLevelsMeasured + 1];
int g_level_total = 0;

bool load_all_windows() {
  static SourceLevel src;
  char error[400];
  for (int n = 1; n <= g_level_total; ++n) {
    const std::string path = g_src_root + "/levels/nivo" + std::to_string(n) + ".txt";
    if (!load_level_source(path.c_str(), &src, error, sizeof error)) {
      std::fprintf(stderr, "%s\n", error);
      return false;
    }
    g_windows[n].resize(static_cast<size_t>(src.map_rows) * src.map_cols);
    g_windows[n].resize(static_cast<size_t>(map_windows(src, g_windows[n].data(), static_cast<int>(g_windows[n].size()))));
  }
  return true;
}

int percent(int part, int whole) { return whole > 0 ? (part * 100 + whole / 2) / whole : 0; }

bool won(const Outcome &o) { return o.ok && o.state.status == END_WON; }

int measure(int level, int copies, int reordered, int random) {
  static SourceLevel src;
  static Solution sol, copy;
  static NaivePlan plans[kMaxNaivePlans];
  static BuiltLevel built;
  if (!load_level(level, &src, &sol)) return 1;
  std::vector<uint8_t> visited(static_cast<size_t>(src.map_rows) * src.map_cols, 0);
  write_replay(src, &sol);
  const Outcome solved = play(src, level, nullptr, -1, visited.data());
  write_replay(src, nullptr);
  const Outcome idle = play(src, level, nullptr, -1);

  // Execution: copies of the solution carried out a little off.
  uint32_t rng = perturbation_seed(level);
  int wins = 0, sample_wins = 0;
  std::string listed;
  for (int i = 0; i < copies; ++i) {
    perturb_solution(src, sol, kExecutionPerturbation, &rng, &copy);
    write_replay(src, &copy);
    const Outcome o = play(src, level, nullptr, -1);
    if (won(o)) {
      ++wins;
      if (i < kSampleCopies) ++sample_wins;
    }
    char word[32];
    std::snprintf(word, sizeof word, " %d@%d", o.ok ? o.state.percent : -1, o.last_arrival);
    listed += word;
  }
  if (g_list_copies) std::printf("# level %d copies (percent@last arrival):%s\n", level, listed.c_str());

  // Naive plans.
  const int plan_count = make_naive_plans(src, sol, level, reordered, random, plans);
  int naive_wins = 0, sample_plans = 0, sample_naive_wins = 0;
  int kind_wins[NAIVE_KINDS] = {}, kind_count[NAIVE_KINDS] = {}, at_once_percent = -1;
  listed.clear();
  for (int i = 0; i < plan_count; ++i) {
    const int kind = plans[i].kind;
    write_replay(src, &plans[i].plan);
    const Outcome o = play(src, level, nullptr, -1);
    const bool sample = kind == NAIVE_AT_ONCE || (kind == NAIVE_REORDERED && kind_count[kind] < kSampleReordered) ||
                        (kind == NAIVE_RANDOM && kind_count[kind] < kSampleRandom);
    ++kind_count[kind];
    if (sample) ++sample_plans;
    if (kind == NAIVE_AT_ONCE) at_once_percent = o.ok ? o.state.percent : -1;
    if (won(o)) {
      ++naive_wins;
      ++kind_wins[kind];
      if (sample) ++sample_naive_wins;
    }
    static const char kKindLetter[NAIVE_KINDS] = {'A', 'O', 'R'};
    char word[32];
    std::snprintf(word, sizeof word, " %c%d", kKindLetter[kind], o.ok ? o.state.percent : -1);
    listed += word;
  }
  if (g_list_copies) std::printf("# level %d naive plans (A at once, O other order, R random):%s\n", level, listed.c_str());

  // The map against every other level's.
  int overlap = 0, overlap_with = 0;
  for (int n = 1; n <= g_level_total; ++n) {
    if (n == level) continue;
    const std::vector<uint64_t> &a = g_windows[level], &b = g_windows[n];
    const int share = window_overlap_percent(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    if (share > overlap || overlap_with == 0) {
      overlap = share;
      overlap_with = n;
    }
  }

  // The water against what it crosses.
  build_level(src, level, &built);
  const LevelScene scene = {built.width, built.height, built.under_width, built.under_height,
                            built.decor, built.under, built.palette, {src.water[0], src.water[1], src.water[2]}};
  int contrast_col = -1, contrast_row = -1;
  const int contrast = lowest_water_contrast(scene, visited.data(), src.map_cols, src.map_rows, &contrast_col, &contrast_row);

  const bool proof = won(solved) && idle.ok && idle.state.status == END_LOST;
  std::printf("%d %d %d %d %d %d %d %d %d%s %d/%d %d/%d %d %d %d %d %d,%d %dx%d %s %s\n", level,
              src.required_percent, solved.ok ? solved.state.percent : -1, idle.ok ? idle.state.percent : -1,
              percent(wins, copies), percent(sample_wins, copies < kSampleCopies ? copies : kSampleCopies),
              percent(naive_wins, plan_count), percent(sample_naive_wins, sample_plans), at_once_percent,
              kind_wins[NAIVE_AT_ONCE] ? "W" : "L", kind_wins[NAIVE_REORDERED], kind_count[NAIVE_REORDERED],
              kind_wins[NAIVE_RANDOM], kind_count[NAIVE_RANDOM], overlap, overlap_with, air_percent(src), contrast,
              contrast_col, contrast_row, src.width, src.height, kThemeNames[src.theme], proof ? "ok" : "FAIL");
  std::fflush(stdout);
  return 0;
}

int about(int level) {
  static SourceLevel src;
  static Solution sol;
  if (!load_level(level, &src, &sol)) return 1;
  std::string tools;
  auto add = [&](int n, const char *one, const char *many) {
    if (n <= 0) return;
    if (!tools.empty()) tools += ", ";
    tools += std::to_string(n) + " " + (n == 1 ? one : many);
  };
  add(src.bars, "bar", "bars");
  add(src.bombs, "bomb", "bombs");
  add(src.bricks, "brick", "bricks");
  static const char *const kBonusNames[8] = {"bombs", "bars", "bricks", "", "", "", "", "random"};
  for (int b = 0; b < src.bonus_count; ++b) {
    if (!tools.empty()) tools += ", ";
    tools += "bonus of ";
    tools += kBonusNames[src.bonuses[b].kind & 7];
  }
  std::printf("%d\t%s\t%s\t%s\n", level, src.name, tools.c_str(), src.idea);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: runnel_levellab --data DIR --src ROOT show N [--idle] [--seed S] [--at T1,T2,...]\n"
               "       runnel_levellab --data DIR --src ROOT measure [--copies K] [--reordered Q] [--random R] [--list] [N ...]\n"
               "       runnel_levellab --data DIR --src ROOT about N ...\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  const char *data = nullptr;
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--data") == 0) data = argv[i + 1];
    else if (std::strcmp(argv[i], "--src") == 0) g_src_root = argv[i + 1];
    else break;
  }
  if (!data || g_src_root.empty() || i >= argc) return usage();
  const std::string mode = argv[i++];

  std::snprintf(g_replay_path, sizeof g_replay_path, "/tmp/runnel_levellab_%d.rpl", static_cast<int>(getpid()));
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!choose_data_dir(data)) {
    std::fprintf(stderr, "runnel_levellab: no data folder %s\n", data);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
  read_configuration();
  full_screen = 0;
  video_mode = 0;
  if (!allocate_global_buffers()) return 1;
  set_default_records();
  if (!setup_video()) return 1;

  int status = 0;
  if (mode == "show" && i < argc) {
    const int level = std::atoi(argv[i++]);
    bool idle = false;
    int ticks[64], tick_count = 0;
    for (; i < argc; ++i) {
      if (std::strcmp(argv[i], "--idle") == 0) idle = true;
      else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) g_seed = static_cast<uint32_t>(std::atoi(argv[++i]));
      else if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc) {
        for (char *t = std::strtok(argv[++i], ","); t && tick_count < 64; t = std::strtok(nullptr, ","))
          ticks[tick_count++] = std::atoi(t);
      }
    }
    static SourceLevel src;
    static Solution sol;
    if (!load_level(level, &src, &sol)) return 1;
    write_replay(src, idle ? nullptr : &sol);
    const Outcome o = play(src, level, ticks, tick_count);
    if (o.ok) {
      print_end_state(o.state, stdout);
      std::printf("last_arrival %d\n", o.last_arrival);
    }
    else std::printf("unfinished\n");
    status = o.ok && o.state.status == END_WON ? 0 : 1;
  } else if (mode == "about") {
    for (; i < argc; ++i) status |= about(std::atoi(argv[i]));
  } else if (mode == "measure") {
    int copies = 50, reordered = kMaxReorderedPlans, random = kMaxRandomPlans;
    int levels[kMaxLevelsMeasured], level_count = 0;
    while (g_level_total < kMaxLevelsMeasured &&
           access((g_src_root + "/levels/nivo" + std::to_string(g_level_total + 1) + ".txt").c_str(), R_OK) == 0)
      ++g_level_total;
    for (; i < argc; ++i) {
      if (std::strcmp(argv[i], "--copies") == 0 && i + 1 < argc) copies = std::atoi(argv[++i]);
      else if (std::strcmp(argv[i], "--reordered") == 0 && i + 1 < argc) reordered = std::atoi(argv[++i]);
      else if (std::strcmp(argv[i], "--random") == 0 && i + 1 < argc) random = std::atoi(argv[++i]);
      else if (std::strcmp(argv[i], "--list") == 0) g_list_copies = true;
      else {
        const int n = std::atoi(argv[i]);
        if (n < 1 || n > g_level_total || level_count == kMaxLevelsMeasured) return usage();
        levels[level_count++] = n;
      }
    }
    if (level_count == 0)
      for (int n = 1; n <= g_level_total; ++n) levels[level_count++] = n;
    if (!load_all_windows()) return 1;
    std::printf("# level required solution idle robust robust_sample naive naive_sample at_once "
                "reordered random overlap overlap_with air contrast contrast_block size theme proof\n");
    for (int k = 0; k < level_count; ++k) status |= measure(levels[k], copies, reordered, random);
  } else {
    return usage();
  }
  std::remove(g_replay_path);
  close_video();
  SDL_Quit();
  return status;
}
