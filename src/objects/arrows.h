// Ready-step arrows: before play starts, each marked place of the level gets a marker
// where it is in view, or an arrow on the view's edge pointing toward it.
#pragma once

// The arrow for a place: sprite value 0..6 (global sheet column 9 + value) or -1 for none.
// side is the place's side flag; bits are 8 left, 4 right, 2 above, 1 below the view.
int arrow_direction(int side, int bits);
// The ready step's picture: the arrows drawn into the decor, saving what they cover, and
// put back again once the view is composed.
void draw_arrows();
void restore_arrows();
// A fresh level: the record list is emptied.
void reset_arrows();
