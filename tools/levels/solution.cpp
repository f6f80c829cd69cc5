// Level solutions: a short hand-written list of actions (tick, tool, level position, or a
// drag for bricks) turned into the game's recorded-input format, frame by frame.
#include "levels/solution.h"

#include "shell/output_guard.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Screen places of the level screen's controls (the panel is columns 256..319).
constexpr int kRestX = 128, kRestY = 100;       // pointer at rest: mid-playfield, no edge
constexpr int kStartX = 287, kStartY = 15;      // start button
constexpr int kEndX = 287, kEndY = 40;          // end button (below the start button)
constexpr int kToolX = 287;
constexpr int kToolY[3] = {85, 130, 173};       // bar, bomb and brick icons
constexpr int kViewW = 256, kViewH = 200;
// A click stays this far inside the view: the pointer within 5 pixels of the screen's
// edge would scroll the view.
constexpr int kEdge = 8;
constexpr int kScrollStep = 6;
constexpr int kDragFrames = 4;

// The game's first two frames load the intro and set up the menu before a level chosen on
// the command line starts; the frames below count from the level's first frame.
constexpr int kLeadFrames = 2;
// Frames before play: the overview is left with a click at frame 2 and has faded out by
// frame 19; start is pressed no earlier than frame 40.
constexpr int kOverviewClickFrame = 2;
constexpr int kEarliestStartFrame = 40;

