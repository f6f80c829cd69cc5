// Start-up and shutdown of the program: SDL and audio, the command line, configuration,
// the global buffers, the display, and the two shared failure operations.
#include "shell/startup.h"

#include <SDL/SDL.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/pcx.h"
#include "frontend/records.h"
#include "game/session.h"
#include "shell/config.h"
#include "shell/display.h"
#include "shell/game_state.h"
#include "shell/main_loop.h"
#include "shell/message_box.h"
#include "shell/paths.h"
#include "shell/replay.h"
#include "shell/sound.h"
#include "video/screenshot.h"

#ifndef RUNNEL_VERSION
#define RUNNEL_VERSION "0"
#endif

uint8_t *level_palette = nullptr;
uint8_t *qmx_palette = nullptr;
uint8_t *temp_mem1 = nullptr;
uint8_t *temp_mem2 = nullptr;
int current_level = 1;
int level_pending = 1;
int game_exit_status = 0;

// Provided by the level code (level/level_setup.h), the records (frontend/records.h) and
// the gameplay random generator (shell/random.h). These empty stand-ins let the program
// link before those modules exist; the real definitions replace them.
void release_level();
int load_records();
void seed_gameplay_random(uint32_t seed);
__attribute__((weak)) void release_level() {}
__attribute__((weak)) int load_records() { return 0; }
__attribute__((weak)) void seed_gameplay_random(uint32_t) {}

namespace {

constexpr const char *TITLE = "Runnel";

bool allocate(uint8_t **buffer, size_t size, const char *message) {
  *buffer = static_cast<uint8_t *>(calloc(size, 1));
  if (*buffer) return true;
  fatal_error(message);
  return false;
}

bool allocate_if_missing(uint8_t **buffer, size_t size, const char *message) {
  return *buffer || allocate(buffer, size, message);
}

void release(uint8_t **buffer) {
  if (*buffer) {
    free(*buffer);
    *buffer = nullptr;
  }
}

// The window icon: Graphics/icon.pcx (32 x 32, colour 0 transparent) from the data
// folder when present, else a water drop drawn here.
void set_window_icon() {
  static uint8_t pixels[32 * 32];
  static uint8_t palette[768];
  memset(pixels, 0, sizeof pixels);
  memset(palette, 0, sizeof palette);
  int32_t size[2] = {0, 0};
  bool from_file = read_pcx_size("Graphics\\icon.pcx", size) && size[0] == 32 && size[1] == 32 &&
                   load_pcx("Graphics\\icon.pcx", pixels, palette, 0, sizeof pixels);
  if (!from_file) {
    // A drop: a circle at the bottom narrowing to a point at the top, shaded from a light
    // blue at the upper left to a deep blue.
    for (int i = 1; i < 8; ++i) {
      palette[3 * i] = (uint8_t)(20 + 20 * (7 - i));
      palette[3 * i + 1] = (uint8_t)(80 + 20 * (7 - i));
      palette[3 * i + 2] = (uint8_t)(150 + 15 * (7 - i));
    }
    palette[3 * 8] = palette[3 * 8 + 1] = palette[3 * 8 + 2] = 255;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        double dx = x + 0.5 - 16, dy = y + 0.5 - 20;
        bool inside = dx * dx + dy * dy <= 10.5 * 10.5;
        if (!inside && y < 20 && y >= 2) {
          double half = 10.5 * (y - 2) / 18.0;
          inside = dx >= -half && dx <= half;
        }
        if (!inside) continue;
        double shade = (x + y) / 64.0 * 7.0;
        int c = 1 + (int)shade;
        pixels[y * 32 + x] = (uint8_t)(c > 7 ? 7 : c);
      }
    }
    for (int y = 17; y < 21; ++y) pixels[y * 32 + 11] = pixels[y * 32 + 12] = 8;
  }
  SDL_Surface *icon = SDL_CreateRGBSurfaceFrom(pixels, 32, 32, 8, 32, 0, 0, 0, 0);
  if (!icon) return;
  SDL_Color colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
  SDL_SetColors(icon, colors, 0, 256);
  static uint8_t mask[32 * 4];
  memset(mask, 0, sizeof mask);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (pixels[y * 32 + x]) mask[y * 4 + x / 8] |= (uint8_t)(0x80 >> (x % 8));
  SDL_WM_SetIcon(icon, mask);
  SDL_FreeSurface(icon);
}

