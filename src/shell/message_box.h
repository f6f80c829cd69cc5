// The game's message box: a small modal drawn in the game window (title, text, one OK
// button) that waits for a click, Return or closing; always also printed on stderr.
#pragma once

// Shows the box and returns when the player has closed it. Before the display exists, or
// with the dummy video driver or during a replay, it only prints "title: text" on stderr.
void show_message_box(const char *title, const char *text);
