// Level sources: reads the plain-text description of one level (stocks, theme, terrain map,
// objects) into a checked, fixed-size record that the level compiler turns into game files.
#include "levels/level_source.h"

#include "shell/output_guard.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reading state of one source text.
struct Reader {
  const char *file_name;
  char *error;
  size_t error_size;
  int line; // 1-based number of the line being read
};

// Always returns false, so that a check can end with `return fail(...)`. The message names
// rd.line, so code that checks something read earlier must set that line first. Long texts are cut
// to the buffers, not overrun.
bool fail(Reader &rd, const char *format, ...) {
  char reason[200];
  va_list args;
  va_start(args, format);
  vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  snprintf(rd.error, rd.error_size, "%s:%d: %s", rd.file_name, rd.line, reason);
  return false;
}

constexpr int kMaxTokens = 16;
constexpr int kMaxLineLength = 1024;

// The tokens point into `text` of the same object, so a copy made after split() would still refer
// to the original's characters.
struct Line {
  char text[kMaxLineLength + 1];
  char *tokens[kMaxTokens];
  int count;
};

// Splits `line.text` at blanks. Returns false when there are too many words.
bool split(Line &line) {
  line.count = 0;
  char *p = line.text;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    // Tested after the blanks are skipped, so trailing blanks do not make an empty word. It also
    // comes before the limit, so exactly kMaxTokens words are accepted.
    if (*p == 0) return true;
    if (line.count == kMaxTokens) return false;
    line.tokens[line.count++] = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    // Ends the word in place and steps past the blank; at the end of the text `p` stays on the
    // zero, which ends the loop on the next round.
    if (*p) *p++ = 0;
  }
}

// Parses a whole decimal integer (optional minus sign) into `value`.
bool parse_int(const char *text, int *value) {
  const char *p = text;
  if (*p == '-') ++p;
  // Needs a digit after the sign, so "", "-" and "+5" are all refused.
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  long v = 0;
  for (; *p; ++p) {
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    v = v * 10 + (*p - '0');
    // Tested at each digit, so `v` cannot overflow however long the number is: it never gets past
    // 10000009 before the function gives up.
    if (v > 1000000) return false;
  }
  *value = static_cast<int>(text[0] == '-' ? -v : v);
  return true;
}

// `lo` and `hi` are both allowed values. `*value` is already overwritten when the range check
// fails, so it must not be used after a false result.
bool read_number(Reader &rd, const char *what, const char *text, int lo, int hi, int *value) {
  if (!parse_int(text, value)) return fail(rd, "%s: \"%s\" is not a whole number", what, text);
  if (*value < lo || *value > hi)
    return fail(rd, "%s: %d is out of range (%d to %d)", what, *value, lo, hi);
  return true;
}

// A place written either as a map block "col,row" or as a level pixel "@x,y".
struct Place {
  int x, y;        // level pixel
  bool block_form; // written as a map block
};

// Needs the finished map, whose size gives the limits. A block gives its top left pixel: with
// blocks of 8 pixels "5,3" becomes (40, 24), while "@41,24" is taken as it is. Callers that want a
// block's middle or far corner add that themselves, guided by block_form.
bool read_place(Reader &rd, const SourceLevel &src, const char *what, const char *text,
                Place *place) {
  const char *p = text;
  place->block_form = *p != '@';
  if (!place->block_form) ++p;
  char first[32], second[32];
  const char *comma = strchr(p, ',');
  // Both lengths are checked before the copies below, which rely on it to stay inside the 32-byte
  // buffers. The split is at the first comma; a second one ends up in the second number, where
  // parse_int refuses it.
  if (!comma || static_cast<size_t>(comma - p) >= sizeof first || strlen(comma + 1) >= sizeof second)
    return fail(rd, "%s: place \"%s\" must be col,row or @x,y", what, text);
  memcpy(first, p, comma - p);
  first[comma - p] = 0;
  strcpy(second, comma + 1);
  int a, b;
  if (!parse_int(first, &a) || !parse_int(second, &b))
    return fail(rd, "%s: place \"%s\" must be col,row or @x,y", what, text);
  if (place->block_form) {
    if (a < 0 || a >= src.map_cols || b < 0 || b >= src.map_rows)
      return fail(rd, "%s: block %d,%d lies outside the %dx%d map", what, a, b, src.map_cols,
                  src.map_rows);
    place->x = a * kBlockSize;
    place->y = b * kBlockSize;
  } else {
    if (a < 0 || a >= src.width || b < 0 || b >= src.height)
      return fail(rd, "%s: pixel %d,%d lies outside the %dx%d level", what, a, b, src.width,
                  src.height);
    place->x = a;
    place->y = b;
  }
  return true;
}

// Optional "key value" pairs after an object's places.
struct Option {
  const char *key;
  int lo, hi;
  int value;
  bool given;
};