bool need_value(int argc, char **argv, int i) {
  if (i + 1 < argc) return true;
  fprintf(stderr, "runnel: the option %s needs a value\nTry 'runnel --help' for more information.\n",
          argv[i]);
  return false;
}

}  // namespace

bool allocate_global_buffers() {
  return allocate_if_missing(&level_palette, 768, "erreur allocation palette level\n") &&
         allocate_if_missing(&qmx_palette, 768, "erreur allocation qmx_palette\n") &&
         allocate_if_missing(&temp_mem1, TEMP_MEM_SIZE, "erreur allocation temp_mem1\n") &&
         allocate_if_missing(&temp_mem2, TEMP_MEM_SIZE, "erreur allocation temp_mem2\n");
}

void fatal_error(const char *text) {
  show_message_box("ERROR", text);
  release_all_buffers();
}

void release_all_buffers() {
  release(&level_palette);
  release(&qmx_palette);
  release(&temp_mem1);
  release(&temp_mem2);
  release_level();
}

int make_directories(const char *path) {
  if (!path) return 0;
  char work[1024];
  memset(work, 0, sizeof work);
  size_t i = 0;
  while (path[i] && path[i] != '/' && path[i] != '\\') {
    if (i + 1 >= sizeof work) return 0;
    work[i] = path[i];
    ++i;
  }
  if (!path[i]) return 0;
  work[i] = path[i];
  ++i;
  for (; path[i]; ++i) {
    if (i + 1 >= sizeof work) break;  // the rest would not fit the 1024-byte buffer
    if (path[i] == '/' || path[i] == '\\') {
      char real[2048];
      if (resolve_user_path(work, real, sizeof real)) mkdir(real, 0755);
    }
    work[i] = path[i];
  }
  return 1;
}

void read_game_path() { make_directories(game_path); }

int setup_video() {
  video_flags = SDL_DOUBLEBUF | SDL_ANYFORMAT;
  if (full_screen) video_flags |= SDL_FULLSCREEN;
  if (video_mode == 0) {
    screen_width = 320;
    screen_height = 200;
  } else if (video_mode == 1 || video_mode == 2) {
    screen_width = 640;
    screen_height = 480;
  } else {
    screen_width = 1024;
    screen_height = 768;
  }
  char caption[64];
  snprintf(caption, sizeof caption, "%s %s", TITLE, RUNNEL_VERSION);
  SDL_WM_SetCaption(caption, TITLE);
  set_window_icon();  // must come before the video mode is set
  screen_surface = SDL_SetVideoMode(screen_width, screen_height, 8, video_flags);
  if (!screen_surface) {
    char text[256];
    snprintf(text, sizeof text, "cannot open a %dx%d display: %s\n", screen_width, screen_height,
             SDL_GetError());
    show_message_box("Error", text);
    return 0;
  }
  scale_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, screen_width, screen_height, 8, 0, 0, 0, 0);
  if (!scale_surface) {
    show_message_box("Error", "cannot create scale surface");
    return 0;
  }
  if (SDL_MUSTLOCK(scale_surface)) SDL_LockSurface(scale_surface);
  memset(scale_surface->pixels, 0, (size_t)scale_surface->pitch * scale_surface->h);
  if (SDL_MUSTLOCK(scale_surface)) SDL_UnlockSurface(scale_surface);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_EnableUNICODE(1);
  return 1;
}