bool fail(char *error, size_t size, const char *file, int line, const char *format, ...) {
  char reason[200];
  va_list args;
  va_start(args, format);
  vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  snprintf(error, size, "%s:%d: %s", file, line, reason);
  return false;
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// One axis of the view for a click box lo..hi: the current origin if the box shows inside
// the safe part of the view, else the origin reached by whole scroll steps toward the one
// centred on the box. Returns false when even that does not show the box.
bool axis_view(int lo, int hi, int cur, int size, int level_size, int *out) {
  auto fits = [&](int o) { return lo - o >= kEdge && hi - o < size - kEdge; };
  if (fits(cur)) { *out = cur; return true; }
  int max = level_size - size;
  int want = clampi((lo + hi) / 2 - size / 2, 0, max);
  int steps = (std::abs(want - cur) + kScrollStep - 1) / kScrollStep;
  int v = cur;
  for (int i = 0; i < steps; ++i) v = clampi(v + (want > cur ? kScrollStep : -kScrollStep), 0, max);
  *out = v;
  return fits(v);
}

bool view_for(const SourceLevel &src, int x1, int y1, int x2, int y2, int cur_x, int cur_y,
              int *vx, int *vy) {
  return axis_view(x1, x2, cur_x, kViewW, src.width, vx) &&
         axis_view(y1, y2, cur_y, kViewH, src.height, vy);
}

int scroll_frames(int from, int to) {
  return (std::abs(to - from) + kScrollStep - 1) / kScrollStep;
}

// The frame plan of one action.
struct Plan {
  int view_x, view_y;  // view for the click
  int scroll_frames;   // frames with arrow keys held just before the tool is chosen
  int first_frame;     // first frame used (scrolling or choosing the tool), relative to the click
  int last_frame;      // last frame used (the release), relative to the click
};

bool plan_action(const SourceLevel &src, const SolutionAction &a, int cur_x, int cur_y,
                 Plan *plan) {
  int x1 = a.x, y1 = a.y, x2 = a.x, y2 = a.y;
  if (a.kind == ACTION_BRICKS) {
    x1 = a.x < a.x2 ? a.x : a.x2; x2 = a.x < a.x2 ? a.x2 : a.x;
    y1 = a.y < a.y2 ? a.y : a.y2; y2 = a.y < a.y2 ? a.y2 : a.y;
  }
  if (a.kind == ACTION_END) {
    *plan = {cur_x, cur_y, 0, 0, 1};
    return true;
  }
  int vx, vy;
  if (!view_for(src, x1, y1, x2, y2, cur_x, cur_y, &vx, &vy)) return false;
  int n = scroll_frames(cur_x, vx);
  int m = scroll_frames(cur_y, vy);
  plan->view_x = vx;
  plan->view_y = vy;
  plan->scroll_frames = n > m ? n : m;
  // Tool chosen at click-2 (press) and click-1 (release); scrolling before that.
  plan->first_frame = -2 - plan->scroll_frames;
  plan->last_frame = a.kind == ACTION_BRICKS ? kDragFrames + 1 : 1;
  return true;
}

const char *kActionNames[] = {"bar", "bomb", "bricks", "end"};

// Frame layout of a whole solution, shared by the checks and the writer.
struct Schedule {
  Plan plans[kMaxSolutionActions];
  int start_frame; // frame of the start press (play's first tick)
  int pre_scroll;  // arrow-key frames before start, for the first action
};

bool schedule(const char *file, const SourceLevel &src, const Solution &s, Schedule *out,
              char *error, size_t error_size) {
  int vx = 0, vy = 0;
  int previous_last = 1; // relative to the start frame: the start button's release
  out->pre_scroll = 0;
  out->start_frame = kEarliestStartFrame;
  for (int i = 0; i < s.count; ++i) {
    const SolutionAction &a = s.actions[i];
    Plan &p = out->plans[i];
    if (!plan_action(src, a, vx, vy, &p))
      return fail(error, error_size, file, a.line, "%s: the places do not fit in one view",
                  kActionNames[a.kind]);
    int click = a.tick - 1; // frame of the click, relative to the start frame
    if (i == 0 && p.scroll_frames > 0) {
      // The first view is reached in the ready step, before start is pressed.
      out->pre_scroll = p.scroll_frames;
      int needed = kOverviewClickFrame + 20 + out->pre_scroll + 2;
      if (out->start_frame < needed) out->start_frame = needed;
      p.first_frame = -2;
      p.scroll_frames = 0;
    }
    // Every frame of this action comes after the release that ended the previous one.
    int earliest_click = previous_last + 1 - p.first_frame;
    if (click < earliest_click)
      return fail(error, error_size, file, a.line,
                  "%s at tick %d: too soon after the previous action (tick %d at the earliest)",
                  kActionNames[a.kind], a.tick, earliest_click + 1);
    previous_last = click + p.last_frame;
    vx = p.view_x;
    vy = p.view_y;
  }
  return true;
}

bool parse_int_token(const char *t, int *v) {
  char *end;
  long value = strtol(t, &end, 10);
  if (end == t || *end || value < -100000 || value > 100000) return false;
  *v = static_cast<int>(value);
  return true;
}

} // namespace

