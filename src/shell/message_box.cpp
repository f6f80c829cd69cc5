// The game's message box: always printed on stderr; shown in the game window too when the
// display is open and no replay is running (a replay never waits for a click).
#include "shell/message_box.h"

#include <cstdio>
#include <cstring>

#include "shell/replay.h"

void (*message_box_window)(const char *title, const char *text) = nullptr;

void show_message_box(const char *title, const char *text) {
  fprintf(stderr, "%s: %s%s", title ? title : "", text ? text : "",
          text && text[0] && text[strlen(text) - 1] == '\n' ? "" : "\n");
  if (message_box_window && !replay_active()) message_box_window(title, text);
}

void set_message_box_window(void (*window)(const char *title, const char *text)) {
  message_box_window = window;
}
