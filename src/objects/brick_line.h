// The brick line: the marching dotted line dragged with the brick tool, and the wall of
// small bricks laid along it, one brick every second frame, after the button is released.
#pragma once
#include <cstdint>

struct LinePoint {
  int32_t x, y;
};

constexpr int BRICK_LINE_MAX_POINTS = 1024;  // a line never has more steps than this
constexpr int LINE_DOT_SLOTS = 512;
constexpr int LINE_DOT_SLOT_BYTES = 18;      // 9 decor pixels, then 9 mask pixels

// -1 idle; 0, 1, 2, ... dragging (frames in which the line was drawn); -2 laying bricks.
extern int brick_line_state;
// Dragging: 1 while the line is shown. Laying: the half-step counter 0 .. 2 x length.
extern int brick_line_step;
extern LinePoint brick_line_start;
extern LinePoint brick_line_end;
extern LinePoint brick_line_points[BRICK_LINE_MAX_POINTS];
extern int brick_line_length;
extern uint8_t line_dot_saves[LINE_DOT_SLOTS][LINE_DOT_SLOT_BYTES];
extern int line_dot_phase;  // grows at every erase, never reset

// A fresh level: idle, start and end at (0, 0), nothing recorded.
void reset_brick_line();

// Walks the line between two level points on the 2 x 2 pixel grid. erase 0 draws the dots
// (one every fourth step, a white point in a black ring; `phase` is not used) and records
// the points; erase 1 takes
// the dots of the previous drawing of the same line away again.
void trace_brick_line(int x0, int y0, int x1, int y1, int phase, int erase);
// One dot centred on decor / mask positions (rows `stride` bytes apart); the slot keeps
// the 18 pixels it covers.
void draw_line_dot(uint8_t *decor, uint8_t *mask, int stride, uint8_t *slot, int colour);
void erase_line_dot(uint8_t *decor, uint8_t *mask, int stride, const uint8_t *slot);
// One 4 x 4 brick at a level point (x even): decor, mask and collision positions of the
// point, decor and collision row widths.
void put_brick(uint8_t *decor, uint8_t *mask, uint8_t *cells, int decor_stride, int cell_stride);

// The end point of a drag from `start` toward `end`, pulled back along the line so that
// the line takes at most BRICK_LINE_MAX_POINTS steps.
LinePoint clamp_line_end(LinePoint start, LinePoint end);

// Driven by the tool routines, in their call order:
// a new press on the playfield with the brick tool (level point);
void brick_line_begin(int level_x, int level_y);
// the button is up: commit a shown line (laying starts) or cancel a hidden one;
void brick_line_release();
// every frame: take the line drawn in the previous frame off the decor;
void brick_line_erase_shown();
// while the button is held: follow the pointer (screen position) and draw the line;
void brick_line_drag(int x, int y);
// every frame of play: lay the next brick of a committed line;
void brick_line_lay();
// true while the dots are in the decor;
bool brick_line_shown();
// The bricks of a released line not yet laid, over a composed view (screen pixels, rows
// `pitch` apart, the view at level point vx, vy): a dashed white and black line through
// their places, so the wall to come stays in sight until it is laid (also while paused).
void draw_pending_bricks(uint8_t *screen, int pitch, int vx, int vy);
// around a permanent change of the terrain under a shown line.
void brick_line_hide();
void brick_line_show();