bool parse_solution(const char *file, const char *text, size_t length, const SourceLevel &src,
                    Solution *out, char *error, size_t error_size) {
  memset(out, 0, sizeof *out);
  int line = 0;
  size_t pos = 0;
  int last_tick = 0;
  int limit = src.time_limit * 72;
  bool ended = false;
  while (pos < length) {
    ++line;
    size_t end = pos;
    while (end < length && text[end] != '\n') ++end;
    char buffer[256];
    size_t n = end - pos;
    if (n >= sizeof buffer) return fail(error, error_size, file, line, "line too long");
    memcpy(buffer, text + pos, n);
    buffer[n] = 0;
    pos = end < length ? end + 1 : end;
    if (char *c = strchr(buffer, ';')) *c = 0;
    char *tokens[8];
    int count = 0;
    for (char *t = strtok(buffer, " \t\r"); t; t = strtok(nullptr, " \t\r")) {
      if (count == 8) return fail(error, error_size, file, line, "too many words");
      tokens[count++] = t;
    }
    if (count == 0) continue;
    if (ended) return fail(error, error_size, file, line, "nothing may follow \"end\"");
    SolutionAction a{};
    a.line = line;
    if (!parse_int_token(tokens[0], &a.tick))
      return fail(error, error_size, file, line, "expected a tick first, not \"%s\"", tokens[0]);
    if (count < 2) return fail(error, error_size, file, line, "expected an action after the tick");
    int want = 0;
    if (strcmp(tokens[1], "bar") == 0) { a.kind = ACTION_BAR; want = 4; }
    else if (strcmp(tokens[1], "bomb") == 0) { a.kind = ACTION_BOMB; want = 4; }
    else if (strcmp(tokens[1], "bricks") == 0) { a.kind = ACTION_BRICKS; want = 6; }
    else if (strcmp(tokens[1], "end") == 0) { a.kind = ACTION_END; want = 2; ended = true; }
    else return fail(error, error_size, file, line, "unknown action \"%s\" (bar, bomb, bricks or end)", tokens[1]);
    if (count != want) {
      static const char *usage[] = {"TICK bar X Y", "TICK bomb X Y", "TICK bricks X1 Y1 X2 Y2",
                                    "TICK end"};
      return fail(error, error_size, file, line, "expected \"%s\"", usage[a.kind]);
    }
    int *fields[] = {&a.x, &a.y, &a.x2, &a.y2};
    for (int i = 2; i < count; ++i) {
      if (!parse_int_token(tokens[i], fields[i - 2]))
        return fail(error, error_size, file, line, "\"%s\" is not a whole number", tokens[i]);
      int v = *fields[i - 2];
      int max = (i % 2 == 0 ? src.width : src.height) - 1;
      if (v < 0 || v > max)
        return fail(error, error_size, file, line, "%s %d lies outside the level (0 to %d)",
                    i % 2 == 0 ? "x" : "y", v, max);
    }
    if (a.tick < 1 || a.tick > limit)
      return fail(error, error_size, file, line, "tick %d is outside play (1 to %d)", a.tick, limit);
    if (a.tick < last_tick)
      return fail(error, error_size, file, line, "tick %d comes before the previous action's %d",
                  a.tick, last_tick);
    last_tick = a.tick;
    if (out->count == kMaxSolutionActions)
      return fail(error, error_size, file, line, "more than %d actions", kMaxSolutionActions);
    out->actions[out->count++] = a;
  }
  // No more uses of a tool than its stock holds, unless a bonus may bring more (how many
  // the game then performs, the check against its own log tells).
  bool bonus_gives[3] = {false, false, false};  // bars, bombs, bricks
  for (int b = 0; b < src.bonus_count; ++b) {
    const int kind = src.bonuses[b].kind;  // 0 bombs, 1 bars, 2 bricks, 7 random
    if (kind == 1 || kind == 7) bonus_gives[0] = true;
    if (kind == 0 || kind == 7) bonus_gives[1] = true;
    if (kind == 2 || kind == 7) bonus_gives[2] = true;
  }
  const int stock[3] = {src.bars, src.bombs, src.bricks};
  const int kinds[3] = {ACTION_BAR, ACTION_BOMB, ACTION_BRICKS};
  const char *plural[3] = {"bars", "bombs", "brick lines"};
  for (int k = 0; k < 3; ++k) {
    if (bonus_gives[k]) continue;
    int used = 0;
    for (int i = 0; i < out->count; ++i) {
      if (out->actions[i].kind != kinds[k]) continue;
      ++used;
      // Bricks: any stock lays at least one line; bars and bombs one each.
      const int allowed = k == 2 ? (stock[k] > 0 ? kMaxSolutionActions : 0) : stock[k];
      if (used > allowed)
        return fail(error, error_size, file, out->actions[i].line,
                    "%s: the level's stock holds %d %s and no bonus gives more, so the game "
                    "drops this one", kActionNames[kinds[k]], stock[k],
                    k == 2 ? "bricks" : plural[k]);
    }
  }
  Schedule plan;
  return schedule(file, src, *out, &plan, error, error_size);
}

