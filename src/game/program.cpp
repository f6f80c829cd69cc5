// The program: the command line, the order of start-up, the main loop and shutdown.
#include "game/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/records.h"
#include "game/main_loop.h"
#include "game/session.h"
#include "level/level_setup.h"
#include "play/level_flow.h"
#include "device/audio.h"
#include "device/window.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/output_guard.h"
#include "shell/paths.h"
#include "shell/random.h"
#include "shell/replay.h"
#include "shell/sound.h"
#include "shell/startup.h"
#include "video/screenshot.h"

#ifndef RUNNEL_VERSION
#define RUNNEL_VERSION "0"
#endif

namespace {

constexpr const char *TITLE = "Runnel";

bool need_value(int argc, char **argv, int i) {
  if (i + 1 < argc) return true;
  fprintf(stderr, "runnel: the option %s needs a value\nTry 'runnel --help' for more information.\n",
          argv[i]);
  return false;
}

}  // namespace

void print_help(const char *program) {
  printf("Usage: %s [options]\n"
         "%s %s, a puzzle game about guiding water.\n\n"
         "Options:\n"
         "  -windowed            play in a window even if config.ini asks for full screen\n"
         "  --data DIR           read the game data from DIR\n"
         "  --record FILE        record the input of this game into FILE (a new file)\n"
         "  --force              let --record replace a file that is already there\n"
         "  --replay FILE        play the recorded input of FILE (no waiting), then exit\n"
         "  --seed N             gameplay random seed for this game (default: from the clock)\n"
         "  --level N            skip the intro and play level N (1..50); records are not kept\n"
         "  --frame-hashes FILE  write a hash of every frame to FILE (- for standard output)\n"
         "  --frames-out DIR     save frames as DIR/frameNNNNNN.bmp (see --frames)\n"
         "  --frames LIST        frames to save: all, last (default) or e.g. 1,30,100-120\n"
         "  --end-state FILE     write the end state of every level attempt as key value lines\n"
         "                       (- for standard output); a replay that runs out during play\n"
         "                       lets the clock end the attempt first\n"
         "  --help               show this help and exit\n"
         "  --version            show the version and exit\n\n"
         "No output is written over an input of the run (the replay, the records file, the\n"
         "config.ini files) or over another output. Exit status: 0 after an orderly end, 1\n"
         "when SDL cannot start or a level file is missing, 2 for a bad option or replay,\n"
         "or when an output could not be written.\n\n"
         "Settings (config.ini in the data folder, overridden by %s/config.ini):\n",
         program, TITLE, RUNNEL_VERSION, user_config_dir());
  for (int i = 0; i < setting_count; ++i) {
    const SettingInfo &s = setting_table[i];
    printf("  %-10s [%s] %-10s default %-10s %s\n", s.file, s.section, s.key, s.def, s.meaning);
  }
  printf("\nKeys: arrows, Return, Escape; P or Pause pause; R restart; F (held) fast-forward; "
         "M or Tab map; D next drain; S next source; H hint (after two losses); "
         "F5 music on/off; F9 screenshot; Alt+Return full screen.\n");
}

