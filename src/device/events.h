// Input from the window system: SDL's pointer and events gathered into one frame of input
// (the same frames a replay holds).
#pragma once

struct ReplayFrame;
// One frame's input from SDL: the pointer and the pending events, in `frame`.
void read_live_input(ReplayFrame *frame);
// Forgets a release kept back for the next frame (a fresh game).
void reset_live_input();
