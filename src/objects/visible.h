// Which object sprites the playfield view can show: the window test shared by bars,
// bombs, doors, plugs, lifts and bonuses, and the record lists their restore pass pops.
#pragma once

// True when a 32 x 32 sprite with its top-left corner at level pixel (x, y) overlaps the
// 256 x 200 view at (view_x, view_y): view_x - 32 < x < view_x + 256 and
// view_y - 32 < y < view_y + 200.
bool sprite_in_view(int x, int y);

// A record list of one object routine: the save records it pushed in the draw pass, to
// be popped from last to first in the restore pass. A full list takes no more records;
// the routine then leaves further sprites undrawn for that frame.
template <typename Record, int Capacity> struct RecordList {
  Record *items[Capacity];
  int count;
};

// Appends a record (null records, refused by the sprite routines, are not kept).
// Returns false when the list is full.
template <typename Record, int Capacity>
bool list_push(RecordList<Record, Capacity> &list, Record *record) {
  if (record == nullptr) return true;
  if (list.count >= Capacity) return false;
  list.items[list.count++] = record;
  return true;
}

template <typename Record, int Capacity> bool list_full(const RecordList<Record, Capacity> &list) {
  return list.count >= Capacity;
}
