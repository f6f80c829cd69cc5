// Drawing toolkit of the data generator: palette pictures in memory with the
// primitives the art is painted with (ramps, dithered gradients, shapes,
// outlines, bitmap text).
#include "picture.h"

#include "video/text.h"

#include <algorithm>
#include <cmath>

namespace {

// Palette channels are computed as ints, so one outside 0..255 has to be pinned here before the
// cast to uint8_t, which would wrap it: 260 would turn into 4.
int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }



// The lead byte tells how many continuation bytes follow, each adding six bits: C3 A9 gives (0x03
// << 6) | 0x29 = 0xE9, an accented e. Nothing is validated: a stray continuation byte passes
// through as its own code point.
std::vector<uint32_t> decode_utf8(const std::string &s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    int extra = 0;
    if (c >= 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    }
    ++i;
    // The size test ends a sequence cut short by the end of the string; the bits gathered so far
    // are still pushed as one code point.
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    out.push_back(cp);
  }
  return out;
}

}  // namespace

Picture make_picture(int w, int h, uint8_t fill) {
  Picture p;
  p.w = w;
  p.h = h;
  // Widened before multiplying, so the product is not computed in int. The palette stays all black
  // until colours are set.
  p.px.assign(static_cast<size_t>(w) * h, fill);
  return p;
}

void set_color(Picture &p, int index, Rgb c) {
  // An index outside the palette is ignored, so a ramp running past entry 255 just loses its tail.
  if (index < 0 || index > 255) return;
  p.pal[index * 3] = static_cast<uint8_t>(clamp255(c.r));
  p.pal[index * 3 + 1] = static_cast<uint8_t>(clamp255(c.g));
  p.pal[index * 3 + 2] = static_cast<uint8_t>(clamp255(c.b));
}

// There is no range check here, unlike in set_color: index must be 0..255.
Rgb get_color(const Picture &p, int index) {
  return {p.pal[index * 3], p.pal[index * 3 + 1], p.pal[index * 3 + 2]};
}

Rgb mix(Rgb a, Rgb b, float t) {
  return {static_cast<int>(std::lround(a.r + (b.r - a.r) * t)),
          static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
          static_cast<int>(std::lround(a.b + (b.b - a.b) * t))};
}

void set_ramp(Picture &p, int first, int count, Rgb a, Rgb b) {
  for (int i = 0; i < count; ++i) {
    set_color(p, first + i, mix(a, b, count > 1 ? static_cast<float>(i) / (count - 1) : 0.f));
  }
}

void set_ramp3(Picture &p, int first, int count, Rgb a, Rgb m, Rgb b) {
  for (int i = 0; i < count; ++i) {
    float t = count > 1 ? static_cast<float>(i) / (count - 1) : 0.f;
    // Each half is stretched back to 0..1. With count 5, t runs 0, 0.25, 0.5, 0.75, 1 and the
    // third entry is exactly m; an even count steps over m without hitting it.
    set_color(p, first + i, t < 0.5f ? mix(a, m, t * 2) : mix(m, b, (t - 0.5f) * 2));
  }
}

// Pixels outside the picture are dropped, which is what lets the shapes, blits and text hang over
// an edge without clipping of their own. The colour keeps only its low 8 bits.
void put(Picture &p, int x, int y, int c) {
  if (x < 0 || y < 0 || x >= p.w || y >= p.h) return;
  p.px[static_cast<size_t>(y) * p.w + x] = static_cast<uint8_t>(c);
}

int get(const Picture &p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.w || y >= p.h) return -1;
  return p.px[static_cast<size_t>(y) * p.w + x];
}

void fill_rect(Picture &p, int x, int y, int w, int h, int c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) put(p, i, j, c);
}

void frame_rect(Picture &p, int x, int y, int w, int h, int c) {
  for (int i = x; i < x + w; ++i) {
    put(p, i, y, c);
    put(p, i, y + h - 1, c);
  }
  for (int j = y; j < y + h; ++j) {
    put(p, x, j, c);
    put(p, x + w - 1, j, c);
  }
}

