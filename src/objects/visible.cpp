// Which object sprites the playfield view can show: the window test shared by bars,
// bombs, doors, plugs, lifts and bonuses, and the record lists their restore pass pops.
#include "objects/visible.h"

#include "level/view.h"

bool sprite_in_view(int x, int y) {
  return view_x - 32 < x && x < view_x + VIEW_WIDTH && view_y - 32 < y && y < view_y + VIEW_HEIGHT;
}