// Reads pairs from token `first` on, in any order. A setting that is left out keeps the value the
// caller put into `options` as its default; `given` tells the two cases apart.
bool read_options(Reader &rd, const char *what, const Line &line, int first, Option *options,
                  int option_count) {
  for (int i = first; i < line.count; i += 2) {
    Option *option = nullptr;
    // With option_count 0 nothing matches, so any extra word is refused as unknown.
    for (int k = 0; k < option_count; ++k)
      if (strcmp(line.tokens[i], options[k].key) == 0) option = &options[k];
    if (!option) return fail(rd, "%s: unknown setting \"%s\"", what, line.tokens[i]);
    if (option->given) return fail(rd, "%s: \"%s\" given twice", what, option->key);
    if (i + 1 >= line.count) return fail(rd, "%s: \"%s\" needs a value", what, option->key);
    char label[64];
    snprintf(label, sizeof label, "%s %s", what, option->key);
    if (!read_number(rd, label, line.tokens[i + 1], option->lo, option->hi, &option->value))
      return false;
    option->given = true;
  }
  return true;
}

char map_at(const SourceLevel &src, int col, int row) {
  // Everything outside the map counts as rock, so callers need no bounds check of their own.
  if (col < 0 || row < 0 || col >= src.map_cols || row >= src.map_rows) return MAP_ROCK;
  return src.map[row][col];
}

bool known_map_char(char c) {
  return c == MAP_AIR || c == MAP_ROCK || c == MAP_HARD || c == MAP_GRATING || c == MAP_RAMP_UP ||
         c == MAP_RAMP_DOWN || c == MAP_GOAL || c == MAP_SOURCE;
}

bool is_solid_char(char c) { return c == MAP_ROCK || c == MAP_HARD; }

// Keys of the level's settings, each allowed once.
enum Key { KEY_NAME, KEY_NAME_FR, KEY_THEME, KEY_BOMBS, KEY_BARS, KEY_BRICKS, KEY_REQUIRED, KEY_TIME,
           KEY_WATER, KEY_BACKGROUND, KEY_MAP, KEY_COUNT };
// Indexed by Key, so both lists must keep the same order.
const char *const kKeyNames[KEY_COUNT] = {"name", "name_fr", "theme", "bombs", "bars", "bricks",
                                          "required", "time", "water", "background", "map"};
// The index found here is stored as the level's theme, so the order must follow the THEME_
// constants.
const char *const kThemeNames[THEME_COUNT] = {"caves", "garden", "factory", "ice", "desert", "temple"};

// A source passes through three stages: settings, then the map (`in_map`) from "map" to "end",
// then `map_done`, which read_object demands. Settings are accepted before and after the map.
struct ParseState {
  Reader rd;
  SourceLevel *src;
  bool seen[KEY_COUNT];
  bool in_map;
  bool map_done;
  bool idea_seen;
  int map_line; // line of the "map" keyword
};

// Here and in the other tables x counts cells two pixels wide while y counts single pixel rows, so
// callers halve their pixel columns.
bool add_source(ParseState &ps, int x, int y, int phase) {
  SourceLevel &src = *ps.src;
  if (src.source_count == kSrcMaxSources)
    return fail(ps.rd, "too many sources (at most %d)", kSrcMaxSources);
  src.sources[src.source_count++] = {x, y, phase};
  return true;
}

bool add_goal(ParseState &ps, int x, int y) {
  SourceLevel &src = *ps.src;
  if (src.goal_count == kSrcMaxGoals)
    return fail(ps.rd, "too many goal cells (at most %d)", kSrcMaxGoals);
  src.goals[src.goal_count++] = {x, y};
  return true;
}

// Both corners belong to the zone.
bool add_hard(ParseState &ps, int x1, int y1, int x2, int y2) {
  SourceLevel &src = *ps.src;
  if (src.hard_zone_count == kSrcMaxHardZones)
    return fail(ps.rd, "too many hard zones (at most %d)", kSrcMaxHardZones);
  src.hard_zones[src.hard_zone_count++] = {x1, y1, x2, y2};
  return true;
}

