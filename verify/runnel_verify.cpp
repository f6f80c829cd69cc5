// The level verification command: runnel_verify [--data DIR] LEVEL REPLAY plays a
// recorded-input file on one level headless, exactly as the game does, and prints the end
// state of the attempt. With --solution it first turns a level solution into that replay.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/verify.h"
#include "levels/level_source.h"
#include "levels/solution.h"
#include "objects/tools.h"
#include "shell/output_guard.h"
#include "shell/paths.h"

namespace {

// The caller picks the stream: --help prints to standard output and exits with 0, while a wrong
// command line prints to standard error and exits with END_ERROR.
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
      "standard output, and then nothing is verified); OUT is never the solution or\n"
      "its level source.\n"
      "Inputs must be regular files (no pipe, device or folder) of a sane size: a replay\n"
      "at most 64 MiB, a level source 1 MiB, a solution 64 KiB.\n"
      "Exit status: 0 won, 1 lost, 2 bad arguments or input, or an output that could\n"
      "not be written, 3 the attempt did not end.\n",
      out);
}

// "…/nivo12.solution" -> 12 and "…/nivo12.txt"; 0 when the name is not of that form.
int solution_level(const char *path, std::string *source) {
  // The folder part is kept for the source path. Without a slash, base equals path and the source
  // is looked for in the current folder.
  const char *base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  const size_t len = std::strlen(base);
  const char *suffix = ".solution";
  // The length test comes before the suffix test so that base + len - 9 cannot point before the
  // name. "nivo.solution" has exactly 4 + 9 = 13 characters and is refused, having no digits.
  if (std::strncmp(base, "nivo", 4) != 0 || len <= 4 + std::strlen(suffix) ||
      std::strcmp(base + len - std::strlen(suffix), suffix) != 0)
    return 0;
  const std::string digits(base + 4, len - 4 - std::strlen(suffix));
  // Digits only, so a sign or a space never reaches the parser. The text is reused as written:
  // nivo05.solution is paired with nivo05.txt, not nivo5.txt.
  if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  *source = std::string(path, base - path) + "nivo" + digits + ".txt";
  return parse_level_argument(digits.c_str());
}

} // namespace

// Writes the replay of a solution into a file opened for it; false, with a message, when
// it could not be written whole.
bool write_replay_file(const SourceLevel &source, const Solution *solution, FILE *out) {
  write_solution_replay(source, solution, out);
  return output_close(out);
}

// Both modes end in the same two values, a level number and a replay path, and share everything
// from the choice of the data folder on. In solution mode the replay is a temporary file that this
// function creates and must delete on every way out.
int main(int argc, char **argv) {
  guard_set_program("runnel_verify");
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
      // The first letter after the two dashes tells the three options apart: d, s, otherwise w.
      // Another option with a value needs a different test if it shares a letter.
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
  // A solution supplies both level and replay, so no positional argument may accompany it. Without
  // one, exactly two are needed, and --idle and --write-replay are refused.
  if (solution_path ? n != 0 : (n != 2 || idle || write_replay)) {
    usage(stderr);
    return END_ERROR;
  }

  int level = 0;
  static SourceLevel source;
  static Solution solution;
  // args[1] is null in solution mode, and a std::string must not be built from a null pointer.
  std::string replay = args[1] ? args[1] : "";
  // Stays empty when the user named the replay, so the clean-up below removes only a file made
  // here.
  std::string temporary;
  if (solution_path) {
    std::string source_path;
    level = solution_level(solution_path, &source_path);
    if (level == 0) {
      std::fprintf(stderr, "runnel_verify: %s: a solution is named nivoN.solution (N 1..50)\n",
                   solution_path);
      return END_ERROR;
    }
    char error[1400];
    guard_reset();
    guard_add_input("the solution", solution_path);
    guard_add_input("the level source", source_path.c_str());
    // The source is loaded first because the solution is read against it. If it fails, the second
    // load is skipped and error keeps the first message.
    if (!load_level_source(source_path.c_str(), &source, error, sizeof error) ||
        !load_solution(solution_path, source, &solution, error, sizeof error)) {
      std::fprintf(stderr, "runnel_verify: %s\n", error);
      return END_ERROR;
    }
    // Null stands for the idle run. The solution file must still load without error, even though
    // its actions are not played.
    const Solution *played = idle ? nullptr : &solution;
    if (write_replay) {
      // Never over the solution or its source, nor a folder; a write error stops here.
      FILE *out = output_open("--write-replay", write_replay, false);
      if (!out || !write_replay_file(source, played, out)) return END_ERROR;
      // Standard output now holds the replay, so printing an end state would corrupt it.
      if (std::strcmp(write_replay, "-") == 0) return 0;
    }
    // The replay played is a file of its own, whatever OUT is (a pipe, a device).
    char pattern[] = "/tmp/runnel-solution-XXXXXX";
    // mkstemp fills in the X characters in place, so pattern must be a writable array and holds
    // the real file name afterwards.
    const int fd = mkstemp(pattern);
    FILE *out = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!out) {
      std::fprintf(stderr, "runnel_verify: cannot create a temporary replay in /tmp: %s\n",
                   std::strerror(errno));
      // When fdopen fails, the descriptor is still open and the file exists, so both are cleaned
      // up here. The message comes first because these calls may change errno.
      if (fd >= 0) {
        close(fd);
        std::remove(pattern);
      }
      return END_ERROR;
    }
    replay = temporary = pattern;
    write_solution_replay(source, played, out);
    // Flushing separately catches a write error while errno still describes it; fclose could
    // overwrite the value.
    const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
    const int error_number = errno;
    // fclose stands first in the condition so that the stream is closed even after a failed flush.
    if (std::fclose(out) != 0 || !flushed) {
      std::fprintf(stderr, "runnel_verify: cannot write the temporary replay %s: %s\n", pattern,
                   std::strerror(flushed ? errno : error_number));
      std::remove(pattern);
      return END_ERROR;
    }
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
  // Output is buffered, so a full disk may show only at this flush. The failure then replaces the
  // result of the attempt as exit status.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "runnel_verify: cannot write the end state to standard output: %s\n",
                 std::strerror(errno));
    return END_ERROR;
  }
  // An idle run plays none of the solution's actions, so there is nothing to compare.
  if (solution_path && !idle && report.status != END_ERROR) {
    // Every action of the solution must be one the game really performed: a click the game
    // drops (a brick line during the lock-out, an empty stock, ...) would make the solution
    // say more than the replay does.
    static int outcomes[MAX_TOOL_USES];
    // tool_uses is shared state describing the attempt just played, so this has to come after
    // verify_level.
    for (int i = 0; i < tool_use_count; ++i) outcomes[i] = tool_uses[i].outcome;
    int outcome = 0;
    const int dropped = first_unperformed_action(solution, outcomes, tool_use_count, &outcome);
    // A negative index means that no action was dropped. Otherwise the exit status is END_ERROR,
    // even if the end state printed above says the level was won.
    if (dropped >= 0) {
      const SolutionAction &a = solution.actions[dropped];
      // Indexed by a.kind, so the order must match the values of the action kinds.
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
