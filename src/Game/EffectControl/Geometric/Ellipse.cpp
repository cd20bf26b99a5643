#include "Game/EffectControl/Geometric/Ellipse.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "LibApp/TraceFail.h"
#include "LibGame/AlphaSurface.h"

namespace {

constexpr const char kTracePath[] = "Game/EffectControl/Geometric/Ellipse";

// The plotters. Each blends one colour into a pixel's three colour bytes;
// the fourth byte of a 32-bit pixel is left alone.
template <u32 Mode>
struct Plotter {
  static u8 Channel(i32 d, i32 s, i32 o) {
    if constexpr (Mode == 0) {
      return static_cast<u8>(d + (((s - d) * o) >> 8));
    } else if constexpr (Mode == 1) {
      const i32 t = std::min(d + s, 255);
      return static_cast<u8>(d + (((t - d) * o) >> 8));
    } else if constexpr (Mode == 2) {
      const i32 t = (s * d) >> 8;
      return static_cast<u8>(d + (((t - d) * o) >> 8));
    } else if constexpr (Mode == 3) {
      const i32 u = std::min(255 - (((255 - d) * (255 - s)) >> 8) - d, 255);
      return static_cast<u8>(std::min(d + ((u * o) >> 8), 255));
    } else if constexpr (Mode == 4) {
      const i32 t = std::clamp(d + 2 * s - 254, 0, 255);
      return static_cast<u8>(d + (((t - d) * o) >> 8));
    } else if constexpr (Mode == 5) {
      return static_cast<u8>(o ? s : d);
    } else {
      return static_cast<u8>(std::min(d + ((s * o) >> 8), 255));
    }
  }
  static void Begin() {}
  static void End() {}
  static void PlotOpacity(u8* p, const u8* c, i32 o) {
    for (u32 i = 0; i < 3; ++i) p[i] = Channel(p[i], c[i], o);
  }
  static void Plot(u8* p, const u8* c) { PlotOpacity(p, c, 256); }
  static void PlotAlpha(u8* p, const u8* c, u8 a, i32 o) { PlotOpacity(p, c, (a * o) >> 8); }
  // Normal over a pixel with its own alpha: the new alpha and the colour
  // weighted by it; the other modes blend as with the source alpha alone.
  static void PlotAlphaAlpha(u8* p, u8* da, const u8* c, u8 a, i32 o) {
    const i32 w = (a * o) >> 8;
    if constexpr (Mode != 0) {
      PlotOpacity(p, c, w);
    } else {
      const i32 A = (((256 - w) * *da) >> 8) + w;
      if (A == 0) {
        *da = 0;
        return;
      }
      for (u32 i = 0; i < 3; ++i) p[i] = static_cast<u8>(p[i] + ((c[i] - p[i]) * w) / A);
      *da = static_cast<u8>(std::min(A, 255));
    }
  }
};

// The rows of the circle: fn(row pointer, first byte, pixel count).
template <class RowFn>
void ForEachRow(u8* base, i32 pitch, u32 bpp, i32 width, i32 height, i32 cx, i32 cy, i32 r, const i32* spans,
                RowFn fn) {
  const i64 right = static_cast<i64>(width - 1) * bpp;
  for (i32 k = 1; k <= r; ++k) {
    const i32 h = spans[k];
    i64 start = static_cast<i64>(cx - h) * bpp, end = static_cast<i64>(cx + h) * bpp;
    start = std::max<i64>(start, 0);
    end = std::min<i64>(end, right);
    if (!(start < end)) continue;
    const u32 count = static_cast<u32>((end - start) / bpp + 1);
    for (i32 row : {cy + k - 1, cy - k})
      if (row >= 0 && row < height) fn(base + static_cast<i64>(row) * pitch + start, count);
  }
}

template <u32 Mode, u32 Bpp>
void PlotterFill(const EllipseView& v, i32 cx, i32 cy, i32 r, u32 colour, i32 opacity, const i32* spans) {
  using P = Plotter<Mode>;
  // COLORREF 0x00BBGGRR to the pixel's byte order B, G, R.
  const u8 c[3] = {static_cast<u8>(colour >> 16), static_cast<u8>(colour >> 8), static_cast<u8>(colour)};
  P::Begin();
  ForEachRow(v.bits, v.pitch, Bpp, v.width, v.height, cx, cy, r, spans, [&](u8* p, u32 n) {
    for (u32 i = 0; i < n; ++i, p += Bpp) P::PlotOpacity(p, c, opacity);
  });
  P::End();
}

void PlaneCopyFill(const EllipseView& v, i32 cx, i32 cy, i32 r, u32 value, i32, const i32* spans) {
  ForEachRow(v.plane, v.planePitch, 1, v.width, v.height, cx, cy, r, spans,
             [&](u8* p, u32 n) { std::fill(p, p + n, static_cast<u8>(value)); });
}

void NoFill(const EllipseView&, i32, i32, i32, u32, i32, const i32*) {}

using FillFn = void (*)(const EllipseView&, i32, i32, i32, u32, i32, const i32*);

template <u32 Mode>
constexpr FillFn kRow[5] = {NoFill, Mode == 5 ? PlaneCopyFill : NoFill, NoFill, PlotterFill<Mode, 3>,
                            PlotterFill<Mode, 4>};
constexpr const FillFn* kFills[kEllipseModeCount] = {kRow<0>, kRow<1>, kRow<2>, kRow<3>, kRow<4>, kRow<5>, kRow<6>};

}  // namespace