ParseResult parse_options(int argc, char **argv, GameOptions *o) {
  *o = GameOptions{};
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (strcasecmp(a, "-windowed") == 0 || strcasecmp(a, "--windowed") == 0) {
      o->windowed = true;
    } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      print_help(argv[0]);
      return PARSE_EXIT_OK;
    } else if (strcmp(a, "--force") == 0) {
      o->force = true;
    } else if (strcmp(a, "--version") == 0) {
      printf("%s %s\n", TITLE, RUNNEL_VERSION);
      return PARSE_EXIT_OK;
    } else if (strcmp(a, "--data") == 0 || strcmp(a, "--replay") == 0 ||
               strcmp(a, "--record") == 0 || strcmp(a, "--frames-out") == 0 ||
               strcmp(a, "--frames") == 0 || strcmp(a, "--frame-hashes") == 0 ||
               strcmp(a, "--seed") == 0 || strcmp(a, "--level") == 0 ||
               strcmp(a, "--end-state") == 0) {
      if (!need_value(argc, argv, i)) return PARSE_EXIT_ERROR;
      const char *v = argv[++i];
      if (strcmp(a, "--data") == 0) o->data_dir = v;
      else if (strcmp(a, "--replay") == 0) o->replay = v;
      else if (strcmp(a, "--record") == 0) o->record = v;
      else if (strcmp(a, "--frames-out") == 0) o->frames_out = v;
      else if (strcmp(a, "--frames") == 0) o->frames = v;
      else if (strcmp(a, "--frame-hashes") == 0) o->frame_hashes = v;
      else if (strcmp(a, "--end-state") == 0) o->end_state = v;
      else if (strcmp(a, "--level") == 0) {
        char *end;
        errno = 0;
        long n = strtol(v, &end, 10);
        if (errno || !*v || *end || n < 1 || n > 50) {
          fprintf(stderr, "runnel: --level needs a level number from 1 to 50, not \"%s\"\n", v);
          return PARSE_EXIT_ERROR;
        }
        o->level = (int)n;
      } else {
        char *end;
        errno = 0;
        unsigned long long s = strtoull(v, &end, 10);
        if (errno || !*v || *end || v[0] == '-' || s > 0xFFFFFFFFull) {
          fprintf(stderr, "runnel: --seed needs a number from 0 to 4294967295, not \"%s\"\n", v);
          return PARSE_EXIT_ERROR;
        }
        o->seed_given = true;
        o->seed = (uint32_t)s;
      }
    } else {
      fprintf(stderr, "runnel: unknown option \"%s\"\nTry 'runnel --help' for more information.\n",
              a);
      return PARSE_EXIT_ERROR;
    }
  }
  if (o->replay && o->record) {
    fprintf(stderr, "runnel: --replay and --record cannot be used together\n");
    return PARSE_EXIT_ERROR;
  }
  if (o->frames && !o->frames_out) {
    fprintf(stderr, "runnel: --frames needs --frames-out DIR\n");
    return PARSE_EXIT_ERROR;
  }
  if (o->force && !o->record) {
    fprintf(stderr, "runnel: --force goes with --record FILE\n");
    return PARSE_EXIT_ERROR;
  }
  if (o->frames && !frame_list_ok(o->frames)) return PARSE_EXIT_ERROR;
  return PARSE_RUN;
}

int run_game(int argc, char **argv) {
  GameOptions opt;
  switch (parse_options(argc, argv, &opt)) {
    case PARSE_EXIT_OK: return 0;
    case PARSE_EXIT_ERROR: return 2;
    case PARSE_RUN: break;
  }
  return play_game(opt);
}

namespace {

// The files this run reads besides the replay: the configuration, the menu texts and the
// records file (whose folder is known once the configuration is read).
void add_setting_inputs(bool with_records) {
  char path[2048];
  if (resolve_data_path(".\\config.ini", path, sizeof path))
    guard_add_input("the data folder's config.ini", path);
  snprintf(path, sizeof path, "%s/config.ini", user_config_dir());
  guard_add_input("the player's config.ini", path);
  char name[256];
  snprintf(name, sizeof name, ".\\%stexte.ini", menu_path);
  if (resolve_data_path(name, path, sizeof path)) guard_add_input("the menu texts", path);
  if (with_records && records_file_path(path, sizeof path)) {
    guard_add_input("the records file", path);
    // Saves lock "<records>.lock" while they merge and write: an output there would be
    // replaced under the feet of every game sharing the records.
    const size_t n = strlen(path);
    if (n + 5 < sizeof path) {
      memcpy(path + n, ".lock", 6);
      guard_add_input("the records file's lock", path);
    }
  }
}

FILE *end_state_file = nullptr;

// Closes every output; one that lost what was written to it says so and marks the run
// failed (output_failed()).
void close_outputs() {
  record_close();
  frame_output_close();
  set_end_state_output(nullptr);
  if (end_state_file) output_close(end_state_file);
  end_state_file = nullptr;
}

}  // namespace

