// The message box in the game window: a small modal (title, text, one OK button) that
// waits for a click, Return or closing. show_message_box (shell/message_box.h) uses it
// once the display is open; without a window (the dummy driver) it does nothing.
#pragma once

#include "shell/message_box.h"

void show_message_box_in_window(const char *title, const char *text);