// Checks the finished map and adds the objects its characters stand for; messages name the
// map row concerned.
bool check_map(ParseState &ps) {
  SourceLevel &src = *ps.src;
  if (src.map_rows == 0) return fail(ps.rd, "the map has no rows");
  // The pixel size is set here and nowhere else; read_place and sprite_place depend on it, which
  // is why objects must follow the map.
  src.width = src.map_cols * kBlockSize;
  src.height = src.map_rows * kBlockSize;
  if (src.width < 256 || src.height < 200)
    return fail(ps.rd, "the map is %dx%d blocks (%dx%d pixels); a level needs at least 256x200 "
                "pixels, that is 32x25 blocks", src.map_cols, src.map_rows, src.width, src.height);
  // Borders must be opaque so that water never reaches the unused margins of the buffers.
  for (int row = 0; row < src.map_rows; ++row)
    for (int col = 0; col < src.map_cols; ++col) {
      bool border = row == 0 || col == 0 || row == src.map_rows - 1 || col == src.map_cols - 1;
      if (border && !is_solid_char(src.map[row][col])) {
        // Map row 0 is the line after "map", and each row takes exactly one line because
        // read_map_row refuses empty ones.
        ps.rd.line = ps.map_line + 1 + row;
        return fail(ps.rd, "map column %d: the border of the map must be rock ('#' or '%%')",
                    col + 1);
      }
    }
  // Hard rock: runs of '%' in a row, merged with the same run of the rows below.
  static bool taken[kMaxMapRows][kMaxMapCols];
  // The array is static and keeps the marks of the previous level, so it must be cleared on each
  // call.
  memset(taken, 0, sizeof taken);
  for (int row = 0; row < src.map_rows; ++row)
    for (int col = 0; col < src.map_cols; ++col) {
      // Each unmarked hard block starts a zone that first grows right, then down. Three hard
      // blocks in columns 2..4 of rows 5 and 6 become one zone, cells 8..19 and pixel rows 40..55.
      if (src.map[row][col] != MAP_HARD || taken[row][col]) continue;
      int end = col;
      while (end + 1 < src.map_cols && src.map[row][end + 1] == MAP_HARD && !taken[row][end + 1])
        ++end;
      int last_row = row;
      for (;;) {
        int next = last_row + 1;
        if (next >= src.map_rows) break;
        bool same = true;
        // The row below joins only if it is hard and unmarked across the zone's full width. Where
        // it is wider, the blocks sticking out are left for zones of their own.
        for (int c = col; c <= end && same; ++c)
          same = src.map[next][c] == MAP_HARD && !taken[next][c];
        if (!same) break;
        last_row = next;
      }
      for (int r = row; r <= last_row; ++r)
        for (int c = col; c <= end; ++c) taken[r][c] = true;
      // Set before adding, so that a "too many hard zones" message names the row where the zone
      // starts.
      ps.rd.line = ps.map_line + 1 + row;
      if (!add_hard(ps, col * 4, row * kBlockSize, end * 4 + 3, last_row * kBlockSize + 7))
        return false;
    }
  for (int row = 0; row < src.map_rows; ++row)
    for (int col = 0; col < src.map_cols; ++col) {
      ps.rd.line = ps.map_line + 1 + row;
      char c = src.map[row][col];
      if (c == MAP_GOAL) {
        // A goal block is four cells wide, and the goal cells lie in its top pixel row alone:
        // column 10, row 20 gives cells 40..43 at row 160.
        for (int i = 0; i < 4; ++i)
          if (!add_goal(ps, col * 4 + i, row * kBlockSize)) return false;
      } else if (c == MAP_SOURCE) {
        // The middle of the block with phase -1, the same entry that a "source" object in block
        // form gives by default.
        if (!add_source(ps, col * 4 + 2, row * kBlockSize + 4, -1)) return false;
      }
    }
  return true;
}

bool finish_map(ParseState &ps) {
  const int end_line = ps.rd.line;
  bool ok = check_map(ps);
  // check_map moves the line number about for its messages. It is put back after success, so that
  // the lines after the map are counted correctly; after a failure it must stay, since the message
  // has used it.
  if (ok) ps.rd.line = end_line;
  return ok;
}

bool read_map_row(ParseState &ps, const char *text) {
  SourceLevel &src = *ps.src;
  size_t length = strlen(text);
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) --length;
  // Tested before the width and character checks, which would otherwise treat the closing word as
  // a row.
  if (length == 3 && strncmp(text, "end", 3) == 0) {
    ps.in_map = false;
    ps.map_done = true;
    return finish_map(ps);
  }
  if (length == 0) return fail(ps.rd, "empty line inside the map (the map ends with \"end\")");
  // Must come before the copy below, which writes to row number map_rows.
  if (src.map_rows == kMaxMapRows)
    return fail(ps.rd, "the map has more than %d rows (%d level rows)", kMaxMapRows, 1024);
  if (length > static_cast<size_t>(kMaxMapCols))
    return fail(ps.rd, "map row is %zu blocks wide; at most %d", length, kMaxMapCols);
  // The first row fixes the width that all later rows must match.
  if (src.map_rows == 0) src.map_cols = static_cast<int>(length);
  else if (static_cast<int>(length) != src.map_cols)
    return fail(ps.rd, "map row is %zu blocks wide, the first row %d", length, src.map_cols);
  for (size_t i = 0; i < length; ++i)
    if (!known_map_char(text[i])) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (isprint(c)) return fail(ps.rd, "map column %zu: unknown map character '%c'", i + 1, c);
      return fail(ps.rd, "map column %zu: unknown map character (byte %d)", i + 1, c);
    }
  memcpy(src.map[src.map_rows], text, length);
  // The row needs room for this zero besides its kMaxMapCols characters.
  src.map[src.map_rows][length] = 0;
  ++src.map_rows;
  return true;
}