void line(Picture &p, int x0, int y0, int x1, int y1, int c) {
  // Integer Bresenham: dy is held negative, so err balances both axes in one sum. From (0,0) to
  // (3,1) it plots (0,0), (1,0), (2,1), (3,1). Both ends are drawn, and equal ends give one pixel.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    put(p, x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    // Taken once, before either axis moves, so both tests judge the same error and a diagonal step
    // can advance x and y together.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void fill_circle(Picture &p, float cx, float cy, float r, int c) { fill_ellipse(p, cx, cy, r, r, c); }

void fill_ellipse(Picture &p, float cx, float cy, float rx, float ry, int c) {
  // The box is a pixel wider on each side because the casts truncate; the test inside decides what
  // is drawn.
  for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); ++y) {
    for (int x = static_cast<int>(cx - rx - 1); x <= static_cast<int>(cx + rx + 1); ++x) {
      // Distances are measured from pixel centres, so centre 8 with radius 8 spans exactly pixels
      // 0 to 15.
      float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1.0f) put(p, x, y, c);
    }
  }
}

int bayer(int x, int y) {
  static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The mask repeats the tile every four pixels, for negative coordinates too.
  return m[y & 3][x & 3];
}

int dither_index(int first, int count, float t, int x, int y) {
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  float f = t * (count - 1);
  int base = static_cast<int>(f);
  float frac = f - base;
  // The fraction decides how many of the 16 tile cells move up a colour. With count 5 and t = 0.3,
  // f is 1.2: 0.2 * 16 = 3.2 beats thresholds 0.5, 1.5 and 2.5, so 3 pixels in 16 take the next
  // index. The base test keeps t = 1 from stepping past the last colour.
  if (base < count - 1 && frac * 16.f > bayer(x, y) + 0.5f) ++base;
  return first + base;
}

void gradient_rect(Picture &p, int x, int y, int w, int h, int first, int count, float t0,
                   float t1) {
  for (int j = 0; j < h; ++j) {
    float t = h > 1 ? t0 + (t1 - t0) * j / (h - 1) : t0;
    // The dither takes picture coordinates, not rectangle ones, so the pattern runs on unbroken
    // between neighbouring areas.
    for (int i = 0; i < w; ++i) put(p, x + i, y + j, dither_index(first, count, t, x + i, y + j));
  }
}

void shaded_ball(Picture &p, float cx, float cy, float r, int first, int count) {
  for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y) {
    for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
      float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
      float d2 = dx * dx + dy * dy;
      // Must come before the square root, which would get a negative number outside the disc.
      if (d2 > 1.f) continue;
      // Height of the unit sphere here, which makes (dx, dy, nz) the surface normal; light is its
      // dot product with a light direction of length about 1.
      float nz = std::sqrt(1.f - d2);
      // light from the upper left, in front
      float light = (-dx * 0.5f - dy * 0.6f + nz * 0.62f);
      // At the centre light is 0.62, so t is about 0.68. On the far lower right t goes negative
      // and dither_index clamps it to the darkest colour.
      float t = 0.15f + light * 0.85f;
      put(p, x, y, dither_index(first, count, t, x, y));
    }
  }
}

void blit(Picture &dst, int dx, int dy, const Picture &src, int sx, int sy, int w, int h,
          bool transparent) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      int v = get(src, sx + i, sy + j);
      // A negative value means the source position is outside src; the destination pixel is then
      // left as it was.
      if (v < 0 || (transparent && v == 0)) continue;
      put(dst, dx + i, dy + j, v);
    }
}

void outline_rect(Picture &p, int x, int y, int w, int h, int c) {
  // Hits are collected first and painted afterwards. Painting at once would make fresh outline
  // pixels count as neighbours, and the outline would spread across the rectangle.
  std::vector<uint8_t> hit(static_cast<size_t>(w) * h, 0);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      if (get(p, x + i, y + j) != 0) continue;
      bool near = false;
      for (int b = -1; b <= 1 && !near; ++b)
        for (int a = -1; a <= 1; ++a) {
          int xx = x + i + a, yy = y + j + b;
          // Neighbours beyond the rectangle do not count, so artwork next to it in the same
          // picture causes no outline here.
          if (xx < x || yy < y || xx >= x + w || yy >= y + h) continue;
          int v = get(p, xx, yy);
          if (v > 0) {
            near = true;
            break;
          }
        }
      if (near) hit[static_cast<size_t>(j) * w + i] = 1;
    }
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (hit[static_cast<size_t>(j) * w + i]) put(p, x + i, y + j, c);
}

void shift_range(Picture &p, int x, int y, int w, int h, int lo, int hi, int delta) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      int v = get(p, i, j);
      // The sum wraps at 8 bits when stored: 250 + 10 becomes 4. Each pixel is visited once, so a
      // result that lands back in [lo, hi] is not shifted again.
      if (v >= lo && v <= hi) put(p, i, j, v + delta);
    }
}