int first_unperformed_action(const Solution &s, const int *outcomes, int count, int *outcome) {
  int press = 0;
  for (int i = 0; i < s.count; ++i) {
    if (s.actions[i].kind == ACTION_END) continue;
    if (press >= count) {
      *outcome = -1;
      return i;
    }
    if (outcomes[press] != 0) {
      *outcome = outcomes[press];
      return i;
    }
    ++press;
  }
  *outcome = 0;
  return -1;
}

bool load_solution(const char *path, const SourceLevel &src, Solution *out, char *error,
                   size_t error_size) {
  static char text[65536];
  FILE *f = open_input_file(path, "solution", sizeof text - 1, error, error_size);
  if (!f) return false;
  size_t n = fread(text, 1, sizeof text, f);
  bool too_long = n == sizeof text;
  fclose(f);
  if (too_long) {
    snprintf(error, error_size, "%s: too long for a solution", path);
    return false;
  }
  const char *name = strrchr(path, '/');
  return parse_solution(name ? name + 1 : path, text, n, src, out, error, error_size);
}

namespace {

// Writes frames one by one; runs of quiet frames at the same pointer become "idle N".
struct Writer {
  FILE *out;
  int frame;          // number of frames written
  int px, py;         // pointer of the last frame line
  int pending_idle;
  bool started;
};

void flush_idle(Writer &w) {
  if (w.pending_idle > 0) fprintf(w.out, "idle %d\n", w.pending_idle);
  w.pending_idle = 0;
}

// One frame with the pointer at (x, y) and the given event lines (may be empty).
void frame(Writer &w, int x, int y, const char *events) {
  ++w.frame;
  if (w.started && x == w.px && y == w.py && events[0] == 0) {
    ++w.pending_idle;
    return;
  }
  flush_idle(w);
  fprintf(w.out, "frame %d %d %d\n%s", kReplayFrameMs, x, y, events);
  w.px = x;
  w.py = y;
  w.started = true;
}

// Quiet frames up to (not including) frame number `until`.
void wait_until(Writer &w, int until) {
  while (w.frame + 1 < until) frame(w, w.px, w.py, "");
}

void arrow_keys(char *events, size_t size, bool down, int dx, int dy) {
  events[0] = 0;
  const char *verb = down ? "key-down" : "key-up";
  if (dx) snprintf(events + strlen(events), size - strlen(events), "%s %s\n", verb, dx > 0 ? "right" : "left");
  if (dy) snprintf(events + strlen(events), size - strlen(events), "%s %s\n", verb, dy > 0 ? "down" : "up");
}

// Holds the arrow keys from frame `from`, moving the view from (vx, vy) to (tx, ty): each
// axis's key for that axis's own number of steps, since a key held for the other axis's
// longer count would carry the view past its place. The key still held at the end is let go
// by the events left in `release` (empty when there was nothing to scroll), which the caller
// puts into frame from + frames.
void scroll(Writer &w, int from, int frames, int vx, int vy, int tx, int ty, char *release,
            size_t release_size) {
  release[0] = 0;
  if (frames <= 0) return;
  const int nx = scroll_frames(vx, tx), ny = scroll_frames(vy, ty);
  char events[128];
  wait_until(w, from);
  arrow_keys(events, sizeof events, true, tx - vx, ty - vy);
  frame(w, kRestX, kRestY, events);
  if (nx > 0 && ny > 0 && nx != ny) {
    // The shorter axis is done first.
    wait_until(w, from + (nx < ny ? nx : ny));
    arrow_keys(events, sizeof events, false, nx < ny ? tx - vx : 0, nx < ny ? 0 : ty - vy);
    frame(w, kRestX, kRestY, events);
  }
  wait_until(w, from + frames);
  arrow_keys(release, release_size, false, nx >= ny ? tx - vx : 0, ny >= nx ? ty - vy : 0);
}

} // namespace

