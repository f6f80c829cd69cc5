// The panel picture: the strip beside the playfield with its status and
// ready images, cards, tool icons and the two digit fonts, in colours 0 and
// 224..255 only.
#include <cmath>

#include "art.h"

namespace {

// A bevelled steel plate.
void plate(Picture &p, int x, int y, int w, int h, int base) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float t = 0.55f - 0.25f * j / (h > 1 ? h - 1 : 1);
      put(p, x + i, y + j, dither_index(base, 3, t, x + i, y + j));
    }
  for (int i = 0; i < w; ++i) {
    put(p, x + i, y, kSteel0 + 6);
    put(p, x + i, y + h - 1, kSteel0 + 1);
  }
  for (int j = 0; j < h; ++j) {
    put(p, x, y + j, kSteel0 + 6);
    put(p, x + w - 1, y + j, kSteel0 + 1);
  }
}

// A sunken dark box for numbers.
void well(Picture &p, int x, int y, int w, int h, int fill) {
  fill_rect(p, x, y, w, h, fill);
  for (int i = 0; i < w; ++i) {
    put(p, x + i, y, kInk);
    put(p, x + i, y + h - 1, kSteel0 + 5);
  }
  for (int j = 0; j < h; ++j) {
    put(p, x, y + j, kInk);
    put(p, x + w - 1, y + j, kSteel0 + 5);
  }
}

void small_label(Picture &p, int cx, int y, const std::string &t, int first, int count) {
  TextStyle s;
  s.body_first = first;
  s.body_count = count;
  s.shadow = kInk;
  draw_text_centered(p, cx, y, t, s);
}

void clock_icon(Picture &p, int cx, int cy, bool lit) {
  fill_circle(p, cx + 0.5f, cy + 0.5f, 8.f, kInk);
  fill_circle(p, cx + 0.5f, cy + 0.5f, 7.f, lit ? kGreen0 + 3 : kSteel0 + 7);
  fill_circle(p, cx + 0.5f, cy + 0.5f, 5.5f, lit ? kGreen0 + 2 : kSteel0 + 6);
  line(p, cx, cy, cx, cy - 5, kInk);
  line(p, cx, cy, cx + 3, cy + 1, kRed0 + 1);
  put(p, cx, cy - 7, kInk);
}

void drop_icon(Picture &p, int cx, int cy, bool lit) {
  int base = lit ? kGreen0 : kBlue0 + 1;
  for (int y = cy - 10; y <= cy + 6; ++y)
    for (int x = cx - 7; x <= cx + 7; ++x) {
      float dx = x + 0.5f - cx - 0.5f, dy = y + 0.5f - cy;
      bool in = dx * dx + dy * dy <= 36.f;
      if (dy < 0) in = in || std::fabs(dx) <= 6.f * (1.f + dy / 10.f);
      if (!in) continue;
      put(p, x, y, dither_index(base, 4, 0.35f + (-dx - dy) / 14.f, x, y));
    }
  outline_rect(p, cx - 9, cy - 12, 20, 21, kInk);
  put(p, cx - 2, cy - 1, kWhite);
  put(p, cx - 2, cy, kWhite);
}

// Status image 64 x 54: time row on top, water row below, number wells at
// the places the clock prints into (x 35.. of the strip, rows 13 and 38).
void status_image(Picture &p, int x, int y, bool lit) {
  plate(p, x, y, 64, 54, lit ? kSteel0 + 3 : kSteel0 + 2);
  clock_icon(p, x + 16, y + 16, false);
  drop_icon(p, x + 16, y + 41, lit);
  well(p, x + 33, y + 10, 28, 14, kInk);
  well(p, x + 33, y + 35, 28, 14, lit ? kGreen0 : kInk);
  if (lit) {
    frame_rect(p, x + 1, y + 27, 62, 26, kGreen0 + 3);
    frame_rect(p, x + 32, y + 34, 30, 16, kGreen0 + 3);
  }
}

