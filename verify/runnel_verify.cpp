// The level verification command: runnel_verify [--data DIR] LEVEL REPLAY plays a
// recorded-input file on one level headless and prints the end state of the attempt.
#include <cstdio>
#include <cstring>

#include "level/level_verify.h"
#include "shell/config.h"
#include "shell/paths.h"

namespace {

void usage(FILE *out) {
  std::fputs(
      "usage: runnel_verify [--data DIR] LEVEL REPLAY\n"
      "Plays the recorded input REPLAY (the game's replay format, as written by\n"
      "runnel --record) on level LEVEL (Graphics\\NivoLEVEL.qmx of the data folder),\n"
      "headless and without waiting, and prints the end state of the attempt:\n"
      "result (won, lost, unfinished, escape, quit), arrived drops, drop total,\n"
      "percentage, required percentage, clock ticks and a hash of the collision map.\n"
      "The records file is never written. If the replay ends during play, play goes on\n"
      "without new input until the time runs out.\n"
      "Exit status: 0 won, 1 lost, 2 bad arguments or input, 3 the attempt did not end.\n",
      out);
}

} // namespace

int main(int argc, char **argv) {
  const char *data = nullptr;
  const char *args[2] = {nullptr, nullptr};
  int n = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--data") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "runnel_verify: --data needs a folder\n");
        return VERIFY_BAD_INPUT;
      }
      data = argv[++i];
      continue;
    }
    if (n >= 2) {
      std::fprintf(stderr, "runnel_verify: unexpected argument \"%s\"\n", argv[i]);
      usage(stderr);
      return VERIFY_BAD_INPUT;
    }
    args[n++] = argv[i];
  }
  if (n != 2) {
    usage(stderr);
    return VERIFY_BAD_INPUT;
  }
  const int level = parse_level_argument(args[0]);
  if (level == 0) {
    std::fprintf(stderr, "runnel_verify: \"%s\" is not a level number (1..9999)\n", args[0]);
    return VERIFY_BAD_INPUT;
  }
  if (!choose_data_dir(data)) {
    std::fprintf(stderr, "runnel_verify: no data folder found (tried %s); use --data DIR\n", data_dir());
    return VERIFY_BAD_INPUT;
  }
  read_configuration();
  const VerifyReport report = verify_level(level, args[1]);
  print_verify_report(report, stdout);
  if (report.status == VERIFY_BAD_INPUT) std::fprintf(stderr, "runnel_verify: %s\n", report.message);
  return report.status;
}
