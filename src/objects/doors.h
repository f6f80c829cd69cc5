// Doors that swing open and shut for ever, plugs that burst when water reaches them, and
// lifts that sink once the water above them stands high enough.
#pragma once

// Once per step of play: bursting plugs fly one step further, waiting plugs that water (or
// anything solid) reaches are set off, doors move one frame.
void update_doors();
// The doors' shapes in the collision map for the water step of a step (and, in the ready
// step and while paused, for nothing: taking them off again still clears the solid bit
// of a brick or bar under them), and taken off again after it.
void add_door_shapes();
void remove_door_shapes();
// The picture: door and plug sprites drawn into the decor, saving what they cover, and
// put back again once the view is composed.
void draw_doors();
void restore_doors();
// Once per step of play: a waiting lift whose load area is full starts to sink.
void update_lifts();
// The lifts' shapes in the collision map, and taken off again, as for the doors.
void add_lift_shapes();
void remove_lift_shapes();
// The picture: lift sprites into the decor, and put back.
void draw_lifts();
void restore_lifts();
// A fresh level: the record lists are emptied.
void reset_doors_and_lifts();
