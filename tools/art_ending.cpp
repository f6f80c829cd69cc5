// The picture after the last level: night over a still lake that holds all the water of
// the game, with a moon, stars and the words of the end.
#include <cmath>

#include "art.h"

namespace {

uint32_t mix_bits(int a, int b) {
  uint32_t h = static_cast<uint32_t>(a) * 2654435761u ^ static_cast<uint32_t>(b) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  return h ^ (h >> 13);
}

// Palette: 1..40 sky (deep night to dusk at the horizon), 41..64 lake, 65..80 title
// gradient, 81..88 words, 89 ink, 90 white, 91..98 moon and stars.
void ending_palette(Picture &p) {
  set_ramp3(p, 1, 40, {4, 6, 30}, {30, 40, 110}, {170, 110, 150});
  set_ramp3(p, 41, 24, {10, 20, 60}, {30, 80, 150}, {120, 190, 230});
  set_ramp3(p, 65, 16, {255, 255, 255}, {255, 230, 140}, {230, 140, 40});
  set_ramp(p, 81, 8, {190, 210, 255}, {255, 255, 255});
  set_color(p, 89, {6, 8, 22});
  set_color(p, 90, {255, 255, 255});
  set_ramp(p, 91, 8, {150, 150, 120}, {255, 255, 230});
}

}  // namespace

Picture make_ending_picture(const Lang &lang) {
  Picture p = make_picture(320, 200, 0);
  ending_palette(p);
  const int horizon = 150;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (y < horizon) {
        const float t = static_cast<float>(y) / horizon;
        put(p, x, y, dither_index(1, 40, t * t, x, y));
      } else {
        // The lake: lighter toward the horizon, with the moon's path on it.
        const float d = static_cast<float>(y - horizon) / (200 - horizon);
        const float ripple = 0.08f * std::sin(x * 0.21f + y * 1.7f);
        const float path = std::fabs(x - 236.f) < 10.f + (y - horizon) * 0.4f ? 0.25f : 0.f;
        put(p, x, y, dither_index(41, 24, 0.55f - 0.45f * d + ripple + path, x, y));
      }
    }
  for (int i = 0; i < 60; ++i) {
    const uint32_t h = mix_bits(i, 17);
    const int x = static_cast<int>(h % 320), y = static_cast<int>((h >> 9) % 120);
    put(p, x, y, 91 + static_cast<int>((h >> 20) % 8));
  }
  fill_circle(p, 236.f, 34.f, 13.f, 95);
  fill_circle(p, 232.f, 31.f, 9.f, 98);

  const bool fr = lang.code == "fr";
  TextStyle t;
  t.scale = 5;
  t.body_first = 65;
  t.body_count = 16;
  t.outline = 89;
  t.outline_width = 2;
  t.shadow = 89;
  t.shadow_dx = 3;
  t.shadow_dy = 3;
  t.highlight = 90;
  draw_text_centered(p, 160, 40, fr ? "FIN" : "THE END", t);
  TextStyle s;
  s.body_first = 81;
  s.body_count = 8;
  s.outline = 89;
  draw_text_centered(p, 160, 100,
                     fr ? "Tous les niveaux sont finis : l'eau est arriv\xC3\xA9" "e."
                        : "Every level is done: the water is home.",
                     s);
  draw_text_centered(p, 160, 114, fr ? "Merci d'avoir jou\xC3\xA9 !" : "Thank you for playing!", s);
  return p;
}