// Ready image 64 x 18: the start button (the strip's start button region).
void ready_image(Picture &p, int x, int y, const std::string &label, bool bright) {
  fill_rect(p, x, y, 64, 18, kSteel0 + 2);
  int base = bright ? kGreen0 + 1 : kGreen0;
  for (int j = 1; j < 17; ++j)
    for (int i = 4; i < 60; ++i) {
      bool corner = (j == 1 || j == 16) && (i == 4 || i == 59);
      if (corner) continue;
      put(p, x + i, y + j, dither_index(base, 3, 0.9f - j / 20.f, x + i, y + j));
    }
  frame_rect(p, x + 4, y + 1, 56, 16, kInk);
  for (int i = 5; i < 59; ++i) put(p, x + i, y + 2, bright ? kWhite : kGreen0 + 3);
  TextStyle s;
  s.body_first = bright ? kWhite : kGold0 + 2;
  s.body_count = 1;
  s.shadow = kInk;
  draw_text_centered(p, x + 32, y + 6, label, s);
}

// Card 64 x 32: a label and a well for the level's number in large digits
// (printed at rows 14..29 of the card).
void card(Picture &p, int x, int y, const std::string &label) {
  plate(p, x, y, 64, 32, kSteel0 + 2);
  small_label(p, x + 32, y + 3, label, kGold0 + 3, 1);
  well(p, x + 3, y + 12, 58, 19, kBlue0);
}

// Tool icon plate; h is 43 (bar) or 39; the counter well sits where the
// counter is printed (x 43, last 8 rows).
void tool_icon(Picture &p, int x, int y, int h, int tool, bool selected) {
  plate(p, x, y, 64, h, selected ? kSteel0 + 4 : kSteel0 + 2);
  if (selected) {
    frame_rect(p, x + 1, y + 1, 62, h - 2, kGold0 + 3);
    frame_rect(p, x + 2, y + 2, 60, h - 4, kGold0 + 1);
  }
  int cy = y + h / 2 - 3;
  int cx = x + 20;
  // the tool's picture
  if (tool == 1) {
    for (int j = cy - 13; j <= cy + 13; ++j)
      for (int i = cx - 3; i <= cx + 2; ++i)
        put(p, i, j, i == cx - 3 ? kSteel0 + 7 : (i == cx + 2 ? kSteel0 + 2 : kSteel0 + 5));
    for (int i = cx - 5; i <= cx + 4; ++i) {
      put(p, i, cy - 14, kWhite);
      put(p, i, cy + 14, kSteel0 + 3);
    }
    outline_rect(p, cx - 8, cy - 17, 16, 35, kInk);
  } else if (tool == 2) {
    for (int j = cy - 9; j <= cy + 11; ++j)
      for (int i = cx - 11; i <= cx + 11; ++i) {
        float dx = (i + 0.5f - cx) / 10.f, dy = (j + 0.5f - cy - 2) / 10.f;
        float d2 = dx * dx + dy * dy;
        if (d2 > 1) continue;
        float light = -dx * 0.5f - dy * 0.6f + std::sqrt(1 - d2) * 0.6f;
        put(p, i, j, dither_index(kSteel0, 5, 0.1f + light * 0.8f, i, j));
      }
    fill_rect(p, cx - 3, cy - 11, 6, 4, kSteel0 + 4);
    line(p, cx + 2, cy - 12, cx + 7, cy - 15, kBrown0 + 3);
    put(p, cx + 8, cy - 16, kWhite);
    put(p, cx + 9, cy - 16, kGold0 + 3);
    put(p, cx + 8, cy - 17, kGold0 + 3);
    put(p, cx + 7, cy - 16, kRed0 + 3);
    put(p, cx - 4, cy - 3, kWhite);
    outline_rect(p, cx - 14, cy - 19, 28, 33, kInk);
  } else {
    const int bx[6] = {-12, -1, 10, -7, 4, -2}, by[6] = {4, 4, 4, -3, -3, -10};
    for (int b = 0; b < 6; ++b) {
      if (b == 2) continue;
      for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 11; ++i) {
          int c = (j == 0 || i == 0) ? kBrown0 + 3 : ((j == 6 || i == 10) ? kBrown0 : kBrown0 + 2);
          put(p, cx + bx[b] + i, cy + by[b] + j, c);
        }
    }
    outline_rect(p, cx - 15, cy - 13, 30, 27, kInk);
  }
  well(p, x + 41, y + h - 10, 16, 10, kInk);
}