// A bonus or a plug bursts as soon as the cell at its centre (picture row 16, columns 14..17)
// blocks water, so one whose centre lies in rock would burst at the first step of play.
bool centre_in_rock(const SourceLevel &src, const Place &place) {
  // For a picture at (80, 40) this is row 56 / 8 = 7, and the pixels 94..97 tested below lie in
  // columns 11 and 12. One rock block among them is enough.
  const int row = (place.y + 16) / kBlockSize;
  if (row < 0 || row >= src.map_rows) return false;
  for (int px = place.x + 14; px <= place.x + 17; ++px) {
    const int col = px / kBlockSize;
    if (col >= 0 && col < src.map_cols && is_solid_char(src.map[row][col])) return true;
  }
  return false;
}

// Level pixel (x, y) of a sprite's top-left corner to a table position, checking that the
// 32 x 32 sprite lies inside the level.
bool sprite_place(ParseState &ps, const char *what, const Place &place, int32_t *x, int32_t *y) {
  const SourceLevel &src = *ps.src;
  // The table holds columns in steps of two pixels, so an odd column could not be stored exactly:
  // 300 becomes 150, 301 is refused.
  if (place.x % 2) return fail(ps.rd, "%s: pixel column %d must be even", what, place.x);
  if (place.x + 32 > src.width || place.y + 32 > src.height)
    return fail(ps.rd, "%s: its 32x32 picture at pixel %d,%d leaves the level", what, place.x,
                place.y);
  *x = place.x / 2;
  *y = place.y;
  return true;
}

