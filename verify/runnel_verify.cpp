// The level verification command: runnel_verify [--data DIR] LEVEL REPLAY plays a
// recorded-input file on one level headless, exactly as the game does, and prints the end
// state of the attempt. With --solution it first turns a level solution into that replay.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/verify.h"
#include "levels/level_source.h"
#include "levels/solution.h"
#include "objects/tools.h"
#include "shell/paths.h"

namespace {

void usage(FILE *out) {
  std::fputs(
      "usage: runnel_verify [--data DIR] LEVEL REPLAY\n"
      "       runnel_verify [--data DIR] --solution FILE.solution [--idle] [--write-replay OUT]\n"
      "Plays the recorded input REPLAY (the game's replay format, as written by\n"
      "runnel --record) on level LEVEL (Graphics\\NivoLEVEL.qmx of the data folder),\n"
      "headless and without waiting, exactly as runnel --level LEVEL --replay REPLAY\n"
      "--end-state - does, and prints the end state of the first attempt:\n"
      "result (won, lost, unfinished, escape, quit), arrived drops, drop total,\n"
      "percentage, required percentage, clock ticks and a hash of the collision map.\n"
      "The records file is never read or written. If the replay ends during play, play\n"
      "goes on without new input until the time runs out.\n"
      "--solution turns a level solution (levels/nivoN.solution, with nivoN.txt beside\n"
      "it) into a replay and verifies it on level N; --idle makes the idle run instead\n"
      "(start pressed, nothing else); --write-replay keeps the replay in OUT (- for\n"
      "standard output, and then nothing is verified).\n"
      "Exit status: 0 won, 1 lost, 2 bad arguments or input, 3 the attempt did not end.\n",
      out);
}

// "…/nivo12.solution" -> 12 and "…/nivo12.txt"; 0 when the name is not of that form.
int solution_level(const char *path, std::string *source) {
  const char *base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  const size_t len = std::strlen(base);
  const char *suffix = ".solution";
  if (std::strncmp(base, "nivo", 4) != 0 || len <= 4 + std::strlen(suffix) ||
      std::strcmp(base + len - std::strlen(suffix), suffix) != 0)
    return 0;
  const std::string digits(base + 4, len - 4 - std::strlen(suffix));
  if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  *source = std::string(path, base - path) + "nivo" + digits + ".txt";
  return parse_level_argument(digits.c_str());
}

} // namespace

int main(int argc, char **argv) {
  const char *data = nullptr;
  const char *solution_path = nullptr;
  const char *write_replay = nullptr;
  bool idle = false;
  const char *args[2] = {nullptr, nullptr};
  int n = 0;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      usage(stdout);
      return 0;
    }
    if (std::strcmp(a, "--data") == 0 || std::strcmp(a, "--solution") == 0 ||
        std::strcmp(a, "--write-replay") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "runnel_verify: %s needs a value\n", a);
        return END_ERROR;
      }
      const char *v = argv[++i];
      if (a[2] == 'd') data = v;
      else if (a[2] == 's') solution_path = v;
      else write_replay = v;
      continue;
    }
    if (std::strcmp(a, "--idle") == 0) {
      idle = true;
      continue;
    }
    if (n >= 2) {
      std::fprintf(stderr, "runnel_verify: unexpected argument \"%s\"\n", a);
      usage(stderr);
      return END_ERROR;
    }
    args[n++] = a;
  }
  if (solution_path ? n != 0 : (n != 2 || idle || write_replay)) {
    usage(stderr);
    return END_ERROR;
  }

  int level = 0;
  static SourceLevel source;
  static Solution solution;
  std::string replay = args[1] ? args[1] : "";
  std::string temporary;
  if (solution_path) {
    std::string source_path;
    level = solution_level(solution_path, &source_path);
    if (level == 0) {
      std::fprintf(stderr, "runnel_verify: %s: a solution is named nivoN.solution (N 1..50)\n",
                   solution_path);
      return END_ERROR;
    }
    char error[400];
    if (!load_level_source(source_path.c_str(), &source, error, sizeof error) ||
        !load_solution(solution_path, source, &solution, error, sizeof error)) {
      std::fprintf(stderr, "runnel_verify: %s\n", error);
      return END_ERROR;
    }
    if (write_replay && std::strcmp(write_replay, "-") == 0) {
      write_solution_replay(source, idle ? nullptr : &solution, stdout);
      return 0;
    }
    if (write_replay) {
      replay = write_replay;
    } else {
      char pattern[] = "/tmp/runnel-solution-XXXXXX";
      const int fd = mkstemp(pattern);
      if (fd < 0) {
        std::perror("runnel_verify: cannot create a temporary replay");
        return END_ERROR;
      }
      close(fd);
      replay = temporary = pattern;
    }
    FILE *out = std::fopen(replay.c_str(), "w");
    if (!out) {
      std::fprintf(stderr, "runnel_verify: cannot write %s\n", replay.c_str());
      return END_ERROR;
    }
    write_solution_replay(source, idle ? nullptr : &solution, out);
    std::fclose(out);
  } else {
    level = parse_level_argument(args[0]);
    if (level == 0) {
      std::fprintf(stderr, "runnel_verify: \"%s\" is not a level number (1..50)\n", args[0]);
      return END_ERROR;
    }
  }
  if (!choose_data_dir(data)) {
    std::fprintf(stderr, "runnel_verify: no data folder found (tried %s); use --data DIR\n", data_dir());
    if (!temporary.empty()) std::remove(temporary.c_str());
    return END_ERROR;
  }
  const EndState report = verify_level(level, replay.c_str());
  if (!temporary.empty()) std::remove(temporary.c_str());
  print_end_state(report, stdout);
  if (report.status == END_ERROR) std::fprintf(stderr, "runnel_verify: %s\n", report.note);
  if (solution_path && !idle && report.status != END_ERROR) {
    // Every action of the solution must be one the game really performed: a click the game
    // drops (a brick line during the lock-out, an empty stock, ...) would make the solution
    // say more than the replay does.
    static int outcomes[MAX_TOOL_USES];
    for (int i = 0; i < tool_use_count; ++i) outcomes[i] = tool_uses[i].outcome;
    int outcome = 0;
    const int dropped = first_unperformed_action(solution, outcomes, tool_use_count, &outcome);
    if (dropped >= 0) {
      const SolutionAction &a = solution.actions[dropped];
      static const char *const names[] = {"bar", "bomb", "bricks", "end"};
      std::fprintf(stderr, "runnel_verify: %s:%d: %s at tick %d: the game does not perform it: %s\n",
                   solution_path, a.line, names[a.kind], a.tick,
                   outcome < 0 ? "the click never reached the playfield during play"
                               : tool_use_outcome_text(outcome));
      return END_ERROR;
    }
  }
  return report.status;
}
