// Integer hue-lightness-saturation model of the colour filters: hue 0..255 a
// full turn (red 0, green 85, blue 170), lightness and saturation 0..256.
// Divisions truncate; the results are exact integers on every platform.
#pragma once
#include "LibApp/Types.h"

struct Hls {
  i32 h;
  i32 l;
  i32 s;
};

inline Hls RgbToHls(i32 r, i32 g, i32 b) {
  const i32 mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const i32 mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  Hls o;
  o.l = ((mx + mn) * 256 + 255) / 510;
  if (mx == mn) {
    o.s = 0;
    // Gray has no hue; this fixed value has no effect in HlsToRgb, which ignores h when s is 0.
    o.h = 170;
    return o;
  }
  const i32 d = mx - mn;
  // Never zero here: mx differs from mn, so their sum is above 0 and below 510.
  const i32 den = o.l > 128 ? 510 - mx - mn : mx + mn;
  o.s = (d * 256 + den / 2) / den;
  const i32 rc = ((mx - r) * 42 + d / 2) / d;
  const i32 gc = ((mx - g) * 42 + d / 2) / d;
  const i32 bc = ((mx - b) * 42 + d / 2) / d;
  i32 h;
  if (r == mx)
    h = bc - gc;
  else if (g == mx)
    h = rc - bc + 85;
  else
    h = gc - rc + 170;
  // Magenta (255, 0, 255) has bc 0 and gc 42, so h is -42 and wraps to 214.
  o.h = h & 255;
  return o;
}

namespace hls_detail {
// A trapezoid over the hue circle: up from m1 to m2 in 42 steps, flat, down again, then m1 for the
// rest.
inline i32 Value(i32 m1, i32 m2, i32 x) {
  if (x < 42) return m1 + ((m2 - m1) * x + 21) / 42;
  if (x < 128) return m2;
  if (x < 170) return m1 + ((m2 - m1) * (170 - x) + 21) / 42;
  return m1;
}
}  // namespace hls_detail

inline void HlsToRgb(i32 h, i32 l, i32 s, i32* r, i32* g, i32* b) {
  if (s == 0) {
    *r = *g = *b = (l * 255) >> 8;
    return;
  }
  // m1 and m2 lie evenly around l; full saturation at l 128 gives m2 256 and m1 0.
  const i32 m2 = l > 128 ? l - ((l * s + 128) >> 8) + s : ((s + 256) * l + 128) >> 8;
  const i32 m1 = 2 * l - m2;
  *r = (hls_detail::Value(m1, m2, (h + 85) & 255) * 255 + 128) >> 8;
  *g = (hls_detail::Value(m1, m2, h & 255) * 255 + 128) >> 8;
  *b = (hls_detail::Value(m1, m2, (h - 85) & 255) * 255 + 128) >> 8;
}
