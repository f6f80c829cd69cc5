// The panel beside the playfield: its digit fonts (the rest of the panel follows with the
// game objects).
#pragma once

// Writes `text` into the panel picture in the small 6 x 8 digits, top-left at (x, y): a
// blank shows as "0", "P" as the percent sign; other characters leave their place empty.
void draw_small_digits(int x, int y, const char *text);
// The same with the large 12 x 16 digits ("P" is the large percent sign).
void draw_big_digits(int x, int y, const char *text);
// A level's figures on a fresh panel: the clock and the percentage needed in big digits, the
// three stocks in small ones (drawn once the level is set up).
void draw_panel_start_figures();

// ---- The panel clock, the status block and the tool icons ------------------------------

// Clock values. level_ticks counts ticks of play (0 throughout the ready step);
// anim_clock counts ticks since set-up; anim_frame = (anim_clock / 4) mod 16 is the
// animation frame shared by the pointer, the bonuses and the arrows.
extern float level_ticks;
extern float anim_clock;
extern int anim_frame;
extern int enough_water_played;
// Ready-step blink counters (0..39 and 0..209); they go on from one ready step to the next.
extern int ready_blink_short;
extern int ready_blink_long;

// Resets the clock values of a freshly set-up level (not the blink counters).
void reset_panel_clock();
// The blink counters back to a fresh game's start.
void reset_ready_blink();
// One clock tick: playing 0 for the ready step, 1 for play. Returns 0 at the tick of play
// on which the time is over, else 1.
int update_panel(int playing);
// Whether the time of play is over after `ticks` more clock ticks (update_panel(1) would
// return 0 at the last of them).
bool time_over_after(int ticks);
// The panel as play shows it, without a clock tick: the status block with the time left
// and the water arrived (play begun while paused shows it at once, not the ready images).
void show_play_status();
// Redraws the three tool icons (the chosen one highlighted) and the three stock counters.
void draw_tool_panel();
// The number the panel shows as remaining time: never below 0 (the font has no minus).
int remaining_time_shown(int time_limit, int ticks);
