// Doors that swing open and shut for ever, plugs that burst when water reaches them, and
// lifts that sink once the water above them stands high enough.
#pragma once

// Once per frame of play, before the draw pass: plugs are set off, doors move one frame.
void update_doors();
// Both passes: door and plug sprites into the decor and door shapes into the map, or
// everything taken off again in reverse order, by draw_pass.
void draw_doors();
// Once per frame of play: a waiting lift whose load area is full starts to sink.
void update_lifts();
// Both passes: lift sprites and shapes, by draw_pass.
void draw_lifts();
// A fresh level: the record lists are emptied.
void reset_doors_and_lifts();
