// The mouse pointer, the choice of tool on the panel, and the bars and bombs placed on
// the playfield, from the click that places them to their lasting mark in the terrain.
#pragma once
#include <cstdint>

constexpr int TOOL_NONE = 0, TOOL_BAR = 1, TOOL_BOMB = 2, TOOL_BRICK = 3;
constexpr int MAX_PLACED_TOOLS = 16;
constexpr float PLACED_TOOL_TIMER = 63.0f;

struct PlacedTool {
  int32_t kind;  // 1 bar, 2 bomb
  float timer;   // 63 at placement; loses frame_delta in every step of play
  int32_t x;     // level pixel of the sprite's top-left corner (even)
  int32_t y;
  int32_t shown;  // the timer as the picture shows it: whole, taken before the step's time ran
};

extern int current_tool;          // 0 none, 1 bar, 2 bomb, 3 brick
extern int button_was_up;         // the left button was seen up since the last handled press
extern PlacedTool placed_tools[MAX_PLACED_TOOLS];
extern int placed_tool_count;

// What became of each press on the playfield during an attempt, in order: the tool-use log.
// It tells a level's author which clicks of a written solution the game really performed
// (the solution checker reads it); play does not depend on it.
enum ToolUseOutcome {
  USE_DONE = 0,      // a bar or bomb placed, or a brick line begun and released on the view
  USE_NO_TOOL,       // no tool in hand (none chosen, or its stock ran out)
  USE_NO_STOCK,      // the tool in hand has no stock left
  USE_LINE_BUSY,     // a brick wall is still being laid: a new line waits until it is done
  USE_TABLE_FULL,    // MAX_PLACED_TOOLS bars and bombs are still at work
  USE_LINE_DROPPED,  // the brick line was released off the view and laid nowhere
};
struct ToolUse {
  int32_t tick;     // level clock (whole ticks) at the press
  int32_t tool;     // the tool in hand at the press (TOOL_NONE .. TOOL_BRICK)
  int32_t outcome;  // ToolUseOutcome
};
constexpr int MAX_TOOL_USES = 128;
extern ToolUse tool_uses[MAX_TOOL_USES];
extern int tool_use_count;  // presses logged this attempt (later ones are not logged)
// Words for an outcome ("a brick wall is still being laid", ...).
const char *tool_use_outcome_text(int outcome);

// A fresh level: no tool chosen, nothing placed, the button counted as up, the log empty.
void reset_tools();

// The mouse in play: tool choice on the panel, placing bars and bombs, and driving the
// brick line. buttons is 1 while the left button is held; x, y in screen pixels.
void handle_tool_mouse(int buttons, int x, int y);
// The pointer at screen pixel (x, y): drawn into the decor (over the playfield) and into
// the panel picture, saving what it covers; restore_cursor puts that back.
void draw_cursor(int x, int y);
void restore_cursor();
// With the bar or the bomb in hand and the pointer at screen pixel (x, y) over the
// playfield: a dotted outline of what a click there would leave (the whole grown bar, or
// the bomb's crater), drawn like every sprite and put back by restore_tool_preview.
void draw_tool_preview(int x, int y);
void restore_tool_preview();
// One step of the bars and bombs: each keeps the timer its picture shows, a bar marks the
// cells it has grown to (for good), a bomb whose blast begins in view sounds, and the
// timers run down by the frame's time. Paused (running false), nothing runs down or
// sounds, but the bars still mark their cells, a bar placed during the pause too.
void advance_placed_tools(bool running);
// The picture: bars and bombs drawn into the decor as their shown timers say, and put
// back.
void draw_placed_tools();
void restore_placed_tools();
// Finished bars stamped, craters cut, the brick wall laid, expired entries removed.
void update_placed_tools();