Mask make_mask(int w, int h) {
  Mask m;
  m.w = w;
  m.h = h;
  m.on.assign(static_cast<size_t>(w) * h, 0);
  return m;
}

// Outside counts as off, so the scalers, dilate and the text highlight can look at neighbours of
// border pixels without checks.
bool mask_at(const Mask &m, int x, int y) {
  if (x < 0 || y < 0 || x >= m.w || y >= m.h) return false;
  return m.on[static_cast<size_t>(y) * m.w + x] != 0;
}

namespace {

void mask_set(Mask &m, int x, int y, bool v) {
  if (x < 0 || y < 0 || x >= m.w || y >= m.h) return;
  m.on[static_cast<size_t>(y) * m.w + x] = v ? 1 : 0;
}

// The Scale2x rule: each pixel becomes four, and a quarter takes the value of its two adjacent
// side neighbours when they agree and the opposite sides differ from them. An off pixel with only
// left and above on gets its top left quarter on, which fills the notch of a staircase.
Mask scale2x(const Mask &m) {
  Mask o = make_mask(m.w * 2, m.h * 2);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      bool B = mask_at(m, x, y - 1), D = mask_at(m, x - 1, y), E = mask_at(m, x, y),
           F = mask_at(m, x + 1, y), H = mask_at(m, x, y + 1);
      bool e0 = (D == B && B != F && D != H) ? D : E;
      bool e1 = (B == F && B != D && F != H) ? F : E;
      bool e2 = (D == H && D != B && H != F) ? D : E;
      bool e3 = (H == F && D != H && B != F) ? F : E;
      mask_set(o, 2 * x, 2 * y, e0);
      mask_set(o, 2 * x + 1, 2 * y, e1);
      mask_set(o, 2 * x, 2 * y + 1, e2);
      mask_set(o, 2 * x + 1, 2 * y + 1, e3);
    }
  return o;
}

Mask scale3x(const Mask &m) {
  Mask o = make_mask(m.w * 3, m.h * 3);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      bool A = mask_at(m, x - 1, y - 1), B = mask_at(m, x, y - 1), C = mask_at(m, x + 1, y - 1);
      bool D = mask_at(m, x - 1, y), E = mask_at(m, x, y), F = mask_at(m, x + 1, y);
      bool G = mask_at(m, x - 1, y + 1), H = mask_at(m, x, y + 1), I = mask_at(m, x + 1, y + 1);
      bool e[9];
      e[0] = (D == B && B != F && D != H) ? D : E;
      // An edge cell between two corners follows either corner's rule, but only if the diagonal
      // pixel at the other end differs from E; this keeps straight edges from being eaten into.
      e[1] = ((D == B && B != F && D != H && E != C) || (B == F && B != D && F != H && E != A)) ? B : E;
      e[2] = (B == F && B != D && F != H) ? F : E;
      e[3] = ((D == B && B != F && D != H && E != G) || (D == H && D != B && H != F && E != A)) ? D : E;
      e[4] = E;
      e[5] = ((B == F && B != D && F != H && E != I) || (H == F && D != H && B != F && E != C)) ? F : E;
      e[6] = (D == H && D != B && H != F) ? D : E;
      e[7] = ((D == H && D != B && H != F && E != I) || (H == F && D != H && B != F && E != G)) ? H : E;
      e[8] = (H == F && D != H && B != F) ? F : E;
      for (int k = 0; k < 9; ++k) mask_set(o, 3 * x + k % 3, 3 * y + k / 3, e[k]);
    }
  return o;
}

}  // namespace

Mask scale_mask(const Mask &m, int factor) {
  switch (factor) {
    case 1: return m;
    case 2: return scale2x(m);
    case 3: return scale3x(m);
    case 4: return scale2x(scale2x(m));
    // Composite factors chain the smoothing steps: 3x, then 2x on that result.
    case 6: return scale2x(scale3x(m));
    case 8: return scale2x(scale2x(scale2x(m)));
    default: break;
  }
  // Other factors, such as 5, repeat each pixel as a plain square block without smoothing.
  Mask o = make_mask(m.w * factor, m.h * factor);
  for (int y = 0; y < o.h; ++y)
    for (int x = 0; x < o.w; ++x) mask_set(o, x, y, mask_at(m, x / factor, y / factor));
  return o;
}