// Handles one object line: the words are checked first, then the place, the settings and the
// table's limit. Doors, lifts, bonuses and arrows are written straight into the next free entry,
// and the count goes up last, so an entry refused halfway is not counted.
bool read_object(ParseState &ps, const Line &line) {
  SourceLevel &src = *ps.src;
  Reader &rd = ps.rd;
  const char *what = line.tokens[0];
  if (!ps.map_done) return fail(rd, "%s: objects are placed after the map", what);
  // Checks the least number of words, which makes the tokens used below valid; words beyond it are
  // left to read_options.
  auto need = [&](int n, const char *usage) {
    if (line.count < n) return fail(rd, "%s: expected \"%s\"", what, usage);
    return true;
  };
  Place place;
  if (strcmp(what, "source") == 0) {
    if (!need(2, "source PLACE [phase P] [count N]")) return false;
    if (!read_place(rd, src, what, line.tokens[1], &place)) return false;
    Option options[] = {{"phase", -1, 8, -1, false}, {"count", 1, kSrcMaxSources, 1, false}};
    if (!read_options(rd, what, line, 2, options, 2)) return false;
    // A block stands for its middle, a pixel place is kept exactly. The air test below must look
    // at the shifted point, the one that is stored.
    if (place.block_form) { place.x += kBlockSize / 2; place.y += kBlockSize / 2; }
    if (!map_is_air(src, place.x / kBlockSize, place.y / kBlockSize))
      return fail(rd, "source: pixel %d,%d is inside terrain, its water could never move",
                  place.x, place.y);
    // "count N" adds N equal sources on the same spot, each taking an entry of the table and
    // counting toward the required percentage.
    for (int i = 0; i < options[1].value; ++i)
      if (!add_source(ps, place.x / 2, place.y, options[0].value)) return false;
    return true;
  }
  if (strcmp(what, "goal") == 0) {
    if (!need(2, "goal PLACE [width N]")) return false;
    if (!read_place(rd, src, what, line.tokens[1], &place)) return false;
    // A block place covers the whole block, four cells, unless told otherwise; a pixel place is a
    // single cell.
    Option options[] = {{"width", 1, kSrcMaxGoals, place.block_form ? 4 : 1, false}};
    if (!read_options(rd, what, line, 2, options, 1)) return false;
    // Compared in cells: in a level 256 pixels wide (128 cells), a goal of 4 cells from column 126
    // would end at 130 and is refused.
    if (place.x / 2 + options[0].value > src.width / 2)
      return fail(rd, "goal: %d cells from column %d leave the level", options[0].value,
                  place.x / 2);
    for (int i = 0; i < options[0].value; ++i)
      if (!add_goal(ps, place.x / 2 + i, place.y)) return false;
    return true;
  }
  if (strcmp(what, "teleport") == 0) {
    if (!need(4, "teleport PLACE to PLACE [width N]")) return false;
    if (strcmp(line.tokens[2], "to") != 0)
      return fail(rd, "teleport: expected \"to\" between the entry and the exit");
    Place exit;
    if (!read_place(rd, src, what, line.tokens[1], &place)) return false;
    if (!read_place(rd, src, what, line.tokens[3], &exit)) return false;
    // Each cell of the entry takes two table entries, one for itself and one for its exit, hence
    // half the table as the limit.
    Option options[] = {{"width", 1, kSrcMaxTeleports / 2, place.block_form ? 4 : 1, false}};
    if (!read_options(rd, what, line, 4, options, 1)) return false;
    // The exit is a single point, in block form the block's middle. The entry keeps its top left
    // corner because it spreads to the right from there.
    if (exit.block_form) { exit.x += kBlockSize / 2; exit.y += kBlockSize / 2; }
    if (!map_is_air(src, exit.x / kBlockSize, exit.y / kBlockSize))
      return fail(rd, "teleport: the exit at pixel %d,%d is inside terrain", exit.x, exit.y);
    if (place.x / 2 + options[0].value > src.width / 2)
      return fail(rd, "teleport: %d cells from column %d leave the level", options[0].value,
                  place.x / 2);
    if (place.y < 1) return fail(rd, "teleport: the entry needs a row above it");
    for (int i = 0; i < options[0].value; ++i) {
      // Room for the whole pair is checked before either half is written, so an entry never stands
      // without its exit.
      if (src.teleport_count + 2 > kSrcMaxTeleports)
        return fail(rd, "too many teleport cells (at most %d entries and exits together)",
                    kSrcMaxTeleports);
      // Kind 0 is the entry and kind 1 the exit that follows it directly. The entry cells move
      // right with `i`, while all of them share the same exit.
      src.teleports[src.teleport_count++] = {place.x / 2 + i, place.y, 0};
      src.teleports[src.teleport_count++] = {exit.x / 2, exit.y, 1};
    }
    return true;
  }
  if (strcmp(what, "door") == 0 || strcmp(what, "plug") == 0) {
    bool plug = what[0] == 'p';
    if (!need(2, plug ? "plug PLACE" : "door PLACE kind K")) return false;
    if (!read_place(rd, src, what, line.tokens[1], &place)) return false;
    Option options[] = {{"kind", 1, 4, 0, false}};
    // A plug passes no settings at all, so "plug PLACE kind 2" is refused as an unknown setting.
    if (!read_options(rd, what, line, 2, options, plug ? 0 : 1)) return false;
    if (!plug && !options[0].given) return fail(rd, "door: expected \"kind K\" (1 to 4)");
    if (src.door_count == kSrcMaxDoors)
      return fail(rd, "too many doors and plugs (at most %d together)", kSrcMaxDoors);
    SrcDoor &door = src.doors[src.door_count];
    if (!sprite_place(ps, what, place, &door.x, &door.y)) return false;
    if (plug && centre_in_rock(src, place))
      return fail(rd, "plug: its centre (pixel %d,%d) lies in rock, so it would burst at once",
                  place.x + 16, place.y + 16);
    // Plugs share the doors' table and are told apart by kind 0, which read_options does not
    // accept for a door (1 to 4).
    door.kind = plug ? 0 : options[0].value;
    ++src.door_count;
    return true;
  }
  if (strcmp(what, "lift") == 0) {
    if (!need(2, "lift PLACE [load L]")) return false;
    if (!read_place(rd, src, what, line.tokens[1], &place)) return false;
    Option options[] = {{"load", 0, 100, 0, false}};
    if (!read_options(rd, what, line, 2, options, 1)) return false;
    if (src.lift_count == kSrcMaxLifts) return fail(rd, "too many lifts (at most %d)", kSrcMaxLifts);
    SrcLift &lift = src.lifts[src.lift_count];
    if (!sprite_place(ps, what, place, &lift.x, &lift.y)) return false;
    // The picture takes 32 rows and the way down 15 more: in a level 200 pixels high the lowest
    // place is y = 153.
    if (place.y + 32 + 15 > src.height)
      return fail(rd, "lift: no room below it to sink 15 rows inside the level");
    lift.load = options[0].value;
    ++src.lift_count;
    return true;
  }
  if (strcmp(what, "bonus") == 0) {
    if (!need(4, "bonus PLACE kind K")) return false;
    if (!read_place(rd, src, what, line.tokens[1], &place)) return false;
    if (strcmp(line.tokens[2], "kind") != 0 || line.count != 4)
      return fail(rd, "bonus: expected \"bonus PLACE kind bombs|bars|bricks|random\"");
    static const char *const kinds[] = {"bombs", "bars", "bricks", "random"};
    static const int values[] = {0, 1, 2, 7};
    // -1 marks an unknown word, since 0 is already the value for bombs.
    int kind = -1;
    for (int i = 0; i < 4; ++i)
      if (strcmp(line.tokens[3], kinds[i]) == 0) kind = values[i];
    if (kind < 0)
      return fail(rd, "bonus: unknown kind \"%s\" (bombs, bars, bricks or random)",
                  line.tokens[3]);
    if (src.bonus_count == kSrcMaxBonuses)
      return fail(rd, "too many bonuses (at most %d)", kSrcMaxBonuses);
    SrcBonus &bonus = src.bonuses[src.bonus_count];
    if (!sprite_place(ps, what, place, &bonus.x, &bonus.y)) return false;
    if (centre_in_rock(src, place))
      return fail(rd, "bonus: its centre (pixel %d,%d) lies in rock, so it would burst at once",
                  place.x + 16, place.y + 16);
    bonus.kind = kind;
    ++src.bonus_count;
    return true;
  }
  if (strcmp(what, "hard") == 0) {
    if (line.count != 3) return fail(rd, "hard: expected \"hard PLACE PLACE\"");
    Place last;
    if (!read_place(rd, src, what, line.tokens[1], &place)) return false;
    if (!read_place(rd, src, what, line.tokens[2], &last)) return false;
    // A block as second corner includes the whole block: "hard 2,3 4,5" covers pixels (16, 24) to
    // (39, 47), which is cells 8..19. A pixel corner is itself the last pixel.
    if (last.block_form) { last.x += kBlockSize - 1; last.y += kBlockSize - 1; }
    if (last.x < place.x || last.y < place.y)
      return fail(rd, "hard: the second corner must lie right of and below the first");
    return add_hard(ps, place.x / 2, place.y, last.x / 2, last.y);
  }
  if (strcmp(what, "arrow") == 0) {
    if (!need(2, "arrow PLACE [side 0|1]")) return false;
    if (!read_place(rd, src, what, line.tokens[1], &place)) return false;
    Option options[] = {{"side", 0, 1, 0, false}};
    if (!read_options(rd, what, line, 2, options, 1)) return false;
    if (src.arrow_count == kSrcMaxArrows) return fail(rd, "too many arrows (at most %d)", kSrcMaxArrows);
    SrcArrow &arrow = src.arrows[src.arrow_count];
    if (!sprite_place(ps, what, place, &arrow.x, &arrow.y)) return false;
    arrow.side = options[0].value;
    ++src.arrow_count;
    return true;
  }
  // Any word that is neither a setting nor an object ends here once the map is read; before that,
  // the test at the top has already refused it.
  return fail(rd, "unknown word \"%s\"", what);
}