void write_solution_replay(const SourceLevel &src, const Solution *solution, FILE *out) {
  Solution none{};
  const Solution &s = solution ? *solution : none;
  Schedule plan;
  char unused[256];
  if (!schedule("solution", src, s, &plan, unused, sizeof unused)) return;

  fprintf(out, "runnel-replay 1\n# made from a level solution\nseed %u\n", kReplaySeed);
  Writer w{out, -kLeadFrames, kRestX, kRestY, 0, false};
  frame(w, kRestX, kRestY, "");
  // Leave the overview.
  wait_until(w, kOverviewClickFrame);
  frame(w, kRestX, kRestY, "button-down 1\n");
  frame(w, kRestX, kRestY, "button-up 1\n");
  const int f0 = plan.start_frame;
  int vx = 0, vy = 0;
  char release[128];
  if (s.count > 0 && plan.pre_scroll > 0) {
    const Plan &p = plan.plans[0];
    scroll(w, f0 - plan.pre_scroll - 2, plan.pre_scroll, vx, vy, p.view_x, p.view_y, release,
           sizeof release);
    frame(w, kRestX, kRestY, release);
    vx = p.view_x;
    vy = p.view_y;
  }
  // Start: the press is play's first frame.
  wait_until(w, f0);
  frame(w, kStartX, kStartY, "button-down 1\n");
  frame(w, kStartX, kStartY, "button-up 1\n");
  for (int i = 0; i < s.count; ++i) {
    const SolutionAction &a = s.actions[i];
    const Plan &p = plan.plans[i];
    const int click = f0 + a.tick - 1;
    if (a.kind == ACTION_END) {
      wait_until(w, click);
      frame(w, kEndX, kEndY, "button-down 1\n");
      frame(w, kEndX, kEndY, "button-up 1\n");
      continue;
    }
    scroll(w, click - 2 - p.scroll_frames, p.scroll_frames, vx, vy, p.view_x, p.view_y, release,
           sizeof release);
    vx = p.view_x;
    vy = p.view_y;
    wait_until(w, click - 2);
    const int tool = a.kind == ACTION_BAR ? 0 : a.kind == ACTION_BOMB ? 1 : 2;
    strncat(release, "button-down 1\n", sizeof release - strlen(release) - 1);
    frame(w, kToolX, kToolY[tool], release);
    frame(w, kToolX, kToolY[tool], "button-up 1\n");
    const int sx = a.x - vx, sy = a.y - vy;
    if (a.kind != ACTION_BRICKS) {
      frame(w, sx, sy, "button-down 1\n");
      frame(w, sx, sy, "button-up 1\n");
      continue;
    }
    const int ex = a.x2 - vx, ey = a.y2 - vy;
    frame(w, sx, sy, "button-down 1\n");
    for (int k = 1; k <= kDragFrames; ++k)
      frame(w, sx + (ex - sx) * k / kDragFrames, sy + (ey - sy) * k / kDragFrames, "");
    frame(w, ex, ey, "button-up 1\n");
  }
  // Play runs until its time is over (72 ticks a unit, plus the tick that ends it), then
  // the result screen fades in.
  wait_until(w, f0 + src.time_limit * 72 + 1 + 200);
  frame(w, kRestX, kRestY, "");
  flush_idle(w);
}