int play_game(const GameOptions &opt) {
  guard_reset();
  // Screenshots go to the folder the game was started from.
  char cwd[1024];
  if (getcwd(cwd, sizeof cwd)) set_screenshot_dir(cwd);
  if (!choose_data_dir(opt.data_dir)) {
    if (opt.data_dir) {
      fprintf(stderr, "runnel: the data folder %s does not exist\n", opt.data_dir);
      return 2;
    }
    fprintf(stderr, "runnel: no game data found (looked for $RUNNEL_DATA, data next to the program, "
                    "../share/runnel beside its folder and %s); pictures and sounds will be "
                    "missing\n", data_dir());
  }
  if (opt.level > 0) {
    // A level the data does not hold would open the window only to end with "Erreur de
    // fichier": the option is refused at once, like any other bad value.
    char name[64], path[2048];
    snprintf(name, sizeof name, "Graphics\\Nivo%d.qmx", opt.level);
    if (!resolve_data_path(name, path, sizeof path)) {
      fprintf(stderr, "runnel: --level %d: the game data in %s has no level %d\n", opt.level,
              data_dir(), opt.level);
      return 2;
    }
  }
  if (opt.frames_out) {
    struct stat st;
    if (stat(opt.frames_out, &st) != 0 || !S_ISDIR(st.st_mode)) {
      fprintf(stderr, "runnel: --frames-out %s is not a folder\n", opt.frames_out);
      return 2;
    }
    if (!frame_list_ok(opt.frames)) return 2;
  }
  if (opt.replay && !replay_open(opt.replay)) return 2;

  // The settings are read, and the records folder made, before any output is opened: the
  // outputs are checked against every file the run reads.
  read_configuration();
  read_game_path();
  add_setting_inputs(!opt.without_records);
  // Every output is claimed before any is opened, so that a clash leaves no file made.
  const bool claimed = (!opt.frame_hashes || guard_claim_output("--frame-hashes", opt.frame_hashes)) &&
                       (!opt.end_state || guard_claim_output("--end-state", opt.end_state)) &&
                       (!opt.record || guard_claim_output("--record", opt.record));
  uint32_t seed = choose_gameplay_seed(opt.seed_given, opt.seed);
  bool opened = claimed && (!opt.frame_hashes || set_frame_hashes(opt.frame_hashes));
  if (opened && opt.end_state) {
    end_state_file = output_open("--end-state", opt.end_state, false);
    opened = end_state_file != nullptr;
  }
  if (opened && opt.record) opened = record_open(opt.record, seed, opt.force);
  if (!opened) {
    close_outputs();
    replay_close();
    return 2;
  }
  set_end_state_output(end_state_file);
  if (opt.frames_out) set_frames_out(opt.frames_out, opt.frames);
  keep_presented_frames(frame_output_wanted());

  // An orderly end exits with 0 and a failure to start with 1 (the usual meaning for
  // scripts and desktop launchers).
  bool audio_open = false;
  if (!start_platform(!opt.without_audio, &audio_open)) {
    close_outputs();
    replay_close();
    return 1;
  }
  // Without a sound device the game still runs, silent, instead of quitting.
  if (!opt.without_audio && !audio_open)
    fprintf(stderr, "runnel: no sound device could be opened (tried 44100 Hz and 22050 Hz); "
                    "playing without sound\n");
  if (!opt.quiet) {
    printf("%s %s\n", TITLE, RUNNEL_VERSION);
    fflush(stdout);
  }

  override_display_settings(opt.windowed, opt.video_mode);

  if (!allocate_global_buffers()) {
    close_outputs();
    replay_close();
    stop_platform();
    return 1;
  }
  add_release_hook(release_level);
  if (opt.without_records) set_default_records();
  else load_records();
  if (!setup_video()) {
    close_outputs();
    replay_close();
    stop_platform();
    return 1;
  }

  start_new_game(NewGame{seed, opt.level});
  start_menu_music();
  LoopOptions loop = {};
  loop.finish_attempt = opt.end_state != nullptr || opt.stop_after_attempt;
  loop.stop_after_attempt = opt.stop_after_attempt;
  run_main_loop(loop);

  close_outputs();
  bool replay_broken = replay_failed();
  replay_close();
  release_level();
  stop_platform();
  // An output that could not be written (reported when it happened) ends the run with the
  // status of bad input: what was asked for is not there.
  if (output_failed()) return 2;
  return replay_broken ? 2 : game_exit_status;
}