bool read_setting(ParseState &ps, Line &line, int key) {
  SourceLevel &src = *ps.src;
  Reader &rd = ps.rd;
  const char *what = kKeyNames[key];
  if (ps.seen[key]) return fail(rd, "\"%s\" given twice", what);
  // Marked before the value is read, which does no harm because a bad value ends the whole parse.
  ps.seen[key] = true;
  auto count = [&](int n, const char *usage) {
    if (line.count != n) return fail(rd, "expected \"%s\"", usage);
    return true;
  };
  switch (key) {
  case KEY_NAME:
  case KEY_NAME_FR: {
    // The English name goes into the level file (15 characters at most); the French one only
    // into the list of names beside the levels, so it may be longer.
    char *dest = key == KEY_NAME ? src.name : src.name_fr;
    // Both limits come from the size of the field, less one for the closing zero.
    size_t limit = key == KEY_NAME ? sizeof src.name - 1 : sizeof src.name_fr - 1;
    if (line.count < 2) return fail(rd, "expected \"%s TEXT\"", what);
    char name[64] = "";
    for (int i = 1; i < line.count; ++i) {
      // Leaves room for the joining blank and the closing zero, so the strcat calls below stay
      // inside `name`. The words are joined by single blanks, whatever the source had between
      // them.
      if (strlen(name) + strlen(line.tokens[i]) + 1 >= sizeof name)
        return fail(rd, "%s: longer than %d characters", what, (int)limit);
      if (i > 1) strcat(name, " ");
      strcat(name, line.tokens[i]);
    }
    if (strlen(name) > limit)
      return fail(rd, "%s: \"%s\" is longer than %d characters", what, name, (int)limit);
    // Clears the whole field, so that nothing of the default "Level" remains behind a shorter name
    // and the text is always closed by a zero.
    memset(dest, 0, limit + 1);
    memcpy(dest, name, strlen(name));
    return true;
  }
  case KEY_THEME:
    if (!count(2, "theme caves|garden|factory|ice|desert|temple")) return false;
    for (int i = 0; i < THEME_COUNT; ++i)
      if (strcmp(line.tokens[1], kThemeNames[i]) == 0) { src.theme = i; return true; }
    return fail(rd, "theme: unknown theme \"%s\" (caves, garden, factory, ice, desert or temple)", line.tokens[1]);
  case KEY_BOMBS:
    // The count is tested first, and && then skips the read, so a missing word is never looked at.
    // The other number settings work the same way.
    return count(2, "bombs N") && read_number(rd, "bombs", line.tokens[1], 0, 99, &src.bombs);
  case KEY_BARS:
    return count(2, "bars N") && read_number(rd, "bars", line.tokens[1], 0, 99, &src.bars);
  case KEY_BRICKS:
    return count(2, "bricks N") && read_number(rd, "bricks", line.tokens[1], 0, 99, &src.bricks);
  case KEY_REQUIRED:
    return count(2, "required PERCENT") &&
           read_number(rd, "required", line.tokens[1], 1, 100, &src.required_percent);
  case KEY_TIME:
    // The panel shows the remaining ticks with four digits: 138 units are 9936 ticks.
    return count(2, "time UNITS") &&
           read_number(rd, "time", line.tokens[1], 1, 138, &src.time_limit);
  case KEY_WATER:
    if (!count(4, "water RED GREEN BLUE")) return false;
    for (int i = 0; i < 3; ++i)
      if (!read_number(rd, "water", line.tokens[1 + i], 0, 63, &src.water[i])) return false;
    return true;
  case KEY_BACKGROUND:
    if (!count(3, "background WIDTH HEIGHT")) return false;
    // These are only the outer limits; finish_source compares the background with the level's
    // size, which may not be known yet.
    return read_number(rd, "background width", line.tokens[1], 256, 2048, &src.under_width) &&
           read_number(rd, "background height", line.tokens[2], 200, 1024, &src.under_height);
  case KEY_MAP:
    if (!count(1, "map")) return false;
    ps.in_map = true;
    // Kept because messages about single rows, and about a map left open, are worked out from this
    // line.
    ps.map_line = rd.line;
    return true;
  }
  return false;
}

