// Level solutions: a short hand-written list of actions (tick, tool, level position, or a
// drag for bricks) turned into the game's recorded-input format, frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "levels/level_source.h"

enum SolutionActionKind { ACTION_BAR, ACTION_BOMB, ACTION_BRICKS, ACTION_END };

struct SolutionAction {
  int kind;
  int tick;       // clock tick of play at which the click is made (1 = first tick of play)
  int x, y;       // level pixel of the click (start of the drag for bricks)
  int x2, y2;     // end of the drag for bricks
  int line;       // source line, for messages
};

constexpr int kMaxSolutionActions = 64;

struct Solution {
  SolutionAction actions[kMaxSolutionActions];
  int count;
};

// Reads a solution for the level `src`. Actions must come in order of their ticks, leave room
// for the clicks that choose the tool and scroll the view before them, and name places
// inside the level. On failure returns false with "file:line: reason" in `error`.
bool parse_solution(const char *file_name, const char *text, size_t length,
                    const SourceLevel &src, Solution *out, char *error, size_t error_size);
bool load_solution(const char *path, const SourceLevel &src, Solution *out, char *error,
                   size_t error_size);

// The index of the first action of `s` (its "end" aside) that the game did not perform, from
// the game's log of what became of each press on the playfield (`outcomes`, `count` of them,
// in order; 0 means done): -1 when every action was performed. *outcome receives the
// outcome of that press, or -1 when the game never logged one for it.
int first_unperformed_action(const Solution &s, const int *outcomes, int count, int *outcome);

// Frame time written into every replay frame: 17 ms gives one clock tick and one water step
// per frame.
constexpr int kReplayFrameMs = 17;
// Gameplay random seed written into every replay made here.
constexpr unsigned kReplaySeed = 20261215u;

// Writes the replay of a solution: leave the overview, press start, then the actions, then
// idle frames until the level's time is over and the result is shown. With `solution`
// null, only start is pressed (the idle run that must lose).
void write_solution_replay(const SourceLevel &src, const Solution *solution, FILE *out);

// Makes a list of actions something a player could do, keeping its order: places are held
// 8 pixels inside the level (nearer the edge the pointer scrolls the view), ticks below 1
// become 1, an action never comes before the one listed ahead of it, one that would come too
// soon after the previous (its tool not yet chosen, the view not yet there, or a brick line
// while the previous wall is still being laid) waits until it can be done, and whatever then
// falls past the end of play is dropped.
void settle_solution(const SourceLevel &src, Solution *s);
// Ticks a brick wall of action `a` takes to lay after its release.
int brick_laying_ticks(const SolutionAction &a);

// How a player's copy of a solution differs from it: every action moved by up to
// `max_shift` level pixels on each axis (the two ends of a brick line each on its own when
// `separate_ends`), and made from `earliest` to `latest` ticks off its time (negative:
// early).
struct Perturbation {
  int max_shift;
  int earliest, latest;
  bool separate_ends;
};
// The copies the course's execution robustness is measured with: 6 pixels, from half a
// second early to a second late, brick ends apart.
constexpr Perturbation kExecutionPerturbation = {6, -30, 60, true};

// The random state the figures of a level start from: one fixed sequence per level.
uint32_t perturbation_seed(int level);
// The xorshift generator behind the copies (state never 0): the next number, and a whole
// number from lo to hi.
uint32_t solution_random(uint32_t *state);
int solution_random_between(uint32_t *state, int lo, int hi);
// A player's imperfect copy of `base`, drawn from `rng` (advanced here), then settled as
// above. "end" is moved in time only.
void perturb_solution(const SourceLevel &src, const Solution &base, const Perturbation &how,
                      uint32_t *rng, Solution *out);