void print_help(const char *program) {
  printf("Usage: %s [options]\n"
         "%s %s, a puzzle game about guiding water.\n\n"
         "Options:\n"
         "  -windowed            play in a window even if config.ini asks for full screen\n"
         "  --data DIR           read the game data from DIR\n"
         "  --record FILE        record the input of this game into FILE\n"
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
         "Settings (config.ini in the data folder, overridden by %s/config.ini):\n",
         program, TITLE, RUNNEL_VERSION, user_config_dir());
  for (int i = 0; i < setting_count; ++i) {
    const SettingInfo &s = setting_table[i];
    printf("  %-10s [%s] %-10s default %-10s %s\n", s.file, s.section, s.key, s.def, s.meaning);
  }
  printf("\nKeys: arrows, Return, Escape; F5 music on/off; F9 screenshot; Alt+Return full screen.\n");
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

int play_game(const GameOptions &opt) {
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
  if (opt.replay && !replay_open(opt.replay)) return 2;
  if (opt.frame_hashes && !set_frame_hashes(opt.frame_hashes)) {
    replay_close();
    return 2;
  }
  FILE *end_state_file = nullptr;
  if (opt.end_state && strcmp(opt.end_state, "-") != 0 && is_replay_being_read(opt.end_state)) {
    fprintf(stderr, "runnel: --end-state %s is the replay being played; it is not overwritten\n",
            opt.end_state);
    replay_close();
    frame_output_close();
    return 2;
  }
  if (opt.end_state) {
    end_state_file = strcmp(opt.end_state, "-") == 0 ? stdout : fopen(opt.end_state, "w");
    if (!end_state_file) {
      fprintf(stderr, "runnel: cannot create %s: %s\n", opt.end_state, strerror(errno));
      replay_close();
      frame_output_close();
      return 2;
    }
  }
  set_end_state_output(end_state_file);
  if (opt.frames_out) {
    struct stat st;
    if (stat(opt.frames_out, &st) != 0 || !S_ISDIR(st.st_mode)) {
      fprintf(stderr, "runnel: --frames-out %s is not a folder\n", opt.frames_out);
      return 2;
    }
    if (!set_frames_out(opt.frames_out, opt.frames)) return 2;
  }
  keep_presented_frame = frame_output_wanted();

  // An orderly end exits with 0 and a failure to start with 1 (the usual meaning for
  // scripts and desktop launchers).
  bool with_audio = !opt.without_audio;
  if (!with_audio || SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) {
    with_audio = false;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
      printf("impossible d'initialiser SDL !!\n");
      fprintf(stderr, "runnel: %s\n", SDL_GetError());
      return 1;
    }
  }
  // Without a sound device the game still runs, silent, instead of quitting.
  if (!opt.without_audio && (!with_audio || !open_audio()))
    fprintf(stderr, "runnel: no sound device could be opened (tried 44100 Hz and 22050 Hz); "
                    "playing without sound\n");
  if (!opt.quiet) {
    printf("%s %s\n", TITLE, RUNNEL_VERSION);
    fflush(stdout);
  }

  read_configuration();
  read_game_path();
  if (opt.windowed) full_screen = 0;
  if (opt.video_mode >= 0) video_mode = opt.video_mode;

  if (!allocate_global_buffers()) {
    shutdown_audio();
    SDL_Quit();
    return 1;
  }
  if (opt.without_records) set_default_records();
  else load_records();
  if (!setup_video()) {
    shutdown_audio();
    SDL_Quit();
    return 1;
  }

  uint32_t seed = choose_gameplay_seed(opt.seed_given, opt.seed);
  if (opt.record && !record_open(opt.record, seed)) {
    shutdown_audio();
    SDL_Quit();
    return 2;
  }
  start_new_game(NewGame{seed, opt.level});
  start_menu_music();
  LoopOptions loop = {};
  loop.finish_attempt = opt.end_state != nullptr || opt.stop_after_attempt;
  loop.stop_after_attempt = opt.stop_after_attempt;
  run_main_loop(loop);

  record_close();
  frame_output_close();
  set_end_state_output(nullptr);
  if (end_state_file && end_state_file != stdout) fclose(end_state_file);
  if (end_state_file == stdout) fflush(stdout);
  bool replay_broken = replay_failed();
  replay_close();
  release_level();
  shutdown_audio();
  close_video();
  SDL_Quit();
  return replay_broken ? 2 : game_exit_status;
}
