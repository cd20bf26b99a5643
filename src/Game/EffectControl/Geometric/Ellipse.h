// Filled circles in 8-bit planes and in 24- or 32-bit pixel surfaces, filled
// row by row from a table of half-widths of the integer midpoint circle; on
// colour surfaces every pixel goes through the plotter of the blend mode.
#pragma once
#include "LibApp/Types.h"

class AlphaSurface;

// The target of a fill: colour bits, or (without them) an 8-bit plane.
struct EllipseView {
  i32 width = 0, height = 0;
  u8* bits = nullptr;
  i32 pitch = 0;
  u8* plane = nullptr;
  i32 planePitch = 0;
  u32 bytesPerPixel = 0;  // 1, 3 or 4
};

inline constexpr u32 kEllipseModeCount = 7;

// Half-widths by vertical distance, radius + 1 entries that start at 0.
void MakeCircleSpans(i32 radius, i32* spans);
// Colour is a COLORREF on colour surfaces, the byte value on planes. Modes
// 0 to 6 have fills; any other mode is refused. spans: null, or at least
// |radius| + 1 entries (cleared and filled here).
bool EllipseFill(const EllipseView* view, i32 cx, i32 cy, i32 radius, u32 colour, i32 opacity, u32 mode,
                 i32* spans);
// Writes value in a circle into target (another plane) or into plane itself
// (target null or plane), inside the plane's size cut to clip; the area
// drawn goes to out.
bool DrawFilledCircle(AlphaSurface* target, Rect* out, AlphaSurface* plane, const Rect* clip, i32 cx, i32 cy,
                      i32 radius, u32 value, i32* spans);

// One channel of each mode's plotter at an opacity (0..256).
u8 PlotChannel(u32 mode, u8 d, u8 s, i32 o);