namespace {

uint32_t next_random(uint32_t *state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// A whole number from -range to range.
int random_between(uint32_t *state, int lo, int hi) {
  return lo + static_cast<int>(next_random(state) % static_cast<uint32_t>(hi - lo + 1));
}

} // namespace

uint32_t perturbation_seed(int level) {
  const uint32_t state = 2654435761u + static_cast<uint32_t>(level) * 40503u + 1u;
  return state ? state : 1u;
}

uint32_t solution_random(uint32_t *state) { return next_random(state); }

int solution_random_between(uint32_t *state, int lo, int hi) { return random_between(state, lo, hi); }

int brick_laying_ticks(const SolutionAction &a) {
  // The wall is laid one brick every second frame along the line's steps on the 2 x 2 grid,
  // from the frame after the release.
  const int dx = std::abs(a.x2 / 2 - a.x / 2), dy = std::abs(a.y2 / 2 - a.y / 2);
  return 2 * (dx > dy ? dx : dy) + 2;
}

void settle_solution(const SourceLevel &src, Solution *s) {
  const int limit = src.time_limit * 72;
  for (int i = 0; i < s->count; ++i) {
    SolutionAction &a = s->actions[i];
    // The pointer scrolls the view near the screen's edge: a click there is never made.
    a.x = clampi(a.x, kEdge, src.width - 1 - kEdge);
    a.y = clampi(a.y, kEdge, src.height - 1 - kEdge);
    if (a.kind == ACTION_BRICKS) {
      a.x2 = clampi(a.x2, kEdge, src.width - 1 - kEdge);
      a.y2 = clampi(a.y2, kEdge, src.height - 1 - kEdge);
    }
    if (a.tick < 1) a.tick = 1;
    if (i > 0 && a.tick < s->actions[i - 1].tick) a.tick = s->actions[i - 1].tick;
  }
  for (int guard = 0; guard < 100000; ++guard) {
    int vx = 0, vy = 0, previous_last = 1;
    int line_free = 0;  // first tick at which a new brick line is taken
    int bad = -1, earliest = 0;
    for (int i = 0; i < s->count && bad < 0; ++i) {
      const SolutionAction &a = s->actions[i];
      Plan p;
      if (!plan_action(src, a, vx, vy, &p)) break;
      if (i == 0 && p.scroll_frames > 0) {
        p.first_frame = -2;
        p.scroll_frames = 0;
      }
      int earliest_click = previous_last + 1 - p.first_frame;
      // A drag while the previous wall is still being laid is dropped by the game.
      if (a.kind == ACTION_BRICKS && line_free - 1 > earliest_click) earliest_click = line_free - 1;
      if (a.tick - 1 < earliest_click) {
        bad = i;
        earliest = earliest_click + 1;
        break;
      }
      previous_last = a.tick - 1 + p.last_frame;
      if (a.kind == ACTION_BRICKS) line_free = a.tick + p.last_frame + brick_laying_ticks(a);
      vx = p.view_x;
      vy = p.view_y;
    }
    if (bad < 0) break;
    for (int i = bad; i < s->count; ++i)
      if (s->actions[i].tick < earliest) s->actions[i].tick = earliest;
  }
  // Whatever falls past the end of play is dropped.
  while (s->count > 0 && s->actions[s->count - 1].tick > limit) --s->count;
}

void perturb_solution(const SourceLevel &src, const Solution &base, const Perturbation &how,
                      uint32_t *rng, Solution *out) {
  *out = base;
  for (int i = 0; i < out->count; ++i) {
    SolutionAction &a = out->actions[i];
    a.tick += random_between(rng, how.earliest, how.latest);
    if (a.kind == ACTION_END) continue;
    const int dx = random_between(rng, -how.max_shift, how.max_shift);
    const int dy = random_between(rng, -how.max_shift, how.max_shift);
    a.x = clampi(a.x + dx, 0, src.width - 1);
    a.y = clampi(a.y + dy, 0, src.height - 1);
    if (a.kind == ACTION_BRICKS) {
      const int dx2 = how.separate_ends ? random_between(rng, -how.max_shift, how.max_shift) : dx;
      const int dy2 = how.separate_ends ? random_between(rng, -how.max_shift, how.max_shift) : dy;
      a.x2 = clampi(a.x2 + dx2, 0, src.width - 1);
      a.y2 = clampi(a.y2 + dy2, 0, src.height - 1);
    }
  }
  // Keep the order; an action that comes too soon waits until it can be done.
  settle_solution(src, out);
}