void MakeCircleSpans(i32 radius, i32* spans) {
  if (radius < 0 || !spans) return;
  i32 x = 0, y = radius, d = 3 - 2 * radius;
  while (y >= x) {
    spans[x] = std::max(spans[x], y);
    spans[y] = std::max(spans[y], x);
    if (d >= 0) {
      --y;
      d -= 4 * y;
    }
    ++x;
    d += 4 * x + 2;
  }
}

bool EllipseFill(const EllipseView* view, i32 cx, i32 cy, i32 radius, u32 colour, i32 opacity, u32 mode,
                 i32* spans) {
  // Only the first seven modes have fills; a higher mode would index past the table.
  if (!view || mode >= kEllipseModeCount) FAIL_FALSE();
  const i32 r = std::abs(radius);
  if (r == 0) return true;
  if (view->bytesPerPixel > 4 || view->width <= 0 || view->height <= 0) return true;
  if (view->bits ? view->bytesPerPixel < 3 : (view->bytesPerPixel != 1 || !view->plane)) return true;
  std::unique_ptr<i32[]> own;
  if (!spans) {
    own.reset(new (std::nothrow) i32[static_cast<size_t>(r) + 1]);
    if (!own) FAIL_FALSE();
    spans = own.get();
  }
  std::fill(spans, spans + r + 1, 0);
  MakeCircleSpans(r, spans);
  kFills[mode][view->bytesPerPixel](*view, cx, cy, r, colour, opacity, spans);
  return true;
}

bool DrawFilledCircle(AlphaSurface* target, Rect* out, AlphaSurface* plane, const Rect* clip, i32 cx, i32 cy,
                      i32 radius, u32 value, i32* spans) {
  if (!plane || !plane->GetPlane()) FAIL_FALSE();
  Rect area{0, 0, static_cast<i32>(plane->GetWidth()), static_cast<i32>(plane->GetHeight())};
  if (clip) {
    area.left = std::max(area.left, clip->left);
    area.top = std::max(area.top, clip->top);
    area.right = std::min(area.right, clip->right);
    area.bottom = std::min(area.bottom, clip->bottom);
  }
  AlphaSurface* into = (target && target != plane) ? target : plane;
  if (into != plane) {
    if (!into->GetPlane()) FAIL_FALSE();
    area.right = std::min(area.right, static_cast<i32>(into->GetWidth()));
    area.bottom = std::min(area.bottom, static_cast<i32>(into->GetHeight()));
  }
  if (out) *out = area;
  if (area.left >= area.right || area.top >= area.bottom) return true;
  if (area.right - area.left > static_cast<i32>(into->GetWidth()) ||
      area.bottom - area.top > static_cast<i32>(into->GetHeight()))
    FAIL_FALSE();
  EllipseView v;
  v.width = area.right - area.left;
  v.height = area.bottom - area.top;
  v.plane = into->GetRow(static_cast<u32>(area.top)) + area.left;
  v.planePitch = into->GetPitch();
  v.bytesPerPixel = 1;
  return EllipseFill(&v, cx, cy, radius, value, 256, 5, spans);
}

u8 PlotChannel(u32 mode, u8 d, u8 s, i32 o) {
  switch (mode) {
    case 0: return Plotter<0>::Channel(d, s, o);
    case 1: return Plotter<1>::Channel(d, s, o);
    case 2: return Plotter<2>::Channel(d, s, o);
    case 3: return Plotter<3>::Channel(d, s, o);
    case 4: return Plotter<4>::Channel(d, s, o);
    case 5: return Plotter<5>::Channel(d, s, o);
    case 6: return Plotter<6>::Channel(d, s, o);
    default: return d;
  }
}
