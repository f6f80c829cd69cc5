// The level's map: the whole level over the view, with its sources, drains and the view's
// frame marked; a click on it moves the view there. Keys jump the view to the next drain
// and the next source. All of it is driven by the frame's input, so replays repeat it.
#pragma once
#include <cstdint>

extern int map_open;         // 1 while the map is shown over the view
extern int map_press_taken;  // the press held now was taken by the map (tools never see it)
extern int jump_drain;       // the goal record the view last jumped to (-1 none)
extern int jump_source;      // the source record the view last jumped to (-1 none)

// A fresh attempt: the map closed, no jump made.
void reset_level_map();
// This frame's map and jump keys, and a press on the view while the map is open. Called
// once a frame in the ready step and play (paused or not) before the view is drawn.
void level_map_input();
// Draws the map over the composed view in `screen`, a 320 x 200 picture (when it is open).
void draw_level_map_overlay(uint8_t *screen);

// Where the map lies in the frame picture for a W x H level (inside the view).
struct MapRect { int x, y, w, h; };
MapRect level_map_rect(int w, int h);
