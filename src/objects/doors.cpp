// Doors that swing open and shut for ever, plugs that burst when water reaches them, and
// lifts that sink once the water above them stands high enough.
#include "objects/doors.h"

#include "level/level_setup.h"
#include "level/sprites.h"
#include "objects/visible.h"

namespace {

constexpr int PLUG_AXIS = -1;
constexpr int PLUG_COLUMN = 1, PLUG_ROW = 0;
constexpr int DOOR_COLUMN = 2;     // + axis
constexpr int LIFT_COLUMN = 0;
constexpr int PLUG_GONE = 99;      // burst counter from which nothing is drawn
constexpr int LIFT_SUNK = 15;

// A plug bursting in view can draw four copies, so the door sprite list has room for four
// records per door; every door adds one shape.
RecordList<DecorSave, 4 * MAX_DOORS> door_sprites = {{}, 0};
RecordList<ShapeRecord, MAX_DOORS> door_shapes = {{}, 0};
RecordList<DecorSave, MAX_LIFTS> lift_sprites = {{}, 0};
RecordList<ShapeRecord, MAX_LIFTS> lift_shapes = {{}, 0};

int doors_in_table() { return door_count < 0 ? 0 : (door_count > MAX_DOORS ? MAX_DOORS : door_count); }
int lifts_in_table() { return lift_count < 0 ? 0 : (lift_count > MAX_LIFTS ? MAX_LIFTS : lift_count); }


void draw_sprite_if_visible(const uint8_t *sprite, int x, int y) {
  if (!sprite_in_view(x, y) || list_full(door_sprites)) return;
  list_push(door_sprites, draw_decor_sprite(sprite, x, y, LEVEL_SHEET_WIDTH));
}

template <typename List> void restore_sprites(List &list) {
  for (int i = list.count - 1; i >= 0; --i) restore_decor_sprite(list.items[i]);
  list.count = 0;
}

// A frame outside 0..31 (only from a damaged table) is read as the nearest end.
int door_frame(const Door &d) { return d.frame < 0 ? 0 : (d.frame > 31 ? 31 : d.frame); }

int lift_state(const Lift &l) { return l.state < 0 ? 0 : (l.state > LIFT_SUNK ? LIFT_SUNK : l.state); }

template <typename List> void remove_shapes(List &list) {
  for (int i = list.count - 1; i >= 0; --i) remove_shape(list.items[i]);
  list.count = 0;
}

} // namespace

void reset_doors_and_lifts() {
  door_sprites.count = door_shapes.count = 0;
  lift_sprites.count = lift_shapes.count = 0;
}

void update_doors() {
  const int n = doors_in_table();
  for (int i = 0; i < n; ++i) {
    Door &d = doors[i];
    if (d.axis == PLUG_AXIS) {
      // A bursting plug's copies fly 6 pixels further each step, from the step after the
      // one that set it off (which shows them at burst frame 1).
      if (d.frame > 0 && d.frame < PLUG_GONE)
        d.frame += 1;
      else if (d.frame == 0 && (collision_cell(d.x + 7, d.y + 16) > 0x40 || collision_cell(d.x + 8, d.y + 16) > 0x40))
        d.frame = 1;
    } else {
      d.frame += d.step;
      if (d.frame < 0) {
        d.frame = 0;
        d.step = -d.step;
      } else if (d.frame > 31) {
        d.frame = 31;
        d.step = -d.step;
      }
    }
  }
}

void add_door_shapes() {
  door_shapes.count = 0;
  const int n = doors_in_table();
  for (int i = 0; i < n; ++i) {
    const Door &d = doors[i];
    if (d.axis == PLUG_AXIS) continue;
    const uint8_t *shape = level_shape_cell(DOOR_COLUMN + d.axis, door_frame(d) / 2);
    if (shape && !list_full(door_shapes))
      list_push(door_shapes, add_shape(shape, 2 * d.x, d.y, SHAPE_SHEET_WIDTH));
  }
}

void remove_door_shapes() { remove_shapes(door_shapes); }

void restore_doors() { restore_sprites(door_sprites); }

void draw_doors() {
  door_sprites.count = 0;
  const int n = doors_in_table();
  for (int i = 0; i < n; ++i) {
    const Door &d = doors[i];
    const int px = 2 * d.x;
    if (d.axis == PLUG_AXIS) {
      const uint8_t *plug = level_sprite_cell(PLUG_COLUMN, PLUG_ROW);
      if (d.frame == 0) {
        draw_sprite_if_visible(plug, px, d.y);
      } else if (d.frame > 0 && d.frame < PLUG_GONE) {
        const int s = 6 * d.frame;
        draw_sprite_if_visible(plug, px - s, d.y - s);
        draw_sprite_if_visible(plug, px - s, d.y + s);
        draw_sprite_if_visible(plug, px + s, d.y - s);
        draw_sprite_if_visible(plug, px + s, d.y + s);
      }
    } else {
      draw_sprite_if_visible(level_sprite_cell(DOOR_COLUMN + d.axis, door_frame(d) / 2), px, d.y);
    }
  }
}

void update_lifts() {
  const int n = lifts_in_table();
  for (int i = 0; i < n; ++i) {
    Lift &l = lifts[i];
    if (l.state == 0) {
      bool full = true;
      // Rows above the map's top margin count as solid, so the test stops there.
      const long above = static_cast<long>(l.y) + DECOR_TOP_MARGIN;
      const long rows = l.load_height < above ? l.load_height : above;
      for (int c = 4; c <= 12 && full; c += 2)
        for (long r = 1; r <= rows && full; ++r)
          if (collision_cell(l.x + c, static_cast<int>(l.y - r)) < 0x40) full = false;
      if (full) l.state = 1;
    } else if (l.state > 0 && l.state < LIFT_SUNK) {
      l.state += 1;
    }
  }
}

void add_lift_shapes() {
  lift_shapes.count = 0;
  const int n = lifts_in_table();
  for (int i = 0; i < n; ++i) {
    const Lift &l = lifts[i];
    const int state = lift_state(l);
    const uint8_t *shape = level_shape_cell(LIFT_COLUMN, state);
    if (shape && !list_full(lift_shapes))
      list_push(lift_shapes, add_shape(shape, 2 * l.x, l.y + state, SHAPE_SHEET_WIDTH));
  }
}

void remove_lift_shapes() { remove_shapes(lift_shapes); }

void draw_lifts() {
  lift_sprites.count = 0;
  const int n = lifts_in_table();
  for (int i = 0; i < n; ++i) {
    const Lift &l = lifts[i];
    const int state = lift_state(l);
    if (sprite_in_view(2 * l.x, l.y) && !list_full(lift_sprites))
      list_push(lift_sprites,
                draw_decor_sprite(level_sprite_cell(LIFT_COLUMN, state), 2 * l.x, l.y + state, LEVEL_SHEET_WIDTH));
  }
}

void restore_lifts() { restore_sprites(lift_sprites); }
