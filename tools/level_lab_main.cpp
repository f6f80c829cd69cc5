// runnel_levellab: plays level solutions through the game in one process, for writing levels
// and for measuring how forgiving they are.
//
//   runnel_levellab --data DIR --src ROOT show N [--idle] [--seed S] [--at T1,T2,...]
//     plays level N's solution (or the idle run) and prints the end state; at each tick
//     given, and on the last tick of play, prints the level's blocks as the source map
//     draws them, with water ('w' a little, 'W' mostly full), laid bricks and bars ('='),
//     and says at which tick each bonus bursts, each lift sinks and each plug gives way.
//   runnel_levellab --data DIR --src ROOT robust [--count K] [--list] [N ...]
//     for each level (all of them by default) prints the required share, the solution's and
//     the idle run's share, and the percentage of K copies of the solution (each action
//     moved by up to 3 pixels and made up to 30 ticks, half a second, late) that still win;
//     --list adds a comment line per level with every copy's share and last arrival tick.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "frontend/records.h"
#include "game/session.h"
#include "play/level_flow.h"
#include "level/view.h"
#include "level/water.h"
#include "level/level_setup.h"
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
Outcome play(const SourceLevel &src, int level, const int *dump_ticks, int dump_count) {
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

bool g_list_copies = false;  // robust --list: also print every copy's share and last arrival

int robust(int level, int count) {
  static SourceLevel src;
  static Solution sol, copy;
  if (!load_level(level, &src, &sol)) return 1;
  write_replay(src, &sol);
  const Outcome won = play(src, level, nullptr, -1);
  write_replay(src, nullptr);
  const Outcome idle = play(src, level, nullptr, -1);
  uint32_t rng = perturbation_seed(level);
  int wins = 0;
  std::string copies;
  for (int i = 0; i < count; ++i) {
    perturb_solution(src, sol, 3, 30, &rng, &copy);
    write_replay(src, &copy);
    const Outcome o = play(src, level, nullptr, -1);
    if (o.ok && o.state.status == END_WON) ++wins;
    copies += " " + std::to_string(o.ok ? o.state.percent : -1) + "@" + std::to_string(o.last_arrival);
  }
  if (g_list_copies) std::printf("# level %d copies (percent@last arrival):%s\n", level, copies.c_str());
  std::printf("%d %d %d %d %d %dx%d %s %s\n", level, src.required_percent,
              won.ok ? won.state.percent : -1, idle.ok ? idle.state.percent : -1,
              count ? wins * 100 / count : 0, src.width, src.height, kThemeNames[src.theme],
              won.ok && won.state.status == END_WON && idle.ok && idle.state.status == END_LOST ? "ok" : "FAIL");
  std::fflush(stdout);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: runnel_levellab --data DIR --src ROOT show N [--idle] [--seed S] [--at T1,T2,...]\n"
               "       runnel_levellab --data DIR --src ROOT robust [--count K] [--list] [N ...]\n");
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
  } else if (mode == "robust") {
    int count = 50;
    int levels[64], level_count = 0;
    for (; i < argc; ++i) {
      if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) count = std::atoi(argv[++i]);
      else if (std::strcmp(argv[i], "--list") == 0) g_list_copies = true;
      else if (level_count < 64) levels[level_count++] = std::atoi(argv[i]);
    }
    if (level_count == 0)
      for (int n = 1; n <= 50 && access((g_src_root + "/levels/nivo" + std::to_string(n) + ".txt").c_str(), R_OK) == 0; ++n)
        levels[level_count++] = n;
    std::printf("# level required solution idle robustness size theme proof\n");
    for (int k = 0; k < level_count; ++k) status |= robust(levels[k], count);
  } else {
    return usage();
  }
  std::remove(g_replay_path);
  close_video();
  SDL_Quit();
  return status;
}
