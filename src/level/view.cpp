// The playfield view: level geometry, the composed 256 x 200 parallax view with the panel,
// drops painted into the background layer and taken out again, scrolling, the overview.
#include "level/view.h"

#include <algorithm>
#include <cstring>

#include "level/level_setup.h"
#include "level/sprites.h"
#include "shell/input.h"

int view_x = 0;
int view_y = 0;

int level_w = 0, level_h = 0;
int under_w = 0, under_h = 0;
int decor_stride = 0;
int under_stride = 0;
int schoc_stride = 0;
int park_x = 0;
int32_t view_ratio_x = 0;
int32_t view_ratio_y = 0;
int32_t schoc_rows[ROW_TABLE_SIZE];
int32_t under_rows[ROW_TABLE_SIZE];
uint8_t *decor_base = nullptr;
uint8_t *mask_base = nullptr;
uint8_t *schoc_base = nullptr;

namespace {

size_t under_bytes = 0;  // size of each background buffer

// Where the drops of the last draw_water went: the frame's base offset, one offset per
// drawn drop, then -1.
int32_t water_restore_list[MAX_DROPS + 2] = {0, -1};

int clamp(int v, int lo, int hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

int clamp_view_x(int vx) { return clamp(vx, 0, level_w - VIEW_WIDTH); }
int clamp_view_y(int vy) { return clamp(vy, 0, level_h - VIEW_HEIGHT); }

// What the view knows of each 32-pixel segment of a decor row (rows of sdecor and
// sdecor_mask from their first margin row; segment s covers columns 32s..32s+31 of the
// layer row): the DECOR_HAS_ kinds of pixel it may hold.
constexpr int SEGMENT = 32;
constexpr int SEGMENTS_PER_ROW = (MAX_PICTURE_SIDE + DECOR_SIDE_MARGIN) / SEGMENT + 1;
uint8_t segment_kinds[DECOR_LAYER_ROWS][SEGMENTS_PER_ROW];
int kind_rows = 0;  // rows of the current layers

// The kind of the n pixels from (mask, decor).
uint8_t span_kind(const uint8_t *mask, const uint8_t *decor, size_t n) {
  typedef uint8_t Vec __attribute__((vector_size(16)));
  Vec clear{}, opaque{}, mixed{};
  size_t i = 0;
  for (; i + sizeof(Vec) <= n; i += sizeof(Vec)) {
    Vec m, d;
    memcpy(&m, mask + i, sizeof m);
    memcpy(&d, decor + i, sizeof d);
    const Vec zero = Vec(d == 0);
    clear |= zero;
    opaque |= ~zero;
    mixed |= m ^ zero;
  }
  for (; i < n; i++) {
    const uint8_t zero = decor[i] == 0 ? 0xFF : 0x00;
    clear[0] |= zero;
    opaque[0] |= uint8_t(~zero);
    mixed[0] |= uint8_t(mask[i] ^ zero);
  }
  const auto any = [](Vec v) {
    uint64_t half[2];
    memcpy(half, &v, sizeof half);
    return (half[0] | half[1]) != 0;
  };
  return uint8_t((any(clear) ? DECOR_HAS_CLEAR : 0) | (any(opaque) ? DECOR_HAS_OPAQUE : 0) | (any(mixed) ? DECOR_HAS_ODD_MASK : 0));
}

// Learns the kinds of segments first..last of layer row `row`.
void learn_segments(size_t row, size_t first, size_t last) {
  const size_t stride = size_t(decor_stride);
  for (size_t s = first; s <= last; s++) {
    const size_t from = s * SEGMENT;
    const size_t at = row * stride + from;
    segment_kinds[row][s] = span_kind(sdecor_mask + at, sdecor + at, std::min<size_t>(SEGMENT, stride - from));
  }
}

}  // namespace

void setup_view_geometry(int w, int h, int uw, int uh) {
  level_w = w;
  level_h = h;
  under_w = uw;
  under_h = uh;
  decor_stride = w + DECOR_SIDE_MARGIN;
  under_stride = uw + UNDER_MARGIN;
  schoc_stride = w / 2 + SCHOC_SIDE_MARGIN;
  park_x = w / 2 + 10;
  view_ratio_x = uw == VIEW_WIDTH ? 0 : int32_t((int64_t(uw - VIEW_WIDTH) << 16) / (w - VIEW_WIDTH));
  view_ratio_y =
      uh == VIEW_HEIGHT ? 0 : int32_t((int64_t(uh - VIEW_HEIGHT) << 16) / (h - VIEW_HEIGHT));
  for (int i = 0; i < ROW_TABLE_SIZE; i++) {
    schoc_rows[i] = i * schoc_stride;
    under_rows[i] = i * under_stride;
  }
  under_bytes = size_t(under_stride) * size_t(uh + UNDER_MARGIN);
  decor_base = sdecor ? sdecor + size_t(DECOR_TOP_MARGIN) * decor_stride : nullptr;
  mask_base = sdecor_mask ? sdecor_mask + size_t(DECOR_TOP_MARGIN) * decor_stride : nullptr;
  schoc_base = schoc ? schoc + size_t(DECOR_TOP_MARGIN) * schoc_stride : nullptr;
  view_x = 0;
  view_y = 0;
  water_restore_list[0] = 0;
  water_restore_list[1] = -1;
  reset_save_stack();
  scan_decor_rows();
}

void scan_decor_rows() {
  kind_rows = 0;
  if (sdecor == nullptr || sdecor_mask == nullptr || decor_stride > SEGMENTS_PER_ROW * SEGMENT) return;
  kind_rows = std::min(level_h + DECOR_TOP_MARGIN + DECOR_BOTTOM_MARGIN, DECOR_LAYER_ROWS);
  const size_t last = size_t(decor_stride - 1) / SEGMENT;
  for (int y = 0; y < kind_rows; y++) learn_segments(size_t(y), 0, last);
}

void mark_decor_written(const uint8_t *mask_at, int rows, int width, uint8_t kinds) {
  if (sdecor_mask == nullptr || mask_at < sdecor_mask || width <= 0 || rows <= 0) return;
  const size_t stride = size_t(decor_stride);
  const size_t first = size_t(mask_at - sdecor_mask);
  size_t row = first / stride;
  const size_t col = first % stride;
  // A block may run past the end of a layer row into the start of the next.
  const size_t end = col + size_t(width);
  const size_t last = (std::min(end, stride) - 1) / SEGMENT;
  const size_t spill_last = end > stride ? (end - stride - 1) / SEGMENT : SIZE_MAX;
  for (int j = 0; j < rows && row < size_t(kind_rows); j++, row++) {
    for (size_t s = col / SEGMENT; s <= last; s++) segment_kinds[row][s] |= kinds;
    if (spill_last != SIZE_MAX && row + 1 < size_t(kind_rows))
      for (size_t s = 0; s <= spill_last; s++) segment_kinds[row + 1][s] |= kinds;
  }
}

bool decor_kinds_cover_layers() {
  if (sdecor == nullptr || sdecor_mask == nullptr) return true;
  const size_t last = size_t(decor_stride - 1) / SEGMENT;
  for (int y = 0; y < kind_rows; y++)
    for (size_t s = 0; s <= last; s++) {
      const size_t from = s * SEGMENT;
      const size_t at = size_t(y) * decor_stride + from;
      const size_t n = std::min<size_t>(SEGMENT, size_t(decor_stride) - from);
      const uint8_t held = span_kind(sdecor_mask + at, sdecor + at, n);
      if ((segment_kinds[y][s] & held) != held) return false;
    }
  return true;
}

int background_x(int vx) { return int((int64_t(vx) * view_ratio_x) >> 16); }
int background_y(int vy) { return int((int64_t(vy) * view_ratio_y) >> 16); }

namespace {

// One piece of the view: background AND mask OR decor, reading only what the kinds of
// pixel in it need (DECOR_HAS_ bits).
template <typename Vec>
__attribute__((always_inline)) inline void compose_piece(uint8_t kind, const uint8_t *bg, const uint8_t *mask,
                                                         const uint8_t *decor, uint8_t *out) {
  Vec b, m, d, v;
  if (kind == DECOR_HAS_CLEAR) {
    memcpy(&v, bg, sizeof v);
  } else if (kind == DECOR_HAS_OPAQUE) {
    memcpy(&v, decor, sizeof v);
  } else if (kind == (DECOR_HAS_CLEAR | DECOR_HAS_OPAQUE)) {
    memcpy(&b, bg, sizeof b);
    memcpy(&d, decor, sizeof d);
    v = (b & Vec(d == 0)) | d;
  } else {
    memcpy(&b, bg, sizeof b);
    memcpy(&m, mask, sizeof m);
    memcpy(&d, decor, sizeof d);
    v = (b & m) | d;
  }
  memcpy(out, &v, sizeof v);
}

// A row of the view, every piece read as KIND needs.
template <typename Vec, uint8_t KIND>
__attribute__((always_inline)) inline void compose_row_as(const uint8_t *bg, const uint8_t *mask,
                                                            const uint8_t *decor, uint8_t *out) {
  for (int c = 0; c < VIEW_WIDTH; c += int(sizeof(Vec))) compose_piece<Vec>(KIND, bg + c, mask + c, decor + c, out + c);
}

// Row by row: the view's 256 pixels, then the panel. Each row reads only what the kinds
// of its segments in view need (see segment_kinds): the background where all is clear,
// the decor where all is opaque, both where the masks are the ones the colours give, and
// the mask too elsewhere. (Choosing piece by piece instead cost more in wrong branch
// guesses than it saved in reading.) Written for the vector width the function is
// compiled for: 16 bytes (SSE2, any x86-64) or 32 (AVX2, taken when the processor has it).
template <typename Vec>
__attribute__((always_inline)) inline void compose_rows(const uint8_t *bg, const uint8_t *mask, const uint8_t *decor,
                         const uint8_t *panel, uint8_t *dst, int pitch, int vx, const uint8_t *kinds,
                         size_t kinds_stride) {
  const int first = vx / SEGMENT, last = (vx + VIEW_WIDTH - 1) / SEGMENT;
  for (int r = 0; r < VIEW_HEIGHT; r++, kinds += kinds_stride) {
    uint8_t *out = dst + size_t(r) * pitch;
    uint8_t any = 0;
    for (int s = first; s <= last; s++) any |= kinds[s];
    if (any == DECOR_HAS_CLEAR) {
      compose_row_as<Vec, DECOR_HAS_CLEAR>(bg, mask, decor, out);
    } else if (any == DECOR_HAS_OPAQUE) {
      compose_row_as<Vec, DECOR_HAS_OPAQUE>(bg, mask, decor, out);
    } else if (any == (DECOR_HAS_CLEAR | DECOR_HAS_OPAQUE)) {
      compose_row_as<Vec, DECOR_HAS_CLEAR | DECOR_HAS_OPAQUE>(bg, mask, decor, out);
    } else {
      compose_row_as<Vec, DECOR_HAS_ODD_MASK>(bg, mask, decor, out);
    }
    memcpy(out + VIEW_WIDTH, panel, DESKTOP_WIDTH - VIEW_WIDTH);
    bg += under_stride;
    mask += decor_stride;
    decor += decor_stride;
    panel += DESKTOP_WIDTH;
  }
}

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void compose_rows_avx2(const uint8_t *bg, const uint8_t *mask,
                                                       const uint8_t *decor, const uint8_t *panel,
                                                       uint8_t *dst, int pitch, int vx, const uint8_t *kinds,
                                                       size_t kinds_stride) {
  compose_rows<Bytes32>(bg, mask, decor, panel, dst, pitch, vx, kinds, kinds_stride);
}
bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

}  // namespace

void compose_view(int vx, int vy, uint8_t *dst, int pitch) {
  if (under_work == nullptr || decor_base == nullptr || desktop == nullptr) return;  // no level
  vx = clamp_view_x(vx);
  vy = clamp_view_y(vy);
  const int px = background_x(vx);
  const int py = background_y(vy);
  const uint8_t *bg = under_work + size_t(py) * under_stride + px;
  const uint8_t *mask = mask_base + size_t(vy) * decor_stride + vx;
  const uint8_t *decor = decor_base + size_t(vy) * decor_stride + vx;
  const uint8_t *panel = desktop + VIEW_WIDTH;
  // Layers the view has not learnt (none should be) are composed with their mask everywhere.
  static const uint8_t *const all_mixed = [] {
    static uint8_t row[SEGMENTS_PER_ROW];
    memset(row, DECOR_HAS_ODD_MASK, sizeof row);
    return row;
  }();
  const bool learnt = DECOR_TOP_MARGIN + vy + VIEW_HEIGHT <= kind_rows;
  const uint8_t *kinds = learnt ? segment_kinds[DECOR_TOP_MARGIN + vy] : all_mixed;
  const size_t kinds_stride = learnt ? SEGMENTS_PER_ROW : 0;
#if defined(__x86_64__) || defined(__i386__)
  if (have_avx2()) {
    compose_rows_avx2(bg, mask, decor, panel, dst, pitch, vx, kinds, kinds_stride);
    return;
  }
#endif
  compose_rows<Bytes16>(bg, mask, decor, panel, dst, pitch, vx, kinds, kinds_stride);
}

void draw_water(const Drop *table, int count, int vx, int vy) {
  if (count <= 0 || under_work == nullptr) return;
  if (count > MAX_DROPS) count = MAX_DROPS;
  vx = clamp_view_x(vx);
  vy = clamp_view_y(vy);
  const int32_t base = (background_y(vy) - vy) * under_stride + (background_x(vx) - vx);
  const int x_lo = vx / 2, x_hi = vx / 2 + VIEW_WIDTH / 2;
  const int y_lo = vy, y_hi = vy + VIEW_HEIGHT;
  int n = 0;
  water_restore_list[n++] = base;
  for (int i = 0; i < count; i++) {
    const int x = table[i].x, y = table[i].y;
    if (x < x_lo || x > x_hi || y < y_lo || y > y_hi) continue;
    const int32_t o = under_rows[y] + 2 * x;
    // An odd view origin could put a drop one pixel before the buffer: leave it out.
    if (base + o < 0 || size_t(base + o) + 1 >= under_bytes) continue;
    water_restore_list[n++] = o;
    under_work[base + o] = under_grey[base + o];
    under_work[base + o + 1] = under_grey[base + o + 1];
  }
  water_restore_list[n] = -1;
}

void erase_water(int count) {
  if (count <= 0 || under_work == nullptr) return;
  const int32_t base = water_restore_list[0];
  for (const int32_t *o = water_restore_list + 1; *o != -1; o++) {
    under_work[base + *o] = under[base + *o];
    under_work[base + *o + 1] = under[base + *o + 1];
  }
}

void scroll_view_with(int left, int right, int up, int down, int x, int y) {
  int dx = 0, dy = 0;
  if (left) dx = -6;
  if (right) dx = 6;
  if (up) dy = -6;
  if (down) dy = 6;
  if (dx == 0 && dy == 0) {
    if (x <= 5) dx = -6;
    if (x >= 314) dx = 6;
    if (y <= 5) dy = -6;
    if (y >= 194) dy = 6;
  }
  view_x += dx;
  if (view_x < 0) view_x = 0;
  if (view_x > level_w - VIEW_WIDTH) view_x = level_w - VIEW_WIDTH;
  view_y += dy;
  if (view_y < 0) view_y = 0;
  if (view_y > level_h - VIEW_HEIGHT) view_y = level_h - VIEW_HEIGHT;
}

// The button flag is not consulted: only the keys and the pointer position scroll.
void scroll_view(int /*buttons*/, int x, int y) {
  scroll_view_with(key_left, key_right, key_up, key_down, x, y);
}

namespace {

// One pass of the overview: samples a picture of pw x ph pixels (rows `stride` apart)
// over the w x h rectangle with 16.16 steps; skip_zero leaves colour 0 out.
void sample_picture(uint8_t *dst, int w, int h, const uint8_t *picture, int stride, int pw,
                    int ph, bool skip_zero) {
  const int64_t ystep = (int64_t(ph) << 16) / h;
  const int64_t xstep = (int64_t(pw) << 16) / w;
  int64_t row = 0;
  int64_t row_acc = ystep / 2;
  for (int j = 0; j < h; j++) {
    const uint8_t *src = picture + row * stride;
    int64_t col_acc = xstep / 2;
    int64_t col = 0;
    for (int k = 0; k < w; k++) {
      const uint8_t v = src[col];
      if (!skip_zero || v != 0) dst[k] = v;
      col_acc += xstep;
      col = col_acc >> 16;
    }
    row_acc += ystep;
    row += row_acc >> 16;
    row_acc &= 0xFFFF;
    dst += 320;
  }
}

}  // namespace

void draw_overview(uint8_t *dst, int w, int h) {
  if (w <= 0 || h <= 0 || under == nullptr || decor_base == nullptr) return;
  sample_picture(dst, w, h, under, under_stride, under_w, under_h, false);
  sample_picture(dst, w, h, decor_base, decor_stride, level_w, level_h, true);
}

void draw_level_map(uint8_t *dst, int w, int h) {
  if (w <= 0 || h <= 0 || under_work == nullptr || decor_base == nullptr) return;
  sample_picture(dst, w, h, under_work, under_stride, under_w, under_h, false);
  sample_picture(dst, w, h, decor_base, decor_stride, level_w, level_h, true);
}

int collision_cell(int x, int y) {
  if (!schoc_base || x < 0 || x >= schoc_stride || y < -DECOR_TOP_MARGIN ||
      y >= level_h + DECOR_BOTTOM_MARGIN)
    return CELL_SOLID_HARD;
  return schoc_base[static_cast<long>(y) * schoc_stride + x];
}

void centre_view_on(int x, int y) {
  view_x = x - VIEW_WIDTH / 2;
  view_y = y - VIEW_HEIGHT / 2;
  if (view_x > level_w - VIEW_WIDTH) view_x = level_w - VIEW_WIDTH;
  if (view_x < 0) view_x = 0;
  if (view_y > level_h - VIEW_HEIGHT) view_y = level_h - VIEW_HEIGHT;
  if (view_y < 0) view_y = 0;
}

void draw_overview_area(uint8_t *dst, int w, int h, int ax, int ay, int aw, int ah) {
  if (w <= 0 || h <= 0 || under == nullptr || decor_base == nullptr) return;
  if (ax < 0 || ay < 0 || aw <= 0 || ah <= 0 || ax + aw > level_w || ay + ah > level_h) return;
  const int bx = int(int64_t(ax) * under_w / level_w), by = int(int64_t(ay) * under_h / level_h);
  int bw = int(int64_t(aw) * under_w / level_w), bh = int(int64_t(ah) * under_h / level_h);
  if (bw < 1) bw = 1;
  if (bh < 1) bh = 1;
  sample_picture(dst, w, h, under + size_t(by) * under_stride + bx, under_stride, bw, bh, false);
  sample_picture(dst, w, h, decor_base + size_t(ay) * decor_stride + ax, decor_stride, aw, ah, true);
}

LevelArea overview_area(int level_width, int level_height, const int (*points)[2], int count) {
  LevelArea whole{0, 0, level_width, level_height};
  if (count <= 0 || level_width <= 0 || level_height <= 0) return whole;
  constexpr int MARGIN = 48;
  int x0 = points[0][0], y0 = points[0][1], x1 = x0, y1 = y0;
  for (int i = 1; i < count; ++i) {
    if (points[i][0] < x0) x0 = points[i][0];
    if (points[i][0] > x1) x1 = points[i][0];
    if (points[i][1] < y0) y0 = points[i][1];
    if (points[i][1] > y1) y1 = points[i][1];
  }
  x0 -= MARGIN, y0 -= MARGIN, x1 += MARGIN, y1 += MARGIN;
  int w = x1 - x0, h = y1 - y0;
  // The screen's proportions, and at least a screen's worth of level.
  if (int64_t(w) * 200 < int64_t(h) * 320) w = int(int64_t(h) * 320 / 200);
  else h = int(int64_t(w) * 200 / 320);
  if (w < 320) w = 320, h = 200;
  if (w > level_width) w = level_width;
  if (h > level_height) h = level_height;
  int x = (x0 + x1) / 2 - w / 2, y = (y0 + y1) / 2 - h / 2;
  if (x > level_width - w) x = level_width - w;
  if (y > level_height - h) y = level_height - h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // Worth it only when the part comes out at least twice as large as the whole would.
  const OverviewRect all = overview_rect(level_width, level_height), part = overview_rect(w, h);
  if (int64_t(part.w) * level_width < 2 * int64_t(all.w) * w) return whole;
  return {x, y, w, h};
}

OverviewRect overview_rect(int w, int h) {
  OverviewRect r{0, 0, 0, 0};
  if (w <= 0 || h <= 0) return r;
  // The rule compares W/320 with H/200 in whole numbers, which can pick a rectangle wider
  // than the screen (600 x 210 would give 571 x 200). When it would not fit, the level is
  // relatively wider than the screen: fill the width instead.
  if (w / 320 > h / 200 || int64_t(w) * 200 / h > 320) {
    r.w = 320;
    r.h = int(int64_t(h) * 320 / w);
  } else {
    r.w = int(int64_t(w) * 200 / h);
    r.h = 200;
  }
  r.x = (320 - r.w) / 2;
  r.y = (200 - r.h) / 2;
  return r;
}