bool read_idea(ParseState &ps, const char *text) {
  if (ps.idea_seen) return fail(ps.rd, "\"idea\" given twice");
  ps.idea_seen = true;
  text += strspn(text, " \t");
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  if (n == 0) return fail(ps.rd, "expected \"idea TEXT\"");
  // Checked before the copy, which adds a closing zero after the last of at most kMaxIdeaLength
  // characters.
  if (n > static_cast<size_t>(kMaxIdeaLength))
    return fail(ps.rd, "idea: longer than %d characters", kMaxIdeaLength);
  memcpy(ps.src->idea, text, n);
  ps.src->idea[n] = 0;
  return true;
}

// Checks that need the whole source.
bool finish_source(ParseState &ps) {
  SourceLevel &src = *ps.src;
  Reader &rd = ps.rd;
  if (ps.in_map) {
    // Points at the line where the map began, not at the end of the file where the missing "end"
    // was noticed.
    rd.line = ps.map_line;
    return fail(rd, "the map is not closed with \"end\"");
  }
  // The other settings may be left out: parse_level_source has given the name and the water colour
  // their defaults, the stocks stay 0, and the background's size is worked out below.
  static const int required_keys[] = {KEY_THEME, KEY_REQUIRED, KEY_TIME, KEY_MAP};
  for (int key : required_keys)
    if (!ps.seen[key]) return fail(rd, "end of file: \"%s\" is missing", kKeyNames[key]);
  if (src.source_count == 0) return fail(rd, "end of file: the level has no source of water");
  if (src.goal_count == 0) return fail(rd, "end of file: the level has no goal");
  // The background must scroll no faster than the decor, and the view ratios divide by the
  // decor's extra size, which must therefore not be 0 unless the background is fixed too.
  if (!ps.seen[KEY_BACKGROUND]) {
    // The background gets half of the level's extra size: a level of 640 x 400 has one of 256 +
    // 192 = 448 by 200 + 100 = 300. The mask keeps the extra width even.
    src.under_width = src.width == 256 ? 256 : 256 + ((src.width - 256) / 2 & ~1);
    src.under_height = src.height == 200 ? 200 : 200 + (src.height - 200) / 2;
  }
  if (src.under_width > src.width || src.under_height > src.height)
    return fail(rd, "end of file: the background (%dx%d) is larger than the level (%dx%d)",
                src.under_width, src.under_height, src.width, src.height);
  if (src.width == 256 && src.under_width != 256)
    return fail(rd, "end of file: a level 256 pixels wide needs a background 256 pixels wide");
  if (src.height == 200 && src.under_height != 200)
    return fail(rd, "end of file: a level 200 pixels high needs a background 200 pixels high");
  int released = 0;
  for (int i = 0; i < src.source_count; ++i)
    if (src.sources[i].phase < 8) ++released;
  // Multiplying both sides avoids rounding: with 7 of 10 sources released and 75% required, 700 <
  // 750 and the level is refused. Phase 8 marks a source that is not released.
  if (released * 100 < src.required_percent * src.source_count)
    return fail(rd, "end of file: only %d of %d sources are ever released, so %d%% can never "
                "arrive", released, src.source_count, src.required_percent);
  if (src.teleport_count > 0) {
    for (int i = 0; i < src.teleport_count; ++i)
      if (src.teleports[i].kind == 0 && src.teleports[i].y < 3)
        return fail(rd, "end of file: a teleport entry lies in the level's top rows");
  }
  return true;
}

} // namespace

