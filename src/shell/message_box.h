// The game's message box: "title: text" on stderr, and a small modal in the game window
// (device/message_box.h) once the display is open.
#pragma once

// Shows the box and returns when the player has closed it. Before the display exists, or
// with the dummy video driver or during a replay, it only prints "title: text" on stderr.
void show_message_box(const char *title, const char *text);
// The window's box: set by the display while it is open, else null.
extern void (*message_box_window)(const char *title, const char *text);
// The display hands its box over while it is open and takes it back (null).
void set_message_box_window(void (*window)(const char *title, const char *text));