// Reads m and writes a separate mask, so growth does not feed on itself. The size stays the same
// and growth past the border is lost, so the caller must leave a margin of radius pixels.
Mask dilate(const Mask &m, int radius) {
  Mask o = make_mask(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      bool v = false;
      for (int b = -radius; b <= radius && !v; ++b)
        for (int a = -radius; a <= radius; ++a)
          if (mask_at(m, x + a, y + b)) {
            v = true;
            break;
          }
      mask_set(o, x, y, v);
    }
  return o;
}

// The pictures write with the game's own small font (video/text), so that words drawn by the
// generator and by the game look the same.
const uint8_t *glyph_rows(uint32_t codepoint) { return small_glyph_rows(codepoint); }

bool has_glyph(uint32_t codepoint) { return small_font_has(codepoint); }

std::vector<uint32_t> utf8_codepoints(const std::string &text) { return decode_utf8(text); }

int text_width(const std::string &text, int scale, int spacing) {
  int n = static_cast<int>(decode_utf8(text).size());
  if (n == 0) return 0;
  // Counts code points, not bytes, with no gap after the last glyph: three letters at scale 2 and
  // spacing 1 give (3 * 6 - 1) * 2 = 34. Keep this in step with the width in text_mask, or centred
  // text drifts.
  return (n * (5 + spacing) - spacing) * scale;
}

Mask text_mask(const std::string &text, int scale, int spacing) {
  std::vector<uint32_t> cps = decode_utf8(text);
  int n = static_cast<int>(cps.size());
  // Empty text still gets a blank mask one column wide.
  int w = n > 0 ? n * (5 + spacing) - spacing : 1;
  Mask m = make_mask(w, 8);
  for (int i = 0; i < n; ++i) {
    const uint8_t *rows = glyph_rows(cps[i]);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 5; ++x)
        if (rows[y] & (0x10 >> x)) mask_set(m, i * (5 + spacing) + x, y, true);
  }
  // Scaling comes after the whole line is laid out at scale 1.
  return scale_mask(m, scale);
}

int draw_text(Picture &p, int x, int y, const std::string &text, const TextStyle &s) {
  Mask body = text_mask(text, s.scale, s.spacing);
  // Without an outline there is no padding, and outer is then just the body.
  int pad = (s.outline >= 0 ? s.outline_width : 0);
  // Work in a padded frame so the outline is not cut.
  Mask padded = make_mask(body.w + 2 * pad, body.h + 2 * pad);
  for (int j = 0; j < body.h; ++j)
    for (int i = 0; i < body.w; ++i)
      if (mask_at(body, i, j)) mask_set(padded, i + pad, j + pad, true);
  Mask outer = pad > 0 ? dilate(padded, pad) : padded;
  int ox = x - pad, oy = y - pad;
  int glyph_h = 7 * s.scale;  // cap height: the gradient spans it
  // Painted back to front: shadow, outline, body. The shadow is cast by the outlined shape, and
  // the body must come last to cover it.
  if (s.shadow >= 0) {
    for (int j = 0; j < outer.h; ++j)
      for (int i = 0; i < outer.w; ++i)
        if (mask_at(outer, i, j)) put(p, ox + i + s.shadow_dx, oy + j + s.shadow_dy, s.shadow);
  }
  if (s.outline >= 0) {
    for (int j = 0; j < outer.h; ++j)
      for (int i = 0; i < outer.w; ++i)
        if (mask_at(outer, i, j) && !mask_at(padded, i, j)) put(p, ox + i, oy + j, s.outline);
  }
  for (int j = 0; j < body.h; ++j)
    for (int i = 0; i < body.w; ++i) {
      if (!mask_at(body, i, j)) continue;
      // Rows below the cap height keep the last colour: at scale 2 the gradient spans rows 0 to
      // 13, and rows 14 and 15 stay at t = 1.
      float t = glyph_h > 1 ? static_cast<float>(std::min(j, glyph_h - 1)) / (glyph_h - 1) : 0.f;
      int c = dither_index(s.body_first, s.body_count, t, x + i, y + j);
      // A body pixel with nothing above it is a top edge, including those inside a letter such as
      // a crossbar; it replaces the gradient colour.
      if (s.highlight >= 0 && !mask_at(body, i, j - 1)) c = s.highlight;
      put(p, x + i, y + j, c);
    }
  // The width leaves out the outline and shadow, which extend beyond it.
  return body.w;
}

int draw_text_centered(Picture &p, int cx, int y, const std::string &text, const TextStyle &s) {
  // Only the letters are centred; outline and shadow do not shift them.
  int w = text_width(text, s.scale, s.spacing);
  return draw_text(p, cx - w / 2, y, text, s);
}
