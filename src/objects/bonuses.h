// Bonuses: animated pick-ups that burst when water reaches them and add bombs, bars or
// bricks to the player's stock, each up to its cap.
#pragma once

constexpr int BONUS_TOUCHED = 1;
constexpr int BONUS_FINAL = 1000;
constexpr int MAX_BOMB_STOCK = 99;
constexpr int MAX_BAR_STOCK = 99;
constexpr int MAX_BRICK_HALVES = 198;

// Once per frame of play: touched bonuses play their sound and give their effect.
void update_bonuses();
// The picture: waiting bonuses and flying copies drawn into the decor, saving what they
// cover, and put back again once the view is composed.
void draw_bonuses();
void restore_bonuses();
// The effect of one bonus kind (7: chosen by the gameplay random generator).
void apply_bonus(int kind);
// A fresh level: the record lists are emptied.
void reset_bonuses();
