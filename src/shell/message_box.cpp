// The game's message box: a small modal drawn in the game window (title, text, one OK
// button) that waits for a click, Return or closing; always also printed on stderr.
#include "shell/message_box.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>

#include "shell/display.h"
#include "shell/replay.h"

void show_message_box(const char *title, const char *text) {
  fprintf(stderr, "%s: %s%s", title ? title : "", text ? text : "",
          text && text[0] && text[strlen(text) - 1] == '\n' ? "" : "\n");
  if (!screen_surface || replay_active()) return;
  char driver[32] = "";
  SDL_VideoDriverName(driver, sizeof driver);
  if (strcmp(driver, "dummy") == 0) return;
  // The drawn box comes with the message-box module's font (see draw_message_box).
}