// Digit glyph rows of the panel fonts come from the game font.
const uint8_t *digit_rows(int g) { return glyph_rows(g < 10 ? static_cast<uint32_t>('0' + g) : '%'); }

void small_digit(Picture &p, int x, int y, int g) {
  const uint8_t *rows = digit_rows(g);
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 5; ++i)
      if (rows[j] & (0x10 >> i)) put(p, x + i, y + j, j < 2 ? kWhite : (j < 5 ? kBlue0 + 5 : kBlue0 + 4));
}

void big_digit(Picture &p, int x, int y, int g) {
  Mask m = make_mask(5, 7);
  const uint8_t *rows = digit_rows(g);
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 5; ++i)
      if (rows[j] & (0x10 >> i)) m.on[j * 5 + i] = 1;
  Mask big = scale_mask(m, 2);  // 10 x 14
  for (int j = 0; j < 14; ++j)
    for (int i = 0; i < 10; ++i)
      if (mask_at(big, i, j))
        put(p, x + 1 + i, y + 1 + j, j < 3 ? kWhite : dither_index(kGold0 + 1, 3, 1.f - j / 14.f, i, j));
  outline_rect(p, x, y, 12, 16, kInk);
}

}  // namespace

Picture make_panel_picture(const Lang &lang) {
  Picture p = make_picture(320, 232, 0);
  set_panel_palette(p);
  // The images the panel routines copy into the strip.
  status_image(p, 64, 6, false);
  status_image(p, 0, 6, true);
  ready_image(p, 128, 6, lang.start, true);
  ready_image(p, 192, 6, lang.start, false);
  card(p, 128, 28, lang.time);
  card(p, 192, 28, lang.goal);
  tool_icon(p, 128, 64, 43, 1, false);
  tool_icon(p, 192, 64, 43, 1, true);
  tool_icon(p, 128, 111, 39, 2, false);
  tool_icon(p, 192, 111, 39, 2, true);
  tool_icon(p, 128, 154, 39, 3, false);
  tool_icon(p, 192, 154, 39, 3, true);
  // The fonts.
  for (int g = 0; g <= 10; ++g) small_digit(p, 6 * g, 176, g);
  for (int g = 0; g <= 9; ++g) big_digit(p, 12 * g, 184, g);
  big_digit(p, 108, 168, 10);
  // The strip itself (columns 256..319): frame, separators, and the look of
  // the ready step until the first clock tick redraws it.
  for (int y = 0; y < 200; ++y)
    for (int x = 256; x < 320; ++x) put(p, x, y, dither_index(kSteel0 + 1, 3, 0.5f, x, y));
  for (int y = 0; y < 200; ++y) {
    put(p, 256, y, kInk);
    put(p, 257, y, kSteel0 + 5);
    put(p, 319, y, kSteel0);
  }
  for (int x = 256; x < 320; ++x) {
    put(p, x, 0, kSteel0 + 5);
    put(p, x, 199, kSteel0);
  }
  blit(p, 256, 6, p, 128, 6, 64, 18, false);   // ready image
  blit(p, 256, 28, p, 128, 28, 64, 32, false);  // time card
  for (int x = 258; x < 318; ++x) {
    put(p, x, 25, kSteel0 + 5);
    put(p, x, 26, kSteel0 + 1);
    put(p, x, 61, kSteel0 + 5);
    put(p, x, 62, kSteel0 + 1);
    put(p, x, 108, kSteel0 + 5);
    put(p, x, 109, kSteel0 + 1);
    put(p, x, 151, kSteel0 + 5);
    put(p, x, 152, kSteel0 + 1);
    put(p, x, 195, kSteel0 + 5);
    put(p, x, 196, kSteel0 + 1);
  }
  blit(p, 256, 64, p, 128, 64, 64, 43, false);
  blit(p, 256, 111, p, 128, 111, 64, 39, false);
  blit(p, 256, 154, p, 128, 154, 64, 39, false);
  return p;
}