bool map_is_air(const SourceLevel &src, int col, int row) {
  // A source character counts as air. Places outside the map count as rock, so the answer there is
  // false.
  char c = map_at(src, col, row);
  return c == MAP_AIR || c == MAP_SOURCE;
}

bool parse_level_source(const char *file_name, const char *text, size_t length, SourceLevel *out,
                        char *error, size_t error_size) {
  // Clearing the record sets all counts and stocks to 0, so the defaults must come after it. After
  // a failure the record is left partly filled and should not be used.
  memset(out, 0, sizeof *out);
  strcpy(out->name, "Level");
  out->water[0] = 8; out->water[1] = 24; out->water[2] = 60;
  ParseState ps{};
  ps.rd = {file_name, error, error_size, 0};
  ps.src = out;
  size_t pos = 0;
  while (pos < length) {
    ++ps.rd.line;
    size_t end = pos;
    while (end < length && text[end] != '\n') ++end;
    size_t line_length = end - pos;
    // Drops the carriage return, so files with Windows line ends read the same.
    if (line_length > 0 && text[pos + line_length - 1] == '\r') --line_length;
    Line line;
    // Must come before the copy; the buffer has one byte more for the closing zero.
    if (line_length > kMaxLineLength)
      return fail(ps.rd, "line longer than %d characters", kMaxLineLength);
    memcpy(line.text, text + pos, line_length);
    line.text[line_length] = 0;
    pos = end < length ? end + 1 : end;
    // The functions below stop at the first zero, so the rest of such a line would be ignored
    // without a word.
    if (memchr(line.text, 0, line_length))
      return fail(ps.rd, "the line holds a zero byte; level sources are plain text");
    // Map rows are taken before anything else is looked at, so a ';' or a setting's name has no
    // special meaning inside the map.
    if (ps.in_map) {
      if (!read_map_row(ps, line.text)) return false;
      continue;
    }
    if (char *comment = strchr(line.text, ';')) *comment = 0;
    // "idea TEXT": one line of plain words, as many as it takes, kept as written.
    const char *start = line.text + strspn(line.text, " \t");
    // Requires a blank or the end after the word, so "ideas" is not taken for it. Handling the
    // line before split() frees it from the limit on words, though a ';' still cuts it off.
    if (strncmp(start, "idea", 4) == 0 && (start[4] == 0 || start[4] == ' ' || start[4] == '\t')) {
      if (!read_idea(ps, start + 4)) return false;
      continue;
    }
    if (!split(line)) return fail(ps.rd, "too many words on one line");
    if (line.count == 0) continue;
    int key = -1;
    for (int k = 0; k < KEY_COUNT; ++k)
      if (strcmp(line.tokens[0], kKeyNames[k]) == 0) key = k;
    // Caught here because read_setting would refuse it too, but with the general "given twice".
    if (key == KEY_MAP && ps.seen[KEY_MAP]) return fail(ps.rd, "a second map");
    bool ok = key >= 0 ? read_setting(ps, line, key) : read_object(ps, line);
    if (!ok) return false;
  }
  return finish_source(ps);
}

bool load_level_source(const char *path, SourceLevel *out, char *error, size_t error_size) {
  // A level source is a few tens of kilobytes; anything far larger is not one. Only a
  // regular file is read (a pipe or a device would never end).
  constexpr size_t kMaxSourceBytes = 1 << 20;
  FILE *file = open_input_file(path, "level source", kMaxSourceBytes - 1, error, error_size);
  if (!file) return false;
  // Static, so the megabyte does not lie on the stack. Each call overwrites it, and it gets no
  // closing zero, since the parser goes by `length`.
  static char text[kMaxSourceBytes];
  size_t length = fread(text, 1, sizeof text, file);
  // A full buffer cannot be told from a longer file, so it is refused; the largest source accepted
  // has 1048575 bytes.
  bool too_long = length == sizeof text;
  fclose(file);
  if (too_long) {
    snprintf(error, error_size, "%s: larger than %zu bytes, not a level source", path,
             kMaxSourceBytes);
    return false;
  }
  // The parser's messages show the name after the last '/', not the whole path.
  const char *name = strrchr(path, '/');
  return parse_level_source(name ? name + 1 : path, text, length, out, error, error_size);
}
